// The help service of the desktop: our own short HTML pages, compiled into the program, one per
// window (help/<window object name>.html, else the index), shown in one reused viewer window.
// Installed once on the application: every Help button (BHelp, BEHlp, HelpBtn, the "&Help"
// Button3), every Help entry of a window's menu bar or pop-up menus and F1 open the page of the
// window they belong to; the editor's and the layout's help hooks open the active window's page.
#pragma once

#include <QString>

class QTextBrowser;
class QWidget;

namespace quelmar {

// "qrc:/help/<windowName>.html" when the program carries that page, else the index's.
QString HelpPageUrl(const QString& windowName);
// The page of the window named `windowName`; a window without a page of its own gets a page
// that names it by its caption over the general introduction. The viewer opens in front of
// `near` (the asking window), inside the screen.
void ShowHelpPage(const QString& windowName, const QString& caption = QString(), QWidget* near = nullptr);
// The viewer once a page was shown (null before).
QTextBrowser* HelpViewer();
void InstallHelpService();
// Help on the active window's focused control (or the window): the layout's help topics.
void ShowActiveWindowHelp();

} // namespace quelmar

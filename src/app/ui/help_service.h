// The help service of the desktop: our own short HTML pages, compiled into the program, one per
// window (help/<window object name>.html, else the index), shown in one reused viewer window.
// Installed once on the application: every Help button (BHelp, BEHlp, HelpBtn, the "&Help"
// Button3), every Help entry of a window's menu bar or pop-up menus and F1 open the page of the
// window they belong to; the editor's and the layout's help hooks open the active window's page.
#pragma once

#include <QString>
#include <optional>
#include <string>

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
// Help on the active window's focused control (or the window).
void ShowActiveWindowHelp();
// The page of help topic `topic` (a window's help context, or a topic of the Help menu); a topic
// without a page of its own shows the active window's page. The viewer opens in front of `near`
// (else the modal box or the active window).
void ShowHelpTopic(int topic, QWidget* near = nullptr);
// The page name (without ".html") that carries help topic `topic`; empty when none does.
QString HelpTopicPage(int topic);

// A page of the help folder (HelpFolder): its path when a regular file of that name, in any
// letter case, is there. Pages of the folder are the user's tutorials.
std::optional<std::string> HelpFolderPage(const std::string& page);
// Opens that page in the desktop's browser, else in the help viewer; nothing when it is not there.
void ShowHelpFolderPage(const std::string& page);

} // namespace quelmar

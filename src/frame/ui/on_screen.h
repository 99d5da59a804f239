// Keeps windows where the user can reach them: a top-level window opens inside the available
// area of its screen (shrunk when it is larger, moved when it sticks out), so its title bar,
// close box and buttons are never off screen. A window opening for the first time also keeps
// clear of the program frame's menu and tool bars when it fits below them. Later moves and sizes
// by the user are left alone.
#pragma once

#include <QRect>

class QWidget;

namespace quelmar {

// `g` moved (and shrunk first where it is larger) to lie inside `area`.
QRect FitRectInside(QRect g, const QRect& area);

// Fits a shown top-level window's frame into its screen's available area now.
void FitWindowOnScreen(QWidget& window);

// Installs the rule for every top-level window the program shows from now on.
void KeepWindowsOnScreen();

// Grows the frame of `window` (its multiple-document frame, or the window itself when it stands
// alone) to the room its controls need now, inside the area it lives in, once the pending layout
// has run: for a window that has just shown more controls (a set-up panel), whose labels would
// otherwise be cut off. A maximised or minimised window is left alone.
void GrowFrameToControls(QWidget& window);

} // namespace quelmar

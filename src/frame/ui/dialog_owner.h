// The one rule for every dialog and message box of the program: which window it belongs to, and
// where it opens. It belongs to the window it was made for (a dialog's own dialogs to that
// dialog), except while a window that stays on top is shown (the batch planner, a run's
// progress): the window manager keeps a dialog in front of its owner only, so it then belongs to
// the window on top, which would otherwise cover it. A window no longer shown (the progress window
// its Abort hid) owns no dialog: the frame does. It opens centred on its owner, inside the
// screen's available area, at each opening, with the size it takes while opening; a dialog its
// code placed before it first opens keeps that place.
#pragma once

class QWidget;

namespace quelmar {

// The owner of a dialog the program is about to open: the modal dialog in front, else the active
// window, under the rule above.
QWidget* DialogOwner();

// The owner under the rule above of a dialog or message box made for `parent` (null: none).
QWidget* DialogOwnerFor(QWidget* parent, const QWidget* dialog = nullptr);

// Puts a dialog being shown in front of its owner and centres it there, as the rule says. Called
// by the program's window filter (on_screen.h) for every dialog it shows.
void PlaceDialog(QWidget& dialog);

} // namespace quelmar

#include "frame/ui/dialog_owner.h"

#include <QApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include "frame/ui/on_screen.h"

namespace quelmar {

namespace {

bool StaysOnTop(const QWidget* w) {
  for (; w; w = w->parentWidget())
    if (w->isWindow() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) return true;
  return false;
}

// A window shown on top of the others, not `except` nor a window that may go while a dialog is
// open (a help page): the dialog would go with it.
QWidget* WindowOnTop(const QWidget* except) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const Qt::WindowType type = w->windowType();
    if (w != except && (type == Qt::Window || type == Qt::Tool || type == Qt::Dialog) && w->isVisible() &&
        !w->isMinimized() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
        !w->testAttribute(Qt::WA_DeleteOnClose))
      return w;
  }
  return nullptr;
}

// A window on the screen now. One just hidden (the progress window its Abort button hid) can still
// be the active window until the window manager moves the focus, and a dialog made for it would
// open on a window that is gone, centred on nothing.
bool Shown(const QWidget* w) {
  return w && w->isVisible() && !w->isMinimized();
}

QWidget* Frame() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == "FmMainWindow" && w->isVisible()) return w;
  return nullptr;
}

// Set on a dialog this rule has placed: its later openings are placed again.
const char* const kPlaced = "quelmarDialogPlaced";

QMargins Decoration(const QWidget& w) {
  const QRect frame = w.frameGeometry(), inner = w.geometry();
  return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
          frame.bottom() - inner.bottom()};
}

} // namespace

QWidget* DialogOwnerFor(QWidget* parent, const QWidget* dialog) {
  QWidget* owner = parent ? parent->window() : nullptr;
  if (owner && owner != dialog && !Shown(owner)) owner = Frame();
  // A dialog's own dialogs stay with it: it was placed by this rule already.
  if (owner && (StaysOnTop(owner) || owner->windowType() == Qt::Dialog)) return owner;
  if (QWidget* top = WindowOnTop(dialog)) return top;
  return owner;
}

QWidget* DialogOwner() {
  QWidget* owner = QApplication::activeModalWidget();
  if (!Shown(owner)) owner = QApplication::activeWindow();
  // The program in the background (no window of its own active): the frame.
  if (!Shown(owner)) owner = Frame();
  return DialogOwnerFor(owner);
}

void PlaceDialog(QWidget& dialog) {
  QWidget* parent = dialog.parentWidget();
  QWidget* owner = DialogOwnerFor(parent ? parent : DialogOwner(), &dialog);
  if (owner == &dialog) owner = nullptr;
  QWindow* handle = dialog.windowHandle();
  if (owner && handle && owner->windowHandle() && handle->transientParent() != owner->windowHandle())
    handle->setTransientParent(owner->windowHandle());

  // A dialog placed by its code before it first opens keeps that place (inside the screen);
  // every other one opens centred at each opening, as Qt centres a dialog on its parent.
  if ((!dialog.property(kPlaced).toBool() && dialog.testAttribute(Qt::WA_Moved)) || !dialog.screen()) {
    FitWindowOnScreen(dialog);
    return;
  }
  // Centred on the owner's frame (else the screen), the dialog's frame taken as the owner's: the
  // window manager has not framed it before it is mapped.
  const QRect area = (owner ? owner : &dialog)->screen()->availableGeometry();
  const bool onOwner = owner && owner->isVisible() && !owner->isMinimized();
  const QRect around = onOwner ? owner->frameGeometry() : area;
  const QMargins decoration = onOwner ? Decoration(*owner) : QMargins();
  QRect frame(QPoint(0, 0), dialog.size().grownBy(decoration));
  frame.moveCenter(around.center());
  frame = FitRectInside(frame, area);
  const QPoint inner = frame.topLeft() + QPoint(decoration.left(), decoration.top());
  // move() takes the frame's place, with the frame the dialog has now (none before mapping).
  dialog.move(inner - (dialog.geometry().topLeft() - dialog.pos()));
  dialog.setProperty(kPlaced, true);
  FitWindowOnScreen(dialog); // shrinks one larger than the screen
}

} // namespace quelmar

#include "frame/ui/stay_on_top.h"

#include <QMdiSubWindow>
#include <QWidget>

namespace quelmar {

void ApplyStayOnTop(QWidget* window, bool on) {
  QWidget* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
  if (frame == nullptr) frame = window;
  if (!frame->isWindow() && frame == window) return; // a plain child has no window style
  const bool visible = frame->isVisible();
  frame->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) frame->show(); // changing the flags hides the window
}

} // namespace quelmar

#include "frame/ui/on_screen.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace quelmar {

QRect FitRectInside(QRect g, const QRect& area) {
  if (area.isEmpty()) return g;
  g.setWidth(std::min(g.width(), area.width()));
  g.setHeight(std::min(g.height(), area.height()));
  if (g.right() > area.right()) g.moveRight(area.right());
  if (g.bottom() > area.bottom()) g.moveBottom(area.bottom());
  if (g.left() < area.left()) g.moveLeft(area.left());
  if (g.top() < area.top()) g.moveTop(area.top());
  return g;
}

void FitWindowOnScreen(QWidget& window) {
  if (!window.isWindow() || !window.isVisible() || window.isMaximized() || window.isFullScreen() ||
      window.isMinimized())
    return;
  QScreen* screen = window.screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  // The window manager's frame (title bar, borders) counts: it is what must stay on screen.
  const QRect frame = window.frameGeometry();
  const QRect inner = window.geometry();
  const QMargins decoration(inner.left() - frame.left(), inner.top() - frame.top(),
                            frame.right() - inner.right(), frame.bottom() - inner.bottom());
  const QRect fitted = FitRectInside(frame, area);
  if (fitted == frame) return;
  const QRect target = fitted.marginsRemoved(decoration);
  // A minimum size larger than the screen would keep the window too large: the screen wins.
  window.setMinimumSize(window.minimumSize().boundedTo(target.size()));
  window.setGeometry(target);
}

namespace {

bool Placeable(const QWidget& w) {
  if (!w.isWindow()) return false;
  switch (w.windowType()) {
  case Qt::Window:
  case Qt::Dialog:
  case Qt::Tool:
    return true;
  default: // pop-up menus, tool tips, the splash and the desktop place themselves
    return false;
  }
}

class OnScreenFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!Placeable(*w)) return false;
    FitWindowOnScreen(*w);
    // The window manager adds its frame and may place the window only after mapping it.
    QTimer::singleShot(kAfterMapMilliseconds, w, [window = QPointer<QWidget>(w)] {
      if (window) FitWindowOnScreen(*window);
    });
    return false;
  }

private:
  static constexpr int kAfterMapMilliseconds = 200;
};

} // namespace

void KeepWindowsOnScreen() {
  static bool installed = false;
  if (installed || !qApp) return;
  installed = true;
  qApp->installEventFilter(new OnScreenFilter(qApp));
}

void GrowFrameToControls(QWidget& window) {
  QPointer<QWidget> frame = &window;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget())) frame = sub;
  QTimer::singleShot(0, frame.data(), [frame] {
    if (!frame || frame->isMaximized() || frame->isMinimized()) return;
    const QSize wanted = frame->size().expandedTo(frame->minimumSizeHint());
    if (wanted == frame->size()) return;
    auto* sub = qobject_cast<QMdiSubWindow*>(frame.data());
    if (sub && sub->mdiArea()) {
      sub->setGeometry(FitRectInside(QRect(sub->pos(), wanted), sub->mdiArea()->viewport()->rect()));
    } else {
      frame->resize(wanted);
      FitWindowOnScreen(*frame);
    }
  });
}

} // namespace quelmar

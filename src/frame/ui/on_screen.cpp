#include "frame/ui/on_screen.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QWidget>
#include <algorithm>

#include "frame/ui/dialog_owner.h"
#include "frame/ui/file_dialog_columns.h"
#include "frame/ui/main_window.h"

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

// The program frame's menu and tool bars on the screen: the strip from the frame's top to the
// top of its client area, or to the bottom of the editor's tool bar; empty while no frame is
// shown.
QRect FrameBarsStrip(const QWidget& window) {
  for (QWidget* top : QApplication::topLevelWidgets()) {
    auto* frame = qobject_cast<QMainWindow*>(top);
    if (!frame || frame == &window || frame->objectName() != "FmMainWindow" || !frame->isVisible() ||
        frame->isMinimized() || !frame->centralWidget())
      continue;
    const QRect outer = frame->frameGeometry();
    int below = frame->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
    // The editor's tabs and tool bar below the menu count as the frame's bars too.
    if (auto* main = dynamic_cast<MainWindow*>(frame))
      if (QMdiSubWindow* editor = main->StandingChildWindow(StandingChild::Editor);
          editor && editor->isVisible() && !editor->isMinimized() && editor->widget())
        for (const QToolBar* bar : editor->widget()->findChildren<QToolBar*>())
          if (bar->isVisible()) below = std::max(below, bar->mapToGlobal(QPoint(0, bar->height())).y());
    return below > outer.top() ? QRect(outer.left(), outer.top(), outer.width(), below - outer.top())
                               : QRect();
  }
  return {};
}

// A window opening for the first time: inside the available area below the frame's menu and
// tool bars when it would cover them (shrunk to that room when its controls allow it), else
// inside the whole available area.
void PlaceOpeningWindow(QWidget& window) {
  if (!window.isWindow() || !window.isVisible() || window.isMaximized() || window.isFullScreen() ||
      window.isMinimized() || !window.screen())
    return;
  const QRect strip = FrameBarsStrip(window);
  const QRect frame = window.frameGeometry();
  QRect area = window.screen()->availableGeometry();
  if (strip.isEmpty() || !frame.intersects(strip) || strip.bottom() + 1 < area.top()) {
    FitWindowOnScreen(window);
    return;
  }
  area.setTop(strip.bottom() + 1);
  const QRect inner = window.geometry();
  const QMargins decoration(inner.left() - frame.left(), inner.top() - frame.top(),
                            frame.right() - inner.right(), frame.bottom() - inner.bottom());
  const QSize least = window.minimumSize().expandedTo(window.minimumSizeHint()).expandedTo(QSize(0, 0)) +
                      QSize(decoration.left() + decoration.right(), decoration.top() + decoration.bottom());
  if (least.height() > area.height() || least.width() > area.width()) {
    FitWindowOnScreen(window);
    return;
  }
  const QRect fitted = FitRectInside(frame, area);
  if (fitted != frame) window.setGeometry(fitted.marginsRemoved(decoration));
}

bool Placeable(const QWidget& w) {
  // A window past the window manager is placed by its host: the tray icon, inside the tray.
  if (!w.isWindow() || w.windowFlags().testFlag(Qt::BypassWindowManagerHint)) return false;
  switch (w.windowType()) {
  case Qt::Window:
  case Qt::Dialog:
  case Qt::Tool:
    return true;
  default: // pop-up menus, tool tips, the splash and the desktop place themselves
    return false;
  }
}

// Set on a dialog from its Show event until the events of its opening are handled: a size it
// takes in its own show handling (a message box wraps its text there) centres it again, before
// the window manager maps it.
const char* const kOpening = "quelmarDialogOpening";

class OnScreenFilter : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && w->property(kOpening).toBool()) PlaceDialog(*w);
      return false;
    }
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (!Placeable(*w)) return false;
    // Dialogs and message boxes the program waits on: in front of their owner, centred on it.
    if (w->windowType() == Qt::Dialog && w->isModal()) {
      ShowFileDialogColumnsWhole(*w);
      PlaceDialog(*w);
      w->setProperty(kOpening, true);
      QTimer::singleShot(0, w, [w] { w->setProperty(kOpening, false); });
      QTimer::singleShot(kAfterMapMilliseconds, w, [window = QPointer<QWidget>(w)] {
        if (window) FitWindowOnScreen(*window);
      });
      return false;
    }
    // Only a window's first opening keeps it off the frame's bars: a window the user has put
    // there since stays where it was put.
    const bool opening = !w->property("quelmarOpened").toBool();
    w->setProperty("quelmarOpened", true);
    const auto place = [opening](QWidget& window) {
      opening ? PlaceOpeningWindow(window) : FitWindowOnScreen(window);
    };
    place(*w);
    // The window manager adds its frame and may place the window only after mapping it.
    QTimer::singleShot(kAfterMapMilliseconds, w, [window = QPointer<QWidget>(w), place] {
      if (window) place(*window);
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

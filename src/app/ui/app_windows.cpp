#include "app/ui/app_windows.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include "app/ui/events_window.h"
#include "app/ui/info_windows.h"
#include "app/ui/preferences_window.h"
#include "app/ui/progress_window.h"
#include "frame/ui/main_window.h"

namespace quelmar {

namespace {
constexpr int kEventsWidth = 640;
constexpr int kEventsHeight = 240;
// About 45 characters of a log line, where the band has room for it.
constexpr int kEventsNeedWidth = 320;

// The log opens at its own size; the default arrangement (at the start, and Window > Default)
// puts it in front, inside the frame's visible area, in the band beside the other windows it
// does not place (during a run it only comes in front where it is).
void PlaceEventsWindow(MainWindow& main, EventsWindow& events) {
  QMdiSubWindow* frame = main.AddChild(&events);
  frame->resize(kEventsWidth, kEventsHeight);
  frame->setProperty(kNeedWidthProperty, kEventsNeedWidth);
  events.ShowInFrame = [&events] {
    QWidget* holder = events.isWindow() ? static_cast<QWidget*>(&events) : events.parentWidget();
    holder->show();
    holder->raise();
  };
  events.MakeTopLevel = [&main, &events](bool stayOnTop) {
    if (QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(events.parentWidget())) {
      main.MdiArea()->removeSubWindow(&events);
      sub->deleteLater();
    }
    Qt::WindowFlags flags = Qt::Window;
    if (stayOnTop) flags |= Qt::WindowStaysOnTopHint;
    events.setParent(&main, flags);
    // As a window of its own it starts in the bottom right corner of the screen.
    if (const QScreen* screen = main.screen()) {
      const QRect area = screen->geometry();
      events.move(area.right() + 1 - events.frameGeometry().width(),
                  area.bottom() + 1 - events.frameGeometry().height());
    }
    events.show();
    events.raise();
  };
}
} // namespace

void InstallAppWindows(WindowFrame& frame) {
  frame.InstallWindow("TFmMainWindow", [&frame] {
    auto* main = new MainWindow();
    // The tray menu's "Exit" and the editor's: the same road as the close box.
    frame.InstallWindowCommand("Exit1", main, [main] { main->close(); });
    return main;
  });
  frame.InstallWindow("TFmPreferences", [&frame] {
    auto* preferences = new PreferencesWindow(frame.Main());
    frame.InstallWindowCommand("Preferences1", preferences, [preferences] {
      preferences->Pull(); // the preferences file may have changed the models
      preferences->exec();
    });
    return preferences;
  });
  frame.InstallWindow("TFmEvents", [&frame] {
    auto* events = new EventsWindow();
    PlaceEventsWindow(*frame.Main(), *events);
    frame.InstallWindowCommand("Messages1", events, [events] { events->ShowInFrame(); });
    return events;
  });
  frame.InstallWindow("TProgressForm", [&frame] { return new ProgressWindow(frame.Main()); });
  InstallInfoWindows(frame);
}

} // namespace quelmar

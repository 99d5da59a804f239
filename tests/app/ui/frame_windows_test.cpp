#include <QAction>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/frame_presentation.h"
#include "app/ui/desktop_program.h"
#include "app/ui/events_window.h"
#include "app/ui/main_window.h"
#include "app/ui/progress_window.h"
#include "platform/events.h"
#include "ui_fixture.h"

namespace quelmar {

using FrameWindowsTest = UiTest;

TEST_F(FrameWindowsTest, AbortButtonRaisesTheFlagOnlyOnYes) {
  ProgressWindow window;
  SimulationRunning = true;
  ProgressForm.Show();
  ASSERT_TRUE(window.isVisible());
  dialogs_.QueueAnswer(mrNo);
  QTest::mouseClick(window.BAbort, Qt::LeftButton);
  EXPECT_FALSE(AbortRequested);
  EXPECT_TRUE(window.isVisible());
  dialogs_.QueueAnswer(mrYes);
  QTest::mouseClick(window.BAbort, Qt::LeftButton);
  EXPECT_TRUE(AbortRequested);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::string>{"Processing will be aborted. Are you sure?",
                                                        "Processing will be aborted. Are you sure?"}));
}

TEST_F(FrameWindowsTest, ProgressWindowRefusesItsCloseBoxWhileRunning) {
  ProgressWindow window;
  ProgressForm.Show();
  SimulationRunning = true;
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  SimulationRunning = false;
  EXPECT_TRUE(window.close());
  EXPECT_FALSE(ProgressForm.Visible);
  // FormCreate: 70 pixels beyond the button's right and bottom edges.
  EXPECT_EQ(window.width(), window.BAbort->geometry().right() + 1 + 70);
  EXPECT_EQ(window.height(), window.BAbort->geometry().bottom() + 1 + 70);
}

TEST_F(FrameWindowsTest, DefaultArrangementPlacesTheStandingChildrenFromTheFrameSize) {
  MainWindow main;
  main.resize(1000, 700);
  main.show();
  QMdiSubWindow* view3D = main.AddChild(new QWidget);
  QMdiSubWindow* browser = main.AddChild(new QWidget);
  QMdiSubWindow* editor = main.AddChild(new QWidget);
  main.SetStandingChild(StandingChild::View3D, view3D);
  main.SetStandingChild(StandingChild::DataBrowser, browser);
  main.SetStandingChild(StandingChild::Editor, editor);
  view3D->showMinimized();
  main.Default1Click();
  const DefaultArrangementGeometry g =
      DefaultArrangement(main.frameGeometry().width(), main.frameGeometry().height());
  auto geometryOf = [](QMdiSubWindow* w) { return WindowGeometry{w->width(), w->height(), w->x(), w->y()}; };
  EXPECT_EQ(geometryOf(view3D), g.View3D);
  EXPECT_EQ(geometryOf(browser), g.DataBrowser);
  EXPECT_EQ(geometryOf(editor), g.Editor);
  EXPECT_FALSE(view3D->isMinimized()); // each is set back to the normal state
}

TEST_F(FrameWindowsTest, ComputationEntryRunsTheInstalledCommandWithALiveProgressWindow) {
  MainWindow main;
  ProgressWindow progress(&main);
  EXPECT_FALSE(main.Computation1->isEnabled());
  EXPECT_FALSE(main.Open1->isEnabled());
  int opens = 0;
  FmMainWindow.OpenCommand = [&] { ++opens; };
  int pumps = 0;
  SetProcessMessagesHook([&] { ++pumps; });
  int framesDone = 0;
  // A stand-in driver: shows the window, steps it, pumps, and stops at the abort flag.
  FmMainWindow.ComputationCommand = [&] {
    AbortRequested = false;
    SimulationRunning = true;
    FramePresentation.SetProgressVisible(true);
    FramePresentation.SetStopMenuVisible(true);
    FramePresentation.SetOverallBar({0, 10, 1, 0});
    for (int i = 1; i <= 10 && !AbortRequested; ++i) {
      FramePresentation.StepOverallBar();
      FramePresentation.SetApplicationTitle("Orlix: Processing " + std::to_string(i * 10) + "%");
      ProcessMessages();
      if (i == 3) {
        EXPECT_TRUE(main.StopPausesimulation1->isVisible());
        EXPECT_FALSE(main.Computation1->isEnabled());
        EXPECT_FALSE(main.Open1->isEnabled()); // no project replaced under a running computation
        EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Orlix: Processing 30%");
        dialogs_.QueueAnswer(mrYes);
        main.StopPausesimulation1->trigger(); // the tray's "Stop/Pause simulation"
      }
      framesDone = i;
    }
    SimulationRunning = false;
    FramePresentation.SetProgressVisible(false);
    FramePresentation.SetStopMenuVisible(false);
  };
  FmMainWindow.NotifyChanged();
  ASSERT_TRUE(main.Computation1->isEnabled());
  main.Computation1->trigger();
  SetProcessMessagesHook({});
  EXPECT_EQ(framesDone, 3);
  EXPECT_EQ(pumps, 3);
  EXPECT_TRUE(AbortRequested);
  EXPECT_FALSE(progress.isVisible());
  EXPECT_FALSE(main.StopPausesimulation1->isVisible());
  EXPECT_TRUE(main.Computation1->isEnabled());
  ASSERT_TRUE(main.Open1->isEnabled());
  main.Open1->trigger();
  EXPECT_EQ(opens, 1);
}

TEST_F(FrameWindowsTest, StartupFlagsDecideWhetherTheMainWindowShows) {
  for (bool embedded : {false, true}) {
    const StartupPlan plan =
        PlanStartup(embedded ? std::vector<std::string>{"-Embedding"} : std::vector<std::string>{}, true);
    DesktopWindows windows = CreateDesktopWindows(plan);
    std::unique_ptr<MainWindow> main(windows.Main);
    EXPECT_EQ(main->isVisible(), !embedded);
    EXPECT_NE(windows.Progress, nullptr);
    ASSERT_NE(windows.Events, nullptr);
    // Appending to the log shows the log window in the frame with the new line.
    FmEvents.Memo1.Lines.Add("Frequency 1.5 GHz done");
    EXPECT_TRUE(windows.Events->isVisible() || embedded);
    EXPECT_EQ(windows.Events->Memo1->toPlainText(), "Frequency 1.5 GHz done");
    FmEvents.ClearWindow1Click();
    EXPECT_TRUE(windows.Events->Memo1->toPlainText().isEmpty());
  }
}

} // namespace quelmar

namespace quelmar {

TEST_F(FrameWindowsTest, StayOnTopTakesTheLogOutOfTheFrameEitherWay) {
  FmEvents.StayOnTop1Checked = true;
  DesktopWindows windows = CreateDesktopWindows(PlanStartup({}, true));
  std::unique_ptr<MainWindow> main(windows.Main);
  EventsWindow& events = *windows.Events;
  EXPECT_FALSE(events.isWindow()); // starts inside the MDI area
  events.StayOnTop1->trigger();
  EXPECT_FALSE(FmEvents.StayOnTop1Checked);
  EXPECT_TRUE(events.isWindow());
  EXPECT_FALSE(events.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  events.StayOnTop1->trigger();
  EXPECT_TRUE(events.isWindow());
  EXPECT_TRUE(events.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(events.StayOnTop1->isChecked());
}

} // namespace quelmar

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

#include "app/frame_presentation.h"
#include "app/ui/desktop_program.h"
#include "app/ui/events_window.h"
#include "app/ui/progress_window.h"
#include "frame/ui/main_window.h"
#include "platform/events.h"
#include "platform/message_log.h"
#include "solver/run_reports.h"
#include "ui_fixture.h"

namespace quelmar {

using FrameWindowsTest = UiTest;

TEST_F(FrameWindowsTest, AbortButtonRaisesTheFlagOnlyOnYes) {
  ProgressWindow window;
  SetSimulationRunning(true);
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

// A frame started before the desktop's tray (here: no tray at all) still has its tray icon,
// shown with its menu: Qt puts a shown icon into the tray as soon as one appears, so the tray's
// stop is there in every launch.
TEST_F(FrameWindowsTest, TrayIconIsShownEvenBeforeATrayIsThere) {
  MainWindow main;
  QSystemTrayIcon* tray = main.TrayIcon1();
  ASSERT_NE(tray, nullptr);
  EXPECT_TRUE(tray->isVisible());
  ASSERT_NE(tray->contextMenu(), nullptr);
  EXPECT_TRUE(tray->contextMenu()->actions().contains(main.StopPausesimulation1));
}

TEST_F(FrameWindowsTest, ProgressWindowRefusesItsCloseBoxWhileRunning) {
  ProgressWindow window;
  ProgressForm.Show();
  SetSimulationRunning(true);
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  SetSimulationRunning(false);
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

// The window's caption names the run: a simulation, or a rebuild from the results file.
TEST_F(FrameWindowsTest, ProgressCaptionFollowsTheKindOfRun) {
  ProgressWindow window;
  TRunReports reports(FramePresentation);
  EXPECT_EQ(window.windowTitle(), "E.M. Computation");
  reports.ProgressCaption(false, "/tmp/a.dat");
  EXPECT_EQ(window.windowTitle(), "EM Simulation in progress....");
  reports.ProgressCaption(true, "/tmp/a.dat");
  EXPECT_EQ(window.windowTitle(), "Computing data from file /tmp/a.dat");
}

TEST_F(FrameWindowsTest, ComputationEntryRunsTheInstalledCommandWithALiveProgressWindow) {
  MainWindow main;
  ProgressWindow progress(&main);
  QAction* computation = main.Entry("Computation1");
  QAction* open = main.Entry("Open1");
  EXPECT_FALSE(computation->isEnabled());
  EXPECT_FALSE(open->isEnabled());
  const auto notRunning = [] { return !SimulationRunning(); };
  int opens = 0;
  FmMainWindow.InstallCommand("Open1", {[&] { ++opens; }, notRunning});
  int pumps = 0;
  SetProcessMessagesHook([&] { ++pumps; });
  int framesDone = 0;
  // A stand-in driver: shows the window, steps it, pumps, and stops at the abort flag.
  const auto standIn = [&] {
    AbortRequested = false;
    SetSimulationRunning(true);
    FramePresentation.SetProgressVisible(true);
    FramePresentation.SetStopMenuVisible(true);
    FramePresentation.SetOverallBar({0, 10, 1, 0});
    for (int i = 1; i <= 10 && !AbortRequested; ++i) {
      FramePresentation.StepOverallBar();
      FramePresentation.SetApplicationTitle("Orlix: Processing " + std::to_string(i * 10) + "%");
      ProcessMessages();
      if (i == 3) {
        EXPECT_TRUE(main.StopPausesimulation1->isVisible());
        EXPECT_FALSE(computation->isEnabled());
        EXPECT_FALSE(open->isEnabled()); // no project replaced under a running computation
        // The progress is the main window's title, not a suffix of every window's.
        EXPECT_TRUE(main.windowTitle().endsWith("Orlix: Processing 30%"));
        EXPECT_FALSE(QGuiApplication::applicationDisplayName().contains("Processing"));
        dialogs_.QueueAnswer(mrYes);
        main.StopPausesimulation1->trigger(); // the tray's "Stop/Pause simulation"
      }
      framesDone = i;
    }
    SetSimulationRunning(false);
    FramePresentation.SetProgressVisible(false);
    FramePresentation.SetStopMenuVisible(false);
  };
  FmMainWindow.InstallCommand("Computation1", {standIn, notRunning});
  ASSERT_TRUE(computation->isEnabled());
  computation->trigger();
  SetProcessMessagesHook({});
  EXPECT_EQ(framesDone, 3);
  EXPECT_EQ(pumps, 3);
  EXPECT_TRUE(AbortRequested);
  EXPECT_FALSE(progress.isVisible());
  EXPECT_FALSE(main.StopPausesimulation1->isVisible());
  EXPECT_TRUE(computation->isEnabled());
  ASSERT_TRUE(open->isEnabled());
  open->trigger();
  EXPECT_EQ(opens, 1);
}

TEST_F(FrameWindowsTest, StartupFlagsDecideWhetherTheMainWindowShows) {
  for (bool embedded : {false, true}) {
    const StartupPlan plan =
        PlanStartup(embedded ? std::vector<std::string>{"-Embedding"} : std::vector<std::string>{}, true);
    WindowFrame frame;
    CreateDesktopWindows(frame, plan);
    EXPECT_EQ(frame.Main()->isVisible(), !embedded);
    EXPECT_NE(frame.WindowAs<ProgressWindow>("TProgressForm"), nullptr);
    auto* events = frame.WindowAs<EventsWindow>("TFmEvents");
    ASSERT_NE(events, nullptr);
    // Appending to the log shows the log window in the frame with the new line.
    FmEvents.Memo1.Lines.Add("Frequency 1.5 GHz done");
    EXPECT_TRUE(events->isVisible() || embedded);
    EXPECT_EQ(events->Memo1->toPlainText(), "Frequency 1.5 GHz done");
    FmEvents.ClearWindow1Click();
    EXPECT_TRUE(events->Memo1->toPlainText().isEmpty());
  }
}

} // namespace quelmar

namespace quelmar {

// Every change of the log brings its window up, one that empties it (New clears it) included.
TEST_F(FrameWindowsTest, TheLogComesUpForEveryChange) {
  EventsWindow events;
  ASSERT_FALSE(events.isVisible());
  FmEvents.ClearWindow1Click();
  EXPECT_TRUE(events.isVisible());
  events.hide();
  FmEvents.Memo1.Lines.Add("a line");
  EXPECT_TRUE(events.isVisible());
  EXPECT_EQ(events.Memo1->toPlainText(), "a line");
  events.hide();
  FmEvents.ClearWindow1Click();
  EXPECT_TRUE(events.isVisible());
  EXPECT_TRUE(events.Memo1->toPlainText().isEmpty()); // still follows the log
}

TEST_F(FrameWindowsTest, StayOnTopTakesTheLogOutOfTheFrameEitherWay) {
  FmEvents.StayOnTop1Checked = true;
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true));
  EventsWindow& events = *frame.WindowAs<EventsWindow>("TFmEvents");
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

namespace quelmar {

namespace {
// A stand-in subsystem: one window made between the main window and the preferences window.
std::vector<std::string> madeBefore;
void InstallStandInWindows(WindowFrame& frame) {
  frame.InstallWindow("TFmVariables", [&frame] {
    for (const char* name : {"TFmMainWindow", "TFmPreferences"})
      if (frame.Window(name) != nullptr) madeBefore.push_back(name);
    return new QWidget(frame.Main());
  });
}
} // namespace

TEST_F(FrameWindowsTest, WindowsAreMadeInTheFixedOrderAndTheirCommandsLiveWithThem) {
  madeBefore.clear();
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({"-Embedding"}, true), {InstallStandInWindows});
  EXPECT_EQ(madeBefore, std::vector<std::string>{"TFmMainWindow"});
  ASSERT_NE(frame.Window("TFmVariables"), nullptr);
  EXPECT_EQ(frame.Window("TFmVariables")->parentWidget(), frame.Main());
  QAction* messages = frame.Main()->Entry("Messages1");
  EXPECT_TRUE(messages->isEnabled());
  delete frame.Window("TFmEvents");
  FmMainWindow.NotifyChanged();
  EXPECT_FALSE(messages->isEnabled()); // its window is gone
  EXPECT_FALSE(FmMainWindow.RunCommand("Messages1"));

  // A frame without the log window's installation leaves its entry disabled.
  FmMainWindow = TFmMainWindow{};
  WindowFrame bare;
  bare.InstallWindow("TFmMainWindow", [] { return new MainWindow(); });
  bare.CreateWindows();
  EXPECT_FALSE(bare.Main()->Entry("Messages1")->isEnabled());
  EXPECT_FALSE(bare.Main()->Entry("Preferences1")->isEnabled());
}

} // namespace quelmar

namespace quelmar {

TEST_F(FrameWindowsTest, StartupArrangementWaitsForTheFinalSizeAndPutsTheLogInFrontAtTheBottom) {
  WindowFrame frame;
  CreateDesktopWindows(frame, PlanStartup({}, true));
  MainWindow& main = *frame.Main();
  QMdiSubWindow* editor = main.AddChild(new QWidget);
  main.SetStandingChild(StandingChild::Editor, editor);
  auto* log = qobject_cast<QMdiSubWindow*>(frame.Window("TFmEvents")->parentWidget());
  ASSERT_NE(log, nullptr);
  log->show(); // a line logged at start
  // The window manager settles the new window at its maximised size a moment after mapping it.
  main.showNormal();
  main.setGeometry(0, 0, 1100, 800);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.Sized(); }, 5000));
  const DefaultArrangementGeometry g =
      DefaultArrangement(main.frameGeometry().width(), main.frameGeometry().height());
  // The editor in its column of the final size, ending above the log.
  EXPECT_EQ((WindowGeometry{editor->width(), 0, editor->x(), editor->y()}),
            (WindowGeometry{g.Editor.Width, 0, g.Editor.Left, g.Editor.Top}));
  EXPECT_LE(editor->height(), g.Editor.Height);

  // The log, which the arrangement does not place, in front at the bottom of the editor's
  // column, below the editor, inside the area.
  const QRect area = main.MdiArea()->viewport()->rect();
  EXPECT_TRUE(area.contains(log->geometry()));
  EXPECT_EQ(log->geometry().bottom(), area.bottom());
  EXPECT_LE(log->geometry().right(), editor->geometry().right());
  EXPECT_GT(log->geometry().top(), editor->geometry().bottom());
  EXPECT_EQ(main.MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), log);
  // A line longer than the window stays one row, read by scrolling sideways from its start.
  auto* memo = frame.WindowAs<EventsWindow>("TFmEvents")->Memo1;
  FmEvents.ClearWindow1Click();
  LogAdd("The sweep goes one frequency at a time, each on every core, as the machine has room for "
         "no second set of matrices of this size beside the first one");
  main.MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(log));
  log->resize(300, log->height());
  QApplication::processEvents();
  ASSERT_EQ(memo->document()->blockCount(), 1);
  EXPECT_EQ(memo->document()->firstBlock().layout()->lineCount(), 1);
  EXPECT_TRUE(memo->horizontalScrollBar()->isVisible());
  EXPECT_GT(memo->horizontalScrollBar()->maximum(), 0);
  EXPECT_EQ(memo->horizontalScrollBar()->value(), 0);
  FmEvents.ClearWindow1Click();
}

} // namespace quelmar

namespace quelmar {

// The user edits the log: typing, Cut and Paste of the pop-up menu change the log's lines as the
// memo shows them, and the program's next lines go on after the edit, in the log and on screen.
TEST_F(FrameWindowsTest, TheUserEditsCutsAndPastesInTheLogAndTheProgramsLinesFollow) {
  FmEvents.ClearWindow1Click();
  EventsWindow window;
  LogAdd("Frequency 1 GHz done");
  LogAdd("Frequency 2 GHz done");
  ASSERT_TRUE(window.isVisible());
  QPlainTextEdit* memo = window.Memo1;
  EXPECT_FALSE(memo->isReadOnly());
  const auto action = [&window](const char* name) { return window.findChild<QAction*>(name); };
  const auto lines = [] { return FmEvents.Memo1.Lines.All(); };
  using Lines = std::vector<std::string>;

  memo->setFocus();
  memo->moveCursor(QTextCursor::End);
  QTest::keyClicks(memo, " (checked)");
  EXPECT_EQ(lines(), (Lines{"Frequency 1 GHz done", "Frequency 2 GHz done (checked)"}));

  // Cut the first line with its line end, paste it at the end.
  memo->moveCursor(QTextCursor::Start);
  memo->moveCursor(QTextCursor::Down, QTextCursor::KeepAnchor);
  ASSERT_TRUE(action("Cut1")->isEnabled());
  action("Cut1")->trigger();
  EXPECT_EQ(lines(), Lines{"Frequency 2 GHz done (checked)"});
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_Return);
  ASSERT_TRUE(action("Paste1")->isEnabled());
  action("Paste1")->trigger();
  EXPECT_EQ(lines(), (Lines{"Frequency 2 GHz done (checked)", "Frequency 1 GHz done", ""}));

  LogAdd("Frequency 3 GHz done");
  LogAddOnce("frequency 1 ghz DONE"); // already there, whatever the letter case
  EXPECT_EQ(lines(),
            (Lines{"Frequency 2 GHz done (checked)", "Frequency 1 GHz done", "", "Frequency 3 GHz done"}));
  EXPECT_EQ(memo->toPlainText().toStdString(),
            "Frequency 2 GHz done (checked)\nFrequency 1 GHz done\n\nFrequency 3 GHz done");
  FmEvents.ClearWindow1Click();
  EXPECT_TRUE(memo->toPlainText().isEmpty());
}

} // namespace quelmar

// Stopping a real run as the user does, on the desktop program's wiring with the program's own
// message boxes: while the run pumps its messages the user presses "Abort/Pause", the tray's
// "Stop/Pause simulation" or Esc in the progress window; the question shows although the run holds
// its own messages back, the run waits while it is open, Yes stops it and No lets it go on.
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../config_dir_fixture.h"
#include "app/ui/desktop_program.h"
#include "app/ui/progress_window.h"
#include "app/ui/qt_platform.h"
#include "charts/ui/charts_windows.h"
#include "fieldviews/ui/fieldviews_windows.h"
#include "frame/floating_point_flags.h"
#include "frame/ui/main_window.h"
#include "netdata/network_store.h"
#include "platform/events.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "solver/simulation_driver.h"
#include "ui_fixture.h"

namespace quelmar {
namespace {

constexpr const char* AbortQuestion = "Processing will be aborted. Are you sure?";

class RunStopTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    // One frequency after another, whatever the machine: on an idle machine with many cores the
    // six frequencies would otherwise be computed at once, before the user's move in the second.
    ProgramSweepSwitches.workerLimit = 1;
    ClearProjectModified();
    // The field windows too, as the desktop has them: the project's opening makes its current graph,
    // and a maker an earlier test left would make it in that test's gone frame.
    CreateDesktopWindows(frame_, PlanStartup({}, true), {InstallChartsWindows, InstallFieldviewsWindows});
    InstallDesktopWiring();
    // The program's boxes, not the recorded ones: the question must really open.
    SetDialogService(&boxes_);
    SetUnattended(false);
    for (QWidget* w : frame_.Main()->findChildren<QWidget*>()) // no meta-object of its own
      if (auto* p = dynamic_cast<ProgressWindow*>(w)) progress_ = p;
    const std::string project = folder_.Path() + "microstrip_through.kvx";
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                               project);
    project_ = project;
  }
  void TearDown() override {
    ProgramSweepSwitches.workerLimit = 0;
    SetProcessMessagesHook({});
    static TProgramProjectServices withoutDialogs;
    InstallProgramProjectServices(&withoutDialogs);
    ProgramPresentation = nullptr;
    ClearProjectModified();
    UiTest::TearDown();
  }

  // Answers every box that opens: the abort question with `abortAnswer`, the question about the
  // incomplete matrix that follows an accepted abort with No; the texts are kept in order, with
  // whether the run was still inside (paused) and its overall bar where the click found it.
  void AnswerBoxes(QMessageBox::StandardButton abortAnswer) {
    answerer_ = std::make_unique<QTimer>();
    answerer_->setInterval(0);
    QObject::connect(answerer_.get(), &QTimer::timeout, [this, abortAnswer] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box == nullptr || !box->isVisible()) continue;
        const std::string text = box->text().toStdString();
        seen_.push_back(text);
        pausedWhileAsked_ = pausedWhileAsked_ && SimulationRunning() &&
                            ProgressForm.OverallProgressBar.Position == positionAtClick_;
        QAbstractButton* answer = box->button(text == AbortQuestion ? abortAnswer : QMessageBox::No);
        if (answer == nullptr) answer = box->button(QMessageBox::Ok);
        ASSERT_NE(answer, nullptr) << text;
        answer->click();
        return;
      }
    });
    answerer_->start();
  }

  // The pump of the desktop program, which at the given pass of a running computation makes the
  // user's move once.
  void MoveDuringTheRun(int pass, std::function<void()> move) {
    SetProcessMessagesHook([this, pass, move, pumps = 0]() mutable {
      {
        KeepFloatingPointFlags keep;
        QCoreApplication::processEvents();
      }
      if (!SimulationRunning() || ProgressForm.OverallProgressBar.Position < pass || moved_) return;
      if (++pumps < 3) return; // inside the pass's fill
      moved_ = true;
      positionAtClick_ = ProgressForm.OverallProgressBar.Position;
      KeepFloatingPointFlags keep; // the boxes' arithmetic is not the run's
      move();
    });
  }

  QtDialogService boxes_;
  std::unique_ptr<QTimer> answerer_;
  ScopedConfigDir config_;
  PrivateTempFolder folder_;
  WindowFrame frame_;
  ProgressWindow* progress_ = nullptr;
  std::string project_;
  std::vector<std::string> seen_;
  bool moved_ = false;
  bool pausedWhileAsked_ = true;
  int positionAtClick_ = -1;
};

TEST_F(RunStopTest, TheUsersStopIsAskedDuringARunAndYesStopsItWhileNoLetsItGoOn) {
  ASSERT_NE(progress_, nullptr);
  struct Case {
    const char* entry;
    QMessageBox::StandardButton answer;
    bool stops;
  };
  const std::function<void()> moves[] = {
      [this] { QTest::mouseClick(progress_->BAbort, Qt::LeftButton); },
      [this] { frame_.Main()->StopPausesimulation1->trigger(); },
      [this] { QTest::keyClick(progress_->BAbort, Qt::Key_Escape); },
  };
  const Case cases[] = {{"Abort/Pause", QMessageBox::No, false},
                        {"Abort/Pause", QMessageBox::Yes, true},
                        {"Stop/Pause simulation", QMessageBox::Yes, true},
                        {"Esc", QMessageBox::Yes, true}};
  const int movesOf[] = {0, 0, 1, 2};
  std::size_t frequencies = 0; // of the run that went on to its end
  for (std::size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(std::string(c.entry) + (c.stops ? " Yes" : " No"));
    ClearProjectModified(); // the last case's results are not kept
    ASSERT_TRUE(ToolBOpenClick(project_));
    seen_.clear();
    moved_ = false;
    pausedWhileAsked_ = true;
    AnswerBoxes(c.answer);
    MoveDuringTheRun(2, moves[movesOf[k]]);
    frame_.Main()->Entry("Computation1")->trigger();
    QApplication::processEvents();
    SetProcessMessagesHook({});
    answerer_.reset();

    ASSERT_TRUE(moved_) << "the run ended before the user's move";
    ASSERT_FALSE(seen_.empty()) << "no question was shown";
    EXPECT_EQ(seen_.front(), AbortQuestion);
    EXPECT_TRUE(pausedWhileAsked_);
    EXPECT_EQ(AbortRequested, c.stops);
    EXPECT_FALSE(SimulationRunning());
    EXPECT_FALSE(progress_->isVisible());
    if (!c.stops) {
      EXPECT_EQ(seen_.size(), 1u);
      frequencies = FrequencyList.size();
      EXPECT_GT(frequencies, 2u);
    } else {
      EXPECT_LT(FrequencyList.size(), frequencies); // stopped in its second pass
    }
  }
}

} // namespace
} // namespace quelmar

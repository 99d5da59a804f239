#include <gtest/gtest.h>

#include "app/frame_presentation.h"
#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "platform/dialogs.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {
// Installs recorded dialogs with someone to answer them, and resets the run flags and the window
// for one test.
class ProgressFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    SetUnattended(false);
    SimulationRunning = SolvingSystem = AbortRequested = false;
    ProgressForm = TProgressForm{};
    FmMainWindow = TFmMainWindow{};
  }
  void TearDown() override {
    SetDialogService(previous_);
    SimulationRunning = SolvingSystem = AbortRequested = false;
  }
  // What the run does at its start: the window and the tray entry appear.
  static void ShowRun() {
    FramePresentation.SetProgressVisible(true);
    FramePresentation.SetStopMenuVisible(true);
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
};
} // namespace

TEST_F(ProgressFormTest, AbortWithoutARunningComputationDoesNothing) {
  ProgressForm.BAbortClick();
  EXPECT_TRUE(dialogs_.Records().empty()); // no beep, no question
  EXPECT_FALSE(AbortRequested);
}

TEST_F(ProgressFormTest, OnlyYesRaisesTheAbortFlag) {
  SimulationRunning = true;
  ShowRun();
  for (int answer : {mrNo, mrCancel}) {
    dialogs_.QueueAnswer(answer);
    ProgressForm.BAbortClick();
    EXPECT_FALSE(AbortRequested);
    EXPECT_TRUE(ProgressForm.Visible);
  }
  int optimizerStops = 0;
  ProgressForm.StopOptimizer = [&] { ++optimizerStops; };
  dialogs_.QueueAnswer(mrYes);
  ProgressForm.BAbortClick();
  EXPECT_TRUE(AbortRequested);
  EXPECT_FALSE(ProgressForm.Visible);
  EXPECT_EQ(optimizerStops, 1);
  ASSERT_EQ(dialogs_.Texts().size(), 3u);
  EXPECT_EQ(dialogs_.Texts()[2], "Processing will be aborted. Are you sure?");
  EXPECT_EQ(dialogs_.Records().front().kind, HeadlessDialogs::Record::Sound); // beep first
  EXPECT_EQ(dialogs_.Records()[1].type, mtWarning);
}

TEST_F(ProgressFormTest, AbortDuringTheSystemSolutionKeepsTheWindowWithAWaitNote) {
  SimulationRunning = SolvingSystem = true;
  ShowRun();
  dialogs_.QueueAnswer(mrYes);
  FmMainWindow.StopPausesimulation1Click(); // the tray entry takes the same path
  EXPECT_TRUE(AbortRequested);
  EXPECT_TRUE(ProgressForm.Visible);
  EXPECT_EQ(ProgressForm.StatusBar1Panel0, "Please wait while terminating the current system solution....");
}

TEST_F(ProgressFormTest, BarsStepAndStartOverPastTheirMaximum) {
  FramePresentation.SetCurrentBar({0, 100, 1, 0});
  FramePresentation.SetCurrentProgressMax(3);
  for (int i = 0; i < 3; ++i)
    FramePresentation.StepCurrentProgress();
  EXPECT_EQ(ProgressForm.CurrentProgressBar.Position, 3);
  FramePresentation.StepCurrentProgress();
  EXPECT_EQ(ProgressForm.CurrentProgressBar.Position, 0);
  FramePresentation.SetOverallBar({0, 10, 5, 5});
  FramePresentation.StepOverallBar();
  EXPECT_EQ(ProgressForm.OverallProgressBar.Position, 10);
}

TEST_F(ProgressFormTest, CloseIsRefusedWhileRunningAndTheTrayItemFollowsTheRun) {
  ShowRun();
  EXPECT_TRUE(FmMainWindow.StopPausesimulation1Visible);
  SimulationRunning = true;
  EXPECT_FALSE(ProgressForm.FormClose());
  EXPECT_TRUE(ProgressForm.Visible);
  SimulationRunning = false;
  EXPECT_TRUE(ProgressForm.FormClose());
  EXPECT_FALSE(ProgressForm.Visible);
  FramePresentation.SetStopMenuVisible(false);
  EXPECT_FALSE(FmMainWindow.StopPausesimulation1Visible);
}

} // namespace quelmar

#include <gtest/gtest.h>

#include <functional>

#include "app/automation_open_project.h"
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
    SetSimulationRunning(false);
    SolvingSystem = AbortRequested = false;
    ProgressForm = TProgressForm{};
    FmMainWindow = TFmMainWindow{};
  }
  void TearDown() override {
    SetDialogService(previous_);
    SetSimulationRunning(false);
    SolvingSystem = AbortRequested = false;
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
  SetSimulationRunning(true);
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

// A run holds its own messages back; a stop the user asks for is still asked (and answered by
// the person at the screen), from every entry; automation's stop asks nothing.
TEST_F(ProgressFormTest, TheUsersStopIsAskedWhileTheRunHoldsItsMessages) {
  struct Case {
    const char* entry;
    std::function<void()> stop;
    int answer; // queued for the person at the screen; mrNone: no question expected
    bool aborts;
  };
  const auto button = [] { ProgressForm.BAbortClick(); };
  const auto tray = [] { FmMainWindow.StopPausesimulation1Click(); };
  const auto automation = [] { TOpenProject().AbortRun(); };
  const Case cases[] = {{"Abort/Pause", button, mrYes, true},
                        {"Abort/Pause", button, mrNo, false},
                        {"Stop/Pause simulation", tray, mrYes, true},
                        {"Stop/Pause simulation", tray, mrNo, false},
                        {"automation", automation, mrNone, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " " + ModalResultName(c.answer));
    dialogs_.Clear();
    AbortRequested = false;
    SetSimulationRunning(true);
    ShowRun();
    const TRunDialogHold running;
    MessageDlg("a message of the run", mtWarning, {mbOK}, 0); // held: answered unattended
    if (c.answer != mrNone) dialogs_.QueueAnswer(c.answer);
    c.stop();
    EXPECT_EQ(AbortRequested, c.aborts);
    EXPECT_EQ(dialogs_.PendingAnswers(), 0u);
    std::vector<bool> unattended;
    for (const auto& r : dialogs_.Records())
      if (r.kind == HeadlessDialogs::Record::Message) unattended.push_back(r.answeredUnattended);
    if (c.answer == mrNone)
      EXPECT_EQ(unattended, std::vector<bool>{true});
    else
      EXPECT_EQ(unattended, (std::vector<bool>{true, false})); // the question met the user
    EXPECT_EQ(ProgressForm.Visible, !c.aborts || c.answer == mrNone);
  }
}

TEST_F(ProgressFormTest, AbortDuringTheSystemSolutionKeepsTheWindowWithAWaitNote) {
  SetSimulationRunning(true);
  SolvingSystem = true;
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
  SetSimulationRunning(true);
  EXPECT_FALSE(ProgressForm.FormClose());
  EXPECT_TRUE(ProgressForm.Visible);
  SetSimulationRunning(false);
  EXPECT_TRUE(ProgressForm.FormClose());
  EXPECT_FALSE(ProgressForm.Visible);
  FramePresentation.SetStopMenuVisible(false);
  EXPECT_FALSE(FmMainWindow.StopPausesimulation1Visible);
}

} // namespace quelmar

// The progress window's model (ProgressForm): the captions, the two bars, the time labels and the
// status text a run writes, and the abort request. Stopping is cooperative: the request only
// raises flags, and each computation stops at its own checkpoint. The run-state flags belong to
// the solver (solver_settings/solver_state.h); the optimizer and the batch planner install the hooks that set
// their own stop fields while they run.
#pragma once

#include <functional>
#include <string>

#include "platform/progress_bar.h"

namespace quelmar {

class TProgressForm {
public:
  static constexpr int HelpContext = 330;
  static constexpr const char* AbortQuestion = "Processing will be aborted. Are you sure?";
  static constexpr const char* WaitWhileSolving =
      "Please wait while terminating the current system solution....";

  std::string Caption = "E.M. Computation";
  std::string Label1Caption = "Current Frequency";
  std::string Label2Caption = "Overall progress";
  std::string BAbortCaption = "&Abort/Pause";
  TProgressBarState CurrentProgressBar;
  TProgressBarState OverallProgressBar;
  std::string LbTimeToTerminate;
  std::string LbTimeTerminate;
  std::string StatusBar1Panel0;
  bool Visible = false;

  // Installed by the optimizer and the batch planner, called by an accepted abort request:
  // each sets its own stop field (FmOptimizer.Quit, FmBatchPlanner.quit) when its run flag
  // (Optimizing, BatchRunning) is set, so no further computation starts.
  std::function<void()> StopOptimizer;
  std::function<void()> StopBatch;

  // The "&Abort/Pause" button and the tray's "Stop/Pause simulation".
  void BAbortClick();
  // The close box: refused (false) while a computation runs; otherwise the window hides.
  bool FormClose();

  void Show();
  void Hide();

  // Set by the window: re-read the model after code changed it.
  std::function<void()> Changed;
  void NotifyChanged() {
    if (Changed) Changed();
  }
};

extern TProgressForm ProgressForm;

// A bar's StepIt: the position advances by the step and starts over from the minimum once it
// passes the maximum, as the platform's progress bar does.
void StepIt(TProgressBarState& bar);

} // namespace quelmar

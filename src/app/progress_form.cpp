/*
 * Keeps the progress window's bars, texts and visibility as plain fields and passes a confirmed
 * stop on to the run. Methods that change what is displayed write the fields first and then call
 * NotifyChanged. The Stop/Pause menu item and the tray hint live in FmMainWindow, which is
 * notified separately.
 */
#include "app/progress_form.h"

#include "app/main_window_model.h"
#include "platform/dialogs.h"
#include "solver/state.h"

namespace quelmar {

TProgressForm ProgressForm;

void TProgressForm::BAbortClick() {
  if (!SimulationRunning) return;  // nothing to stop
  Beep();
  // Unattended, nobody asked to stop: the run goes on.
  if (MessageDlg(AbortQuestion, mtWarning, mbYesNo, 0, mrNo) != mrYes) return;
  // Only a flag is raised here, so the run ends when the code that polls it next looks. It is set
  // after the Yes, so a refused question leaves the run untouched.
  AbortRequested = true;
  if (SolvingSystem) {
    // The system solution cannot be interrupted; the driver stops right after it.
    StatusBar1Panel0 = WaitWhileSolving;
    NotifyChanged();
  } else {
    Hide();
  }
  // Both callbacks are optional; an unset one is skipped.
  if (StopOptimizer) StopOptimizer();
  if (StopBatch) StopBatch();
}

// Returns false and stays visible while a simulation runs; otherwise hides the window and returns
// true.
bool TProgressForm::FormClose() {
  if (SimulationRunning) return false;
  Hide();
  return true;
}

void TProgressForm::Show() {
  Visible = true;
  NotifyChanged();
}

void TProgressForm::Hide() {
  Visible = false;
  NotifyChanged();
}

void TProgressForm::ShowProgress() {
  FmMainWindow.StopPausesimulation1Visible = true;
  FmMainWindow.NotifyChanged();
  Show();
}

void TProgressForm::SetCurrentProgress(int position, int maximum) {
  CurrentProgressBar.Max = maximum;
  CurrentProgressBar.Position = position;
  NotifyChanged();
}

void TProgressForm::SetOverallProgress(int position, int maximum) {
  OverallProgressBar.Max = maximum;
  OverallProgressBar.Position = position;
  NotifyChanged();
}

void TProgressForm::SetTimeTexts(const std::string& timeToTerminate, const std::string& timeTerminate) {
  LbTimeToTerminate = timeToTerminate;
  LbTimeTerminate = timeTerminate;
  NotifyChanged();
}

void TProgressForm::SetStatusText(const std::string& text) {
  StatusBar1Panel0 = text;
  FmMainWindow.TrayHint = text;
  FmMainWindow.NotifyChanged();
  NotifyChanged();
}

void TProgressForm::HideProgress() {
  FmMainWindow.StopPausesimulation1Visible = false;
  FmMainWindow.NotifyChanged();
  Hide();
}

}  // namespace quelmar

#include "frame/progress_form.h"

#include "platform/dialogs.h"
#include "solver_settings/run_clock.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TProgressForm ProgressForm;

void TProgressForm::BAbortClick() {
  if (!SimulationRunning()) return; // nothing to stop
  Beep();
  // Unattended, nobody asked to stop: the run goes on.
  int answer = mrNo;
  {
    const TRunClockPause paused; // the time the question waits is not computation time
    // The user's own question is shown even while the run holds its messages back; the run
    // waits inside this call (it pumped the click) until the answer.
    const TRunDialogPass askedByTheUser;
    answer = MessageDlg(AbortQuestion, mtWarning, mbYesNo, 0, mrNo);
  }
  if (answer != mrYes) return;
  AbortRequested = true;
  if (SolvingSystem) {
    // The system solution cannot be interrupted; the driver stops right after it.
    StatusBar1Panel0 = WaitWhileSolving;
    NotifyChanged();
  } else {
    Hide();
  }
  if (StopOptimizer) StopOptimizer();
  if (StopBatch) StopBatch();
}

bool TProgressForm::FormClose() {
  if (SimulationRunning()) return false;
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

void StepIt(TProgressBarState& bar) {
  bar.Position += bar.Step;
  if (bar.Position > bar.Max) bar.Position = bar.Min;
}

} // namespace quelmar

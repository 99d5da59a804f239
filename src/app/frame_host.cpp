#include "app/frame_host.h"

#include "app/core_wiring.h"
#include "app/frame_presentation.h"
#include "app/main_window_model.h"
#include "app/progress_form.h"
#include "project/project_commands.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

bool TFrameHost::MainFormShown() const {
  return FmMainWindow.ShowMainForm;
}

void TFrameHost::SetApplicationTitle(const std::string& text) {
  FramePresentation.SetApplicationTitle(text);
}

void TFrameHost::HideProgress() {
  ProgressForm.Hide();
}

TComputationOutcome FrameComputation1Click() {
  TFrameHost host;
  return Computation1Click(host);
}

void InstallFrameWiring() {
  InstallCoreWiring();
  RunServices.Presentation = &FramePresentation;
  // No second computation, and no project replaced, from inside the message pump of a run.
  const auto notRunning = [] { return !SimulationRunning; };
  FmMainWindow.InstallCommand("Computation1", {[] { FrameComputation1Click(); }, notRunning});
  FmMainWindow.InstallCommand("Open1", {[] { ToolBOpenClick(); }, notRunning});
}

int FrameRunCommandLine(const std::vector<std::string>& args) {
  TFrameHost host;
  return RunCommandLine(args, host);
}

} // namespace quelmar

// The desktop program's side of the computation command and the command line: the same core
// wiring as the headless program, plus the frame's window models (progress window, application
// title and tray hint, message log) as the run's presentation, the frame's project commands
// (computation, open, save, save as, reopen), the closing flow, and the files named on the
// command line opened at the first activation. The editor's model is locked for the run and
// shows its status. Models only, no Qt: failures reach the user through the platform's dialogs;
// exceptions of the computation pass to the caller (the frame's slot guard shows them).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/main_window_model.h"
#include "project/command_line.h"

namespace quelmar {

class TFrameHost : public TCommandLineHost {
public:
  bool MainFormShown() const override;
  void SetApplicationTitle(const std::string& text) override;
  void HideProgress() override;
  // The editor's editing commands are off while a run goes on; its status panel shows the mode.
  void DisableModify() override;
  void EnableModify() override;
  void SetEditorStatus(const std::string& text) override;
  // A run from the automation server's editor gives the host port parameters.
  bool CloseServerEditorVisible() const override;
  void SetSolutionStateBit(int bit) override;
};

// The automation server's solution state, while a server serves a host.
extern std::function<void(int bit)> ServerSolutionStateBit;

// The main window's close request: the closing flow (save question, preferences file), then the
// run's temporary files are removed; false keeps the window open. Asked for while a computation
// goes, the save question is answered at once; Cancel keeps the program as it is, Yes or No stops
// the computation and leaves the close waiting for its end, when CloseWaitsForRun says Ready and
// the window asks again (the closing flow then goes on with that answer).
bool FrameFormClose();
TFmMainWindow::TCloseWait CloseWaitsForRun();

// The frame's "Comp&utation": the computation command with the frame's host.
TComputationOutcome FrameComputation1Click();
// The main window's title and every chart show whether the held results still match the
// structure (after an edit, a run, New or Open).
void ShowResultsFreshness();
// The same when the answer changed since it was last shown: after any handler (a material's grid,
// a preference, a variable), as whether results are current follows from the project's inputs.
void ShowResultsFreshnessIfChanged();

// Core wiring, the frame's presentation for runs, and the frame's commands in FmMainWindow.
void InstallFrameWiring();

// The first activation's handling of the command line (a project, circuit, GDSII or network-data
// file with the results rebuild and side files of a project); returns the command line's status.
int FrameRunCommandLine(const std::vector<std::string>& args);

} // namespace quelmar

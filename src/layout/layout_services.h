// What the layout model and the mesher ask of the windows around them: the editor's status
// text and redraw, help, the solver's clearing of asymptotic information, port-list refreshes,
// plot refresh, expression evaluation and the port dialog. The defaults are the headless
// program's: the status text and help topics are recorded (LayoutRecord), nothing is redrawn and
// only plain numbers are evaluated, so the core runs headless. The application's composition
// implements the interface over its subsystems and installs it as the program's. The
// too-many-cells question goes through the platform's dialogs, log lines into its message log.
#pragma once

#include <string>
#include <vector>

namespace quelmar {

class TMyShape;
class TEdgePort;
class TPortDialog;
class TRunInputsSum;

class TLayoutServices {
public:
  virtual ~TLayoutServices() = default;
  virtual void SetStatusText(const std::string& text); // editor status bar, panel 1
  virtual void DrawShapes(bool /*with3D*/) {}          // redraw layout (and 3D view when true)
  virtual void ShowHelpTopic(int topic);
  virtual void ClearAsymptoticInfo() {}
  // The project was marked changed or its results stale (the windows that mark out-of-date
  // results look again).
  virtual void ProjectChanged() {}
  // After a port was deleted: refresh the optimiser's and data browser's port lists and the
  // waveguide calibration (enabled with exactly two ports).
  virtual void PortsChanged(int /*portCount*/) {}
  // A shape is about to be released by the model: the editor drops it from its groups and undo.
  virtual void ShapeRemoving(TMyShape*) {}
  virtual void PlotData(bool /*anyway*/) {}
  // Value of an expression with the parser variable "f" set to fHz; throws std::exception
  // carrying a readable message on a syntax or evaluation error. Without an evaluator only plain
  // numbers are accepted (empty = 0); anything else throws EConvertError.
  virtual double EvaluateAtFrequency(const std::string& text, double fHz);
  // Value of an expression of project variables, the parser's "f" left as it is; throws as above.
  virtual double Evaluate(const std::string& text);
  // Shows the port dialog modally and returns its modal result (1 OK, 2 Cancel, 20 delete; 0 when
  // there is no dialog to show); the window calls the port's ApplyPortDialog on OK and stays
  // open while it returns false.
  virtual int ShowPortDialog(TPortDialog&, TEdgePort&) { return 0; }
  // What a run reads that the layers above the layout hold (the linked materials' definitions, the
  // analysis settings' and preferences' boxes a run takes): added to the sum of the run's inputs
  // (layout/run_inputs.h). The headless defaults hold none.
  virtual void AddRunInputs(TRunInputsSum&) {}
};

// The program's layout services, for the layout model and the mesher deep below the windows: the
// object the composition installed, else the headless defaults.
TLayoutServices& ProgramLayoutServices();
// Installs the program's layout services and returns those it replaces (null = the headless
// defaults). The object must outlive its use.
TLayoutServices* InstallProgramLayoutServices(TLayoutServices* services);

// What the headless fallbacks recorded (tests read and clear it).
struct TLayoutRecord {
  std::string StatusText;
  std::vector<int> HelpTopics;
  int DrawShapesCalls = 0;
};
extern TLayoutRecord LayoutRecord;

void ShowStatus(const std::string& text);
void RedrawLayout(bool with3D);
void OpenHelpTopic(int topic);
// The generators' too-many-cells warning box (buttons Abort and Ignore): true = Abort. An
// unattended run answers Ignore and meshes as asked.
bool AskAbortTooManyCells(const std::string& text);
void ClearAsymptoticInfoService();
void NotifyPortsChanged(int portCount);
void NotifyShapeRemoving(TMyShape* shape);
void RefreshPlots(bool anyway);
// The program's evaluation (TLayoutServices::EvaluateAtFrequency).
double EvaluateExpressionAt(const std::string& text, double fHz);
// The same through Evaluate, without touching "f".
double EvaluateExpressionText(const std::string& text);

} // namespace quelmar

namespace quelmar {
// A layout edit made stored results stale: no stored frequencies, asymptotic information
// cleared, results invalid, project modified.
void InvalidateResults();
} // namespace quelmar

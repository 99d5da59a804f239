// What the layout model and the mesher ask of the windows around them: the editor's status
// text and redraw, help, the too-many-cells question, the solver's clearing of asymptotic
// information, port-list refreshes, plot refresh and expression evaluation. Each
// service is a hook the application installs; without a hook the call is recorded (status text,
// help topics), so the core runs headless. Message boxes go through the platform's dialogs and
// log lines into the platform's message log.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quelmar {

class TMyShape;
class TEdgePort;
class TPortDialog;

struct TLayoutServices {
  std::function<void(const std::string&)> SetStatusText; // editor status bar, panel 1
  std::function<void(bool)> DrawShapes;                  // redraw layout (and 3D view when true)
  std::function<void(int)> ShowHelpTopic;
  std::function<void()> ClearAsymptoticInfo;
  // The project was marked changed (the windows that mark out-of-date results look again).
  std::function<void()> ProjectChanged;
  // After a port was deleted: refresh the optimiser's and data browser's port lists and the
  // waveguide calibration (enabled with exactly two ports).
  std::function<void(int portCount)> PortsChanged;
  // A shape is about to be released by the model: the editor drops it from its groups and undo.
  std::function<void(TMyShape*)> ShapeRemoving;
  std::function<void(bool anyway)> PlotData;
  // Value of an expression with the parser variable "f" set to fHz; throws std::exception
  // carrying a readable message on a syntax or evaluation error.
  std::function<double(const std::string&, double fHz)> EvaluateAtFrequency;
  // Value of an expression of project variables, the parser's "f" left as it is; throws as above.
  std::function<double(const std::string&)> Evaluate;
  // Shows the port dialog modally and returns its modal result (1 OK, 2 Cancel, 20 delete); the
  // window calls the port's ApplyPortDialog on OK and stays open while it returns false.
  std::function<int(TPortDialog&, TEdgePort&)> ShowPortDialog;
};

extern TLayoutServices LayoutServices;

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
// Without an installed evaluator only plain numbers are accepted (empty = 0); anything else
// throws EConvertError.
double EvaluateExpressionAt(const std::string& text, double fHz);
// The same through Evaluate, without touching "f".
double EvaluateExpressionText(const std::string& text);

} // namespace quelmar

namespace quelmar {
// A layout edit made stored results stale: no stored frequencies, asymptotic information
// cleared, results invalid, project modified.
void InvalidateResults();
} // namespace quelmar

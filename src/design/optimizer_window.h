// Optimizer (FmOptimizer): the run of the goal-driven optimisation and the window's controls
// beyond what the project file stores (those live in FmOptimizer of project/variable_models.h:
// the variable grid with its "Optimize?", bound and "Tune?" cells, the goal lines and the method
// settings). Each cost evaluation writes the trial values into the variable sheet, applies it,
// runs the computation, reads the Y matrices at the goal frequencies and sums the weighted goal
// terms. The run ends on the best point it evaluated. What lies around the core (the computation,
// the port count, the stored matrices) is reached through TOptimizerHost, which tests replace.
#pragma once

#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "design/optimizer_goals.h"
#include "numerics/real_matrix.h"

namespace quelmar {

class TOptimizerHost {
public:
  virtual ~TOptimizerHost() = default;
  // The computation command on the project as it stands.
  virtual void Compute();
  virtual int PortCount() const;
  // Y (n x n, row-major) stored for frequency fGHz, de-embedded when asked and possible;
  // false when the store holds no such frequency.
  virtual bool GoalMatrix(double fGHz, bool deembedded, std::vector<std::complex<double>>& Y, int& n);
};

// How the desktop program runs the computation command (with its windows); headless programs
// leave it empty and the command runs with the default host.
struct TDesignServices {
  std::function<void()> Compute;
  // The adaptive frequency sweep over the project's band, leaving its results in the store;
  // without one the macro-model builder runs the plain computation command instead.
  std::function<void()> AdaptiveSweep;
};
extern TDesignServices DesignServices;

struct TCostPoint {
  int Iteration;
  double Cost;
};

class TOptimizerWindow {
public:
  static constexpr int Height = 578;
  // Run state.
  int NumOptiVars = 0;
  int LocIter = 0;
  std::vector<int> OptiVector; // 1..NumOptiVars: grid rows of the optimised variables
  bool Quit = false;
  // Controls.
  int ProgressBar1Max = 100, ProgressBar1Position = 0;
  std::vector<TCostPoint> CostPlot;
  std::string BOptimizeCaption = "Run &Optimization";
  std::string StatusText;
  bool CbOnlyCost = false;
  bool CbOnMacroModel = false;
  bool CbOnMacroModelEnabled = false; // a macro model is available
  bool GridVisible = true, GoalEditorVisible = true;
  int WindowHeight = Height;
  std::vector<std::string> PortItems{"1"}; // "To Port" and "From Port" lists
  int ComboPort1 = 0, ComboPort2 = 0;      // selected items
  std::vector<int> SelectedGoals;
  bool BDeleteEnabled = false;
  std::string ListGoalsHint;
  // Evaluations that ran an analysis: their count, and the best one with its values.
  int Computations = 0;
  double BestCost = 0;
  std::vector<double> BestValues;
  std::function<void()> Changed;

  void InitializeListOfPorts(int numPorts);
  // Fills UserFrequencyList from the goals; false (and a message) when a goal has no valid list.
  bool LoadFrequencyListFromGoals();
  double OptimizerCost(const TVector& X, TOptimizerHost& host);
  void BOptimizeClick(TOptimizerHost& host);
  void BOptimizeClick();
  void BRevertClick();
  void BaddGoalClick();
  void BDeleteClick();
  // A change by the user of what the project file keeps of the optimizer (its goals and settings,
  // the macro-model box): `edit` makes it, and the project is marked modified when it changed
  // anything (the results stay valid).
  void EditStored(const std::function<void()>& edit);
  void ListGoalsClick(std::vector<int> selected);
  // A grid cell was edited (col, row as in the grid; only column 4, "Tune?", acts).
  void GridVariablesSetEditText(int col, int row, const std::string& value);
  void ERangeExit();
  void EMaxIterExit();
  void ETolExit();
  void EGoalExit();
  void EweightExit();
  void ResetAfterOptimization();
  void NotifyChanged() {
    if (Changed) Changed();
  }

private:
  void AddGoal();
  void Refuse(const std::string& text);
  // The box "Optimize Macromodel" is ticked and enabled: the cost reads the macro model.
  bool OnMacroModel() const;
  // The model's Y at fGHz for the optimised variable's current value; false (Quit set, message
  // shown) when the model cannot be evaluated.
  bool ModelMatrix(double fGHz, std::vector<std::complex<double>>& Y, int& n);
  double GoalsCost(TOptimizerHost& host);
};

extern TOptimizerWindow OptimizerWindow;

inline constexpr const char* NoVariableText =
    "no variable to optimize; please indicate by \"Y\" which variable in the above list should be used in "
    "the "
    "optimization; you can define variables in the variable sheet and use them for the parametric definition "
    "of geometries";
inline constexpr const char* NoGoalText = "no Goal Defined; aborting";
// An optimization changes the variables, and with them the structure, at every step.
inline constexpr const char* OptimizationWhileRunningText =
    "The optimization cannot start while a computation runs: stop it or wait for its end";
inline constexpr const char* InvalidFrequencyListText =
    "Parser Error in the Optimizer; please contact Brenvik; error at 212 (invalid frequency list)";
inline constexpr const char* OneMacroModelVariableText =
    "Optimization on macro-model can only be done is ONE variable is to be optimized in the present version "
    "the "
    "variable MUST be the one over which the macro-model has been created";
inline constexpr const char* MacroModelVariableText =
    "The macro-model variable does not correspond to the optimization variable: the variable MUST be the one "
    "over which the macro-model has been created";
inline constexpr const char* AnnealingBoundsText =
    "Any variable must have lower and upper bounds in order to use Thermal Annealing";
inline constexpr const char* PortsMismatchText =
    "The number of ports no longer matches the requirements in the goal list; some of the edge ports is "
    "probably no longer available; Aborting";

} // namespace quelmar

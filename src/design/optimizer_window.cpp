/*
 * Runs the optimizer window: it collects the marked variables and the goal lines, picks a
 * minimiser and hands it OptimizerCost as the objective. Each evaluation writes the trial values
 * into the variables sheet, has the host compute the structure (or uses the macro model) and sums
 * the goal terms over their frequencies. Quit is the shared stop flag, set by a second click, an
 * abort, an error or a cost of zero. The best point is remembered along the way and written to the
 * sheet at the end. The remaining handlers edit goals, bounds and tuner panels.
 */
#include "design/optimizer_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <stdexcept>

#include "design/macro_model.h"
#include "design/minimisers.h"
#include "design/text_lists.h"
#include "design/tuner_window.h"
#include "design/variables_sheet.h"
#include "layout/port.h"
#include "layout/state.h"
#include "netdata/net_conversions.h"
#include "netdata/network_store.h"
#include "netdata/stored_results.h"
#include "netdata/touchstone_export.h"
#include "numerics/complex_matrix.h"
#include "numerics/scalar_helpers.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/computation_command.h"
#include "project/deembed_standards.h"
#include "project/export_environment.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "project/variable_models.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TOptimizerWindow OptimizerWindow;
TDesignServices DesignServices;

namespace {

std::string Upper(std::string s) {
  // The parameter is unsigned char because toupper is undefined for negative character values.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// A bound cell: empty or no number means no bound.
bool Bound(const std::string& text, double& value) {
  // A blank cell leaves value untouched, which GridVariablesSetEditText relies on for its starting
  // limits.
  return text.find_first_not_of(' ') != std::string::npos && TryStrToFloat(text, value);
}

std::string CostText(double cost) {
  return FloatToStrF(cost, FloatFormat::General, 8, 0);
}

using cd = std::complex<double>;

// The element (row, col) of the goal's matrix computed from Y: Y itself, Z = Y^-1, or S at 50 ohm
// (also for the quality factor and group delay codes, which have no matrix of their own).
cd GoalElement(const std::vector<cd>& Y, int n, int measurement, int row, int col) {
  // Y is stored row by row, so element (1, 0) of a two-port is at index 2. No inversion or
  // conversion is needed in this case.
  if (measurement == 0) return Y[static_cast<std::size_t>(row * n + col)];
  OwnedComplexMatrix y(n, n), r(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const cd v = Y[static_cast<std::size_t>(i * n + j)];
      y.Get()[i][j] = {v.real(), v.imag()};
    }
  if (measurement == 1) {
    std::uint8_t err = 0;
    ComplexMatrixInverse(n, y.Get(), r.Get(), err);
    if (err != 0) throw std::runtime_error("Z matrix of a goal: " + MatrixErrorText(err));
  } else {
    PComplexMatrix s = r.Get();
    ConvertYToS(s, y.Get(), n, Complesso{50, 0});
  }
  const Complesso m = r.Get()[row][col];
  return {m.Re, m.Im};
}

} // namespace

void TOptimizerHost::Compute() {
  // A service set in DesignServices takes the place of the normal computation command.
  if (DesignServices.Compute) {
    DesignServices.Compute();
    return;
  }
  TComputationHost host;
  Computation1Click(host);
}

int TOptimizerHost::PortCount() const {
  return static_cast<int>(ListaPorte.size());
}

bool TOptimizerHost::GoalMatrix(double fGHz, bool deembedded, std::vector<cd>& Y, int& n) {
  // Only results of the structure as it stands: a computation refused after an edit leaves the
  // earlier structure's in the store.
  if (!SimulationResultsCurrent()) return false;
  int k = 0;
  // k is the position of the frequency and must also be within the stored matrices, since a known
  // frequency need not have a result.
  if (!FrequencyIndexExists(fGHz, k) || k >= static_cast<int>(ListRawMatrices.size())) return false;
  // Declared out here because m may point into it until the copy at the end.
  OwnedComplexMatrix result;
  PComplexMatrix m = ListRawMatrices[static_cast<std::size_t>(k)].Get();
  n = static_cast<int>(ListaPorte.size());
  // When no de-embedding is available, a de-embedded goal is weighed with the raw matrix.
  if (deembedded && deembAvailable()) {
    TExportRoad road(CurrentExportInputs(ProjectExportEnvironment()), true, false, false,
                     static_cast<int>(ExportKind::Y), ProjectSolverData.awg);
    char letter = 'Y';
    double f = fGHz;
    if (!road.Compute(k, result, letter, f)) return false;
    m = result.Get();
  }
  Y.assign(static_cast<std::size_t>(n * n), cd{});
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      Y[static_cast<std::size_t>(i * n + j)] = {m[i][j].Re, m[i][j].Im};
  return true;
}

// The port boxes hold item positions, not port numbers: position 0 stands for port "1".
void TOptimizerWindow::InitializeListOfPorts(int numPorts) {
  PortItems.clear();
  for (int i = 1; i <= numPorts; ++i)
    PortItems.push_back(std::to_string(i));
  ComboPort1 = ComboPort2 = 0;
  FmOptimizer.CDataSource = 0;
  FmOptimizer.ComboTypeMatrix = 2;
  NotifyChanged();
}

bool TOptimizerWindow::LoadFrequencyListFromGoals() {
  // Read before the plan is overwritten below, because the comparison needs the old highest
  // frequency.
  const double previousLast = UserFrequencyList.empty() ? 0.0 : UserFrequencyList.back();
  std::vector<double> list;
  // A goal without its "$Range" (or with an item that is no number) stops the optimization here:
  // running on would compute a frequency list without that goal's frequencies, and the goal would
  // be weighed at frequencies never computed.
  if (!FrequencyListFromGoals(FmOptimizer.ListGoals, list)) {
    MessageDlg(InvalidFrequencyListText, mtError, {mbOK}, 0);
    return false;
  }
  EditFrequencyPlan([&](TFrequencyPlan& p) { p.UserFrequencyList = list; });
  // Only a higher top frequency touches the form's sweep limits and mode counts; a lower or equal
  // one leaves them as they are.
  if (!list.empty() && list.back() - previousLast > 1e-9) {
    DataForm.EStartf.UserEdit(FloatToStr(list.front()));
    DataForm.EStartfExit();
    DataForm.EStop.UserEdit(FloatToStr(list.back()));
    DataForm.EStopExit();
    // The suggestions are read after both Exit calls and raised by 2, so "10" gives 12. Text that
    // is no integer leaves that mode count alone.
    std::int32_t nx = 0, mz = 0;
    if (TryStrToInt(DataForm.Labsuggnapp, nx)) EditModeCounts([&](TModeCounts& m) { m.NMaxApp = nx + 2; });
    if (TryStrToInt(DataForm.Labsuggmapp, mz)) EditModeCounts([&](TModeCounts& m) { m.MMaxApp = mz + 2; });
  }
  return true;
}

// Sums one GoalTerm for each goal and each of its frequencies. On an error it sets Quit and
// returns a partial sum, so the caller must test Quit before using the result.
double TOptimizerWindow::GoalsCost(TOptimizerHost& host) {
  double cost = 0;
  const int n = host.PortCount();
  for (const std::string& line : FmOptimizer.ListGoals) {
    const TGoalInfo g = ExtractMeasurementInfo(line);
    // Goal lines are kept as text and can outlive a change in the number of ports, so the indices
    // are checked against the present layout.
    if (g.FromPort >= n || g.ToPort >= n || g.FromPort < 0 || g.ToPort < 0) {
      Beep();
      MessageDlg(PortsMismatchText, mtError, {mbOK}, 0);
      Quit = true;
      return cost;
    }
    std::vector<double> frequencies;
    // The result can be ignored during a run, as LoadFrequencyListFromGoals has already refused
    // lines that do not parse.
    ExtractFrequenciesInListOfFrequencies(line, frequencies);
    for (double f : frequencies) {
      std::vector<cd> Y;
      int size = 0;
      // The macro model takes no account of the goal's de-embedding tag.
      const bool got = OnMacroModel() ? ModelMatrix(f, Y, size) : host.GoalMatrix(f, g.calibrated, Y, size);
      // ModelMatrix has already shown its own message when it sets Quit; a second one is avoided
      // here.
      if (Quit) return cost;
      if (!got || size <= std::max(g.FromPort, g.ToPort)) {
        // A frequency the run did not compute would read another frequency's matrix.
        MessageDlg("No result at " + FloatToStr(f) + " GHz for the goal " + line + "; Aborting", mtError,
                   {mbOK}, 0);
        Quit = true;
        return cost;
      }
      const cd m = GoalElement(Y, size, g.MeasurementIndex, g.FromPort, g.ToPort);
      double value = 0;
      switch (g.PartofMeasIndex) {
      case 0:
        value = std::abs(m);
        break;
      case 1:
        value = m.real();
        break;
      case 2:
        value = m.imag();
        break;
      default:
        // The sign of the phase is dropped, so -90 and 90 degrees both read 90.
        value = std::abs(std::arg(m)) * (180 / std::numbers::pi);
        break; // degrees of |phase| in (-pi, pi]
      }
      // Applied to whichever part was chosen, with the sign removed first: 0.1 and -0.1 both give
      // -20 dB.
      if (g.DB) value = 20 * SafeLog10(std::abs(value));
      cost += GoalTerm(g.OperationIndex, g.Goal, g.Weight, value);
    }
  }
  return cost;
}

// The objective for all minimisers. X counts from 1, as does OptiVector, which maps each variable
// to its grid row.
double TOptimizerWindow::OptimizerCost(const TVector& X, TOptimizerHost& host) {
  // Only the simplex is given a stop signal. The other methods run on after Quit, and this makes
  // their remaining evaluations return at once without an analysis or a change to the sheet.
  if (Quit) return 0;
  bool penalty = false;
  double d = 0;
  std::vector<double> values;
  for (int k = 1; k <= NumOptiVars; ++k) {
    const auto& row =
        FmOptimizer.GridVariables[static_cast<std::size_t>(OptiVector[static_cast<std::size_t>(k)])];
    double lower = 0, upper = 0;
    double v = X[static_cast<std::size_t>(k)];
    // With a lower bound of 1 and a trial of 0.4, the distance is 0.6, the sheet gets 1 and the
    // cost is 6000. The slack of 1e-9 keeps rounding at a bound from counting as a violation.
    if (Bound(row[2], lower) && lower - 1e-9 > v) {
      penalty = true, d = std::abs(lower - v), v = lower;
    } else if (Bound(row[3], upper) && v > upper + 1e-9) {
      penalty = true, d = std::abs(upper - v), v = upper;
    }
    values.push_back(v);
    VariablesSheet.SetRowExpression(row[0], FloatToStr(v));
  }
  // The rows must be applied before the computation, or it would see the previous trial's values.
  VariablesSheet.UpdateCLICK();
  // Outside the bounds: a cost that grows with the distance, without an analysis.
  if (penalty) return 10000 * d;
  if (!OnMacroModel()) host.Compute();
  if (AbortRequested) Quit = true;
  // Nothing is recorded for a stopped computation, so its placeholder cost of 0 cannot become the
  // best one.
  if (Quit) return 0;
  ++Computations;
  const double cost = GoalsCost(host);
  if (Quit) return cost; // the goal list no longer fits the layout, or a frequency is missing
  StatusText = "Cost= " + CostText(cost);
  CostPlot.push_back({LocIter, cost});
  ++LocIter;
  // Penalised points have returned above, so only computed points compete. BestValues counts from
  // 0, unlike X.
  if (BestValues.empty() || cost < BestCost) {
    BestCost = cost;
    BestValues = values;
  }
  // With weights that are not negative no term is below 0, so at 0 every goal is met and searching
  // on gains nothing.
  if (cost == 0) Quit = true;
  NotifyChanged();
  return cost;
}

bool TOptimizerWindow::OnMacroModel() const {
  return CbOnMacroModel && CbOnMacroModelEnabled;
}

// Needs a run with one optimized variable, which BOptimizeClick ensures; its current value is read
// back from the sheet and passed to the model.
bool TOptimizerWindow::ModelMatrix(double fGHz, std::vector<cd>& Y, int& n) {
  const std::string name = FmOptimizer.GridVariables[static_cast<std::size_t>(OptiVector[1])][0];
  if (!FmMacroModel.EvaluateMacroModel(EvaluateExpression(VariablesSheet.ExpressionOf(name)))) {
    MessageDlg("Unable to interpolate macro model", mtError, {mbOK}, 0);
    Quit = true;
    return false;
  }
  bool success = false;
  const OwnedComplexMatrix m = FmMacroModel.GetMacroModeledY(fGHz, success);
  if (!success) {
    MessageDlg("Unable to evaluate Y matrix macro model", mtError, {mbOK}, 0);
    Quit = true;
    return false;
  }
  n = FmMacroModel.model.numporte;
  Y.assign(static_cast<std::size_t>(n * n), cd{});
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      Y[static_cast<std::size_t>(i * n + j)] = {m.Get()[i][j].Re, m.Get()[i][j].Im};
  return true;
}

void TOptimizerWindow::Refuse(const std::string& text) {
  MessageDlg(text, mtError, {mbOK}, 0);
}

void TOptimizerWindow::BOptimizeClick() {
  TOptimizerHost host;
  BOptimizeClick(host);
}

void TOptimizerWindow::BOptimizeClick(TOptimizerHost& host) {
  // A click during a run only raises the stop flag, and the evaluations then wind down. Otherwise
  // the same line clears a flag left by an earlier run.
  Quit = Optimizing;
  if (Optimizing) return;
  if (StructureLocked()) {
    // The user's own act: the box shows although the run holds its boxes back.
    const TRunDialogPass askedByTheUser;
    return Refuse(OptimizationWhileRunningText);
  }
  if (CbOnlyCost) {
    GridVisible = GoalEditorVisible = false;
    WindowHeight = 250;
  }
  CostPlot.clear();
  LocIter = 0;
  Computations = 0;
  BestValues.clear();
  // From here on each way out, including the refusals below and an exception, passes through the
  // destructor of reset, which restores the window and clears Optimizing.
  Optimizing = true;
  struct ResetAtEnd {
    TOptimizerWindow& w;
    ~ResetAtEnd() { w.ResetAfterOptimization(); }
  } reset{*this};
  ProgressBar1Max = std::abs(FmOptimizer.EMaxIter);
  ProgressBar1Position = 0;
  // Element 0 is a filler, so the variables count from 1 as in the vectors given to the
  // minimisers.
  OptiVector.assign(1, 0);
  const auto& grid = FmOptimizer.GridVariables;
  // Row 0 of the grid is skipped, and rows beyond the number of variables are ignored even if
  // marked "Y".
  for (std::size_t i = 1; i < grid.size() && i <= FmVariables.ValueListEditor1.size(); ++i)
    if (Upper(grid[i][1]) == "Y") OptiVector.push_back(static_cast<int>(i));
  NumOptiVars = static_cast<int>(OptiVector.size()) - 1;
  if (NumOptiVars == 0) return Refuse(NoVariableText);
  if (OnMacroModel()) {
    if (NumOptiVars > 1) return Refuse(OneMacroModelVariableText);
    if (!FmMacroModel.macromodelAvailable) return Refuse("No macro-model available");
    // Grid rows count from 1 and the model's variable index from 0, so row 1 matches index 0.
    if (OptiVector[1] - 1 != FmMacroModel.ComboVarIndex) return Refuse(MacroModelVariableText);
    auto& row = FmOptimizer.GridVariables[static_cast<std::size_t>(OptiVector[1])];
    // The model's own limits replace the user's bounds, so trials outside them are penalised
    // instead of extrapolated.
    row[2] = FmMacroModel.ELowerB;
    row[3] = FmMacroModel.EUpperB;
  }
  const int n = NumOptiVars;
  TVector X(static_cast<std::size_t>(n + 1), 0.0), Xmin = X, Xmax = X;
  for (int k = 1; k <= n; ++k)
    X[static_cast<std::size_t>(k)] =
        EvaluateExpression(VariablesSheet.ExpressionOf(grid[static_cast<std::size_t>(OptiVector[k])][0]));
  const int method = FmOptimizer.KindOfOptimization;
  // Annealing draws its points from between the bounds, so here both are compulsory; the other
  // methods accept missing ones.
  if (method == 3)
    for (int k = 1; k <= n; ++k) {
      const auto& row = grid[static_cast<std::size_t>(OptiVector[k])];
      if (!Bound(row[2], Xmin[static_cast<std::size_t>(k)]) ||
          !Bound(row[3], Xmax[static_cast<std::size_t>(k)]))
        return Refuse(AnnealingBoundsText);
    }
  if (FmOptimizer.ListGoals.empty()) return Refuse(NoGoalText);
  // Comes after the checks because it changes the project's frequency plan, which a refused run
  // should not do.
  if (!LoadFrequencyListFromGoals()) return;
  BOptimizeCaption = "Stop &Optimization";
  NotifyChanged();

  const int maxIter = std::abs(FmOptimizer.EMaxIter);
  double tol = 0;
  // Text that is no number falls back to 0.01, and the sign is dropped because no spread is below
  // a negative tolerance.
  if (!TryStrToFloat(FmOptimizer.ETol, tol)) tol = 1e-2;
  tol = std::abs(tol);
  // Captures the host by reference, which holds because the minimisers finish within this call.
  const TFuncNVar cost = [this, &host](const TVector& v) { return OptimizerCost(v, host); };
  double fmin = 0;
  TMatrix hinv(static_cast<std::size_t>(n + 1), TVector(static_cast<std::size_t>(n + 1), 0.0));
  switch (method) {
  case 1:
    MarquardtMinimize(cost, NumericHessian, X, 1, n, maxIter, tol, fmin, hinv);
    break;
  case 2:
    BFGSMinimize(cost, NumericGradient, X, 1, n, maxIter, tol, fmin, hinv);
    break;
  case 3:
    AnnealingMinimize(cost, X, Xmin, Xmax, 1, n, maxIter, tol, fmin);
    break;
  default: {
    TMinimiserWatch watch;
    watch.Step = [this] {
      ++ProgressBar1Position;
      NotifyChanged();
    };
    // Polled after each simplex pass, so a stop still lets the current pass finish, with its
    // evaluations cut short by Quit.
    watch.StopRequested = [this] { return Quit; };
    SimplexMinimize(cost, X, 1, n, maxIter, tol, fmin, watch);
  }
  }
  // The minimisers' last evaluations are derivative probes, rejected trials or cut short by a
  // stop: the sheet gets the best point evaluated instead, so an optimization never leaves the
  // user a design worse than one it has already found.
  if (!BestValues.empty()) {
    // Must happen before reset runs, since that clears OptiVector. BestValues is shifted by one
    // against it.
    for (int k = 1; k <= n; ++k)
      VariablesSheet.SetRowExpression(grid[static_cast<std::size_t>(OptiVector[k])][0],
                                      FloatToStr(BestValues[static_cast<std::size_t>(k - 1)]));
    VariablesSheet.UpdateCLICK();
    LogAdd("Optimization: best cost " + CostText(BestCost) + " after " + std::to_string(Computations) +
           " computations");
  }
}

// The cost plot and the best values are kept, so they can still be looked at after the run; the
// next accepted click clears them.
void TOptimizerWindow::ResetAfterOptimization() {
  Optimizing = false;
  OptiVector.clear();
  GridVisible = GoalEditorVisible = true;
  FmVariables.VariableModified = false;
  WindowHeight = Height;
  BOptimizeCaption = "Run &Optimization";
  StatusText = "Optimization DONE";
  NotifyChanged();
}

void TOptimizerWindow::BRevertClick() {
  VariablesSheet.SetRows(FmVariables.ValueListEditor2);
  VariablesSheet.UpdateCLICK();
  FmVariables.VariableModified = false;
  NotifyChanged();
}

// Compares the stored table and the macro model flag before and after the edit, so an action that
// changes nothing does not mark the project as modified.
void TOptimizerWindow::EditStored(const std::function<void()>& edit) {
  const VariableTable before = CollectVariableTable();
  const bool macroModel = ProjectSolverData.CbOnMacroModel;
  edit();
  if (CollectVariableTable() != before || ProjectSolverData.CbOnMacroModel != macroModel)
    MarkProjectModified();
}

void TOptimizerWindow::BaddGoalClick() {
  EditStored([this] { AddGoal(); });
  NotifyChanged();
}

void TOptimizerWindow::AddGoal() {
  TGoalEditorFields g;
  g.CheckDB = FmOptimizer.CheckDB;
  g.PartQuantityGroup = FmOptimizer.PartQuantityGroup;
  g.ComboTypeMatrix = FmOptimizer.ComboTypeMatrix;
  // Translates a box position into the port number shown there. With nothing selected, or an empty
  // list, it falls back to port 1.
  const auto port = [this](int item) {
    return item >= 0 && item < static_cast<int>(PortItems.size())
               ? StrToInt(PortItems[static_cast<std::size_t>(item)])
               : 1;
  };
  g.ToPort = port(ComboPort1);
  g.FromPort = port(ComboPort2);
  g.RadioGoal = FmOptimizer.RadioGoal;
  g.EGoal = FmOptimizer.EGoal;
  g.Eweight = FmOptimizer.Eweight;
  g.ERange = FmOptimizer.ERange;
  g.CkDeEmb = FmOptimizer.CkDeEmb;
  g.CkDeembedToPort = FmOptimizer.CkDeembedToPort;
  FmOptimizer.ListGoals.push_back(WriteGoalLine(g));
}

void TOptimizerWindow::BDeleteClick() {
  EditStored([this] { EraseSelected(FmOptimizer.ListGoals, SelectedGoals); });
  // The indices refer to positions before the deletion and would now point at other goals.
  SelectedGoals.clear();
  BDeleteEnabled = false;
  NotifyChanged();
}

void TOptimizerWindow::ListGoalsClick(std::vector<int> selected) {
  SelectedGoals = std::move(selected);
  BDeleteEnabled = !SelectedGoals.empty();
  // The hint shows the first selected goal; its index is checked because the selection comes from
  // outside and the list may be shorter.
  if (BDeleteEnabled && SelectedGoals.front() < static_cast<int>(FmOptimizer.ListGoals.size())) {
    ListGoalsHint = FmOptimizer.ListGoals[static_cast<std::size_t>(SelectedGoals.front())];
    StatusText = ListGoalsHint;
  }
  NotifyChanged();
}

void TOptimizerWindow::GridVariablesSetEditText(int col, int row, const std::string& value) {
  auto& grid = FmOptimizer.GridVariables;
  // Row 0 is not a variable and cannot be edited.
  if (row <= 0 || row >= static_cast<int>(grid.size())) return;
  auto& cells = grid[static_cast<std::size_t>(row)];
  if (col >= 0 && col < TFmOptimizer::kGridColumns) cells[static_cast<std::size_t>(col)] = value;
  if (col != 4) return;
  const std::string name = cells[0];
  if (Upper(value) == "Y" && FmTuner.PanelIndexForVariable(name) < 0) {
    // The limits start on the impossible side, so an empty cell is caught by the comparisons
    // below: for v = 10 without bounds the panel runs from 5 to 15. A bound that does not enclose
    // v is replaced in the same way.
    double min = 1e100, max = -1e100;
    Bound(cells[2], min);
    Bound(cells[3], max);
    const double v = EvaluateExpression(VariablesSheet.ExpressionOf(name));
    if (v >= max) max = 1.5 * v;
    if (min >= v) min = 0.5 * v;
    // For the macro model's variable the model's range overrides whatever was worked out above.
    if (FmMacroModel.macromodelAvailable && name == FmMacroModel.ComboVar) {
      min = FmMacroModel.model.lowbound;
      max = FmMacroModel.model.upbound;
    }
    FmTuner.AddTrackPanel(max, min, v, name);
  } else if (Upper(value) == "N") {
    FmTuner.RemovePanelForVariable(name);
  }
  MarkProjectModified(StaleFileVersion);
}

void TOptimizerWindow::ERangeExit() {
  std::vector<double> f;
  // Prefixing the tag lets the field go through the same parser as the goal lines, so what passes
  // here also parses later.
  if (!ExtractFrequenciesInListOfFrequencies("$Range " + FmOptimizer.ERange, f)) {
    MessageDlg(
        "Invalid Frequency List; format: 1,2,3.... use comma to separate multiple entries (no comma for the "
        "last entry)",
        mtError, {mbOK}, 0);
    FmOptimizer.ERange = "1,2";
  }
  NotifyChanged();
}

void TOptimizerWindow::EMaxIterExit() {
  FmOptimizer.EMaxIter = std::abs(FmOptimizer.EMaxIter);
  NotifyChanged();
}

namespace {
// Changes the text only when it does not convert, so the user's own spelling of a valid number
// survives.
void CheckNumber(std::string& text, const char* message, const char* reset) {
  double v = 0;
  if (!TryStrToFloat(text, v)) {
    MessageDlg(message, mtError, {mbOK}, 0);
    text = reset;
  }
}
} // namespace

void TOptimizerWindow::ETolExit() {
  CheckNumber(FmOptimizer.ETol, "invalid format for Tolerance", "1e-2");
  NotifyChanged();
}

void TOptimizerWindow::EGoalExit() {
  CheckNumber(FmOptimizer.EGoal, "invalid format for Goal", "1.0");
  NotifyChanged();
}

void TOptimizerWindow::EweightExit() {
  CheckNumber(FmOptimizer.Eweight, "invalid format for Weight", "1.0");
  NotifyChanged();
}

} // namespace quelmar

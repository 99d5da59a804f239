#include "design/macro_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <numeric>

#include "charts/plot_data.h"
#include "design/cubic_spline.h"
#include "design/interpolated_data_set.h"
#include "design/optimizer_window.h"
#include "design/rational_fit.h"
#include "design/tuner_window.h"
#include "design/variables_sheet.h"
#include "layout/cells.h"
#include "layout/port.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/stored_results.h"
#include "numerics/real_eigen.h"
#include "platform/captioned_dialog.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/project_state.h"
#include "project/variable_models.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TFmMacroModel FmMacroModel;
TMacroModelServices MacroModelServices;

namespace {

using cd = std::complex<double>;

std::string BoundText(double v) {
  return FloatToStrF(v, FloatFormat::General, 8, 3);
}

// Points of the fitting grid the builder's fits are evaluated on (their values are not kept).
constexpr int FitGridPoints = 50;

// (Ae + j Ao) / (Be + j Bo) at X; a denominator of modulus exactly 0 counts as 1e-150.
cd Rational(double X, const TVector& a, const TVector& ai, const TVector& b, const TVector& bi) {
  const cd num(PolynomialValue(X, a), PolynomialValue(X, ai));
  cd den(PolynomialValue(X, b), PolynomialValue(X, bi));
  if (std::abs(den) == 0) den = {1e-150, 0};
  return num / den;
}

bool AllFinite(const TCoeffMatrix& m) {
  for (const auto& row : m)
    for (const TVector& cell : row)
      for (double v : cell)
        if (!std::isfinite(v)) return false;
  return true;
}

// A fit's coefficient matrix with every cell at length L: the cells a reciprocal fit did not
// compute hold zeros, so that every step and the file have the same shape.
TCoeffMatrix Padded(const TCoeffMatrix& m, int n, std::size_t L) {
  TCoeffMatrix out(static_cast<std::size_t>(n), std::vector<TVector>(static_cast<std::size_t>(n)));
  for (std::size_t i = 0; i < out.size(); ++i)
    for (std::size_t j = 0; j < out.size(); ++j) {
      TVector cell = i < m.size() && j < m[i].size() ? m[i][j] : TVector{};
      cell.resize(L, 0.0);
      out[i][j] = std::move(cell);
    }
  return out;
}

// A fit holds its numerator's constant term at 1, and at that scale the steps' coefficients are
// interpolated. Purely reactive data (the Y or Z of a lossless structure) through an even count
// of frequencies leaves that scale undefined: the real part of the fit, which holds the constant
// term, decouples from the imaginary part, the system is singular, and the solve returns its
// singular direction times the inverse of the data's round-off, with either sign. Each step
// still reproduces its data, but the interpolation between steps of unrelated scales mixes
// numerators and denominators at random weights. So where a step of an element's fit has a
// coefficient beyond 1 / sqrt(eps) of the fixed term, every step of that fit is scaled, numerator
// and denominator alike (its values stay), to unit length with the sign that keeps it on the side
// of the step before. Coefficients at either scale already are left as they are.
void GiveStepsOneScale(std::vector<TCoeffMatrix>& A, std::vector<TCoeffMatrix>& Ai,
                       std::vector<TCoeffMatrix>& B, std::vector<TCoeffMatrix>& Bi, std::size_t n) {
  const double limit = 1 / std::sqrt(std::numeric_limits<double>::epsilon());
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j < n; ++j) {
      const auto cells = [&](std::size_t k) {
        return std::array<TVector*, 4>{&A[k][i][j], &Ai[k][i][j], &B[k][i][j], &Bi[k][i][j]};
      };
      double largest = 0;
      for (std::size_t k = 0; k < A.size(); ++k)
        for (const TVector* c : cells(k))
          for (double v : *c)
            largest = std::max(largest, std::abs(v));
      if (!(largest > limit)) continue;
      for (std::size_t k = 0; k < A.size(); ++k) {
        double norm = 0, along = 0; // along: the dot product with the step before
        for (std::size_t q = 0; q < 4; ++q) {
          const TVector& c = *cells(k)[q];
          norm = std::inner_product(c.begin(), c.end(), c.begin(), norm);
          if (k > 0 && cells(k - 1)[q]->size() == c.size())
            along = std::inner_product(c.begin(), c.end(), cells(k - 1)[q]->begin(), along);
        }
        if (!(norm > 0)) continue;
        const double scale = (along < 0 ? -1 : 1) / std::sqrt(norm);
        for (TVector* c : cells(k))
          for (double& v : *c)
            v *= scale;
      }
    }
}

void GiveStepsOneScale(TMacroModelData& m) {
  const auto n = static_cast<std::size_t>(m.numporte);
  GiveStepsOneScale(m.AtM, m.AitM, m.BtM, m.BitM, n);
  GiveStepsOneScale(m.AtMz, m.AitMz, m.BtMz, m.BitMz, n);
}

// Roots (in X) of the real polynomial with the even coefficients of even and the odd ones of odd.
void AppendRoots(const TVector& even, const TVector& odd, std::vector<std::pair<double, double>>& roots) {
  const std::size_t L = std::max(even.size(), odd.size());
  TVector coef(L, 0.0);
  for (std::size_t p = 0; p < L; ++p) {
    const TVector& from = p % 2 == 0 ? even : odd;
    coef[p] = p < from.size() ? from[p] : 0.0;
  }
  while (!coef.empty() && coef.back() == 0.0)
    coef.pop_back();
  const int deg = static_cast<int>(coef.size()) - 1;
  if (deg < 1) return;
  TVector xr(static_cast<std::size_t>(deg + 1)), xi(static_cast<std::size_t>(deg + 1));
  if (PolynomialRoots(coef, deg, xr, xi) < 0) return; // roots incomplete: none counted
  for (int k = 1; k <= deg; ++k)
    roots.emplace_back(xr[static_cast<std::size_t>(k)], xi[static_cast<std::size_t>(k)]);
}

// Distance of the nearest root to X, measured as the model always has: sqrt(im^2 + (X + re)^2).
double NearestRoot(const std::vector<std::pair<double, double>>& roots, double X) {
  double best = 1e15;
  for (const auto& [re, im] : roots)
    best = std::min(best, std::sqrt(im * im + (X + re) * (X + re)));
  return best;
}

// Restores a sheet row's expression when the build is over, however it ends.
struct RestoreRow {
  std::string name, expression;
  ~RestoreRow() {
    if (name.empty()) return;
    try {
      VariablesSheet.SetRowExpression(name, expression);
      VariablesSheet.UpdateCLICK();
    } catch (const std::exception& e) {
      LogAdd(std::string("Macromodel: the variable could not be set back: ") + e.what());
    }
  }
};

} // namespace

void TMacroModelHost::AdaptiveSweep() {
  if (DesignServices.AdaptiveSweep) {
    DesignServices.AdaptiveSweep();
    return;
  }
  // While a model is built the run computes the frequencies of UserFrequencyList: the project's
  // own even sweep, as a run walks it (at least its first frequency).
  EditFrequencyPlan([](TFrequencyPlan& p) {
    p.UserFrequencyList = TSweepSequence::Even(p).Frequencies(std::max(p.NStep, 1));
  });
  Compute();
}

void TMacroModelHost::Compute() {
  TOptimizerHost().Compute();
}

int TMacroModelHost::PortCount() const {
  return static_cast<int>(ListaPorte.size());
}

bool TMacroModelHost::StoredResults(std::vector<double>& f, MatrixList& Y) {
  f.clear();
  Y.clear();
  // A model is built of this structure's results only.
  if (!SimulationResultsCurrent()) return false;
  TOptimizerHost store;
  const bool deembedded = deembAvailable();
  for (double fk : FrequencyList) {
    std::vector<cd> m;
    int n = 0;
    if (!store.GoalMatrix(fk, deembedded, m, n)) return false;
    OwnedComplexMatrix y(n, n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const cd v = m[static_cast<std::size_t>(i * n + j)];
        y.Get()[i][j] = {v.real(), v.imag()};
      }
    f.push_back(fk);
    Y.push_back(std::move(y));
  }
  return true;
}

void TFmMacroModel::RefillVariableItems() {
  ComboVarItems.clear();
  for (const std::string& row : FmVariables.ValueListEditor1)
    ComboVarItems.push_back(TFmVariables::RowName(row));
}

void TFmMacroModel::BRefreshClick() {
  RefillVariableItems();
  ComboVarIndex = ComboVarItems.empty() ? -1 : 0;
  ComboVar = ComboVarItems.empty() ? std::string() : ComboVarItems.front();
  ComboVarChange();
}

void TFmMacroModel::ComboVarChange() {
  double value = 0;
  try {
    value = EvaluateExpression(ComboVar);
  } catch (const std::exception&) {
    NotifyChanged();
    return;
  }
  if (ComboVarIndex >= 0) {
    const auto row = static_cast<std::size_t>(ComboVarIndex + 1);
    if (row < FmOptimizer.GridVariables.size()) {
      ELowerB = FmOptimizer.GridVariables[row][2];
      EUpperB = FmOptimizer.GridVariables[row][3];
    }
  }
  if (ELowerB.empty()) ELowerB = BoundText(0.5 * value);
  if (EUpperB.empty()) EUpperB = BoundText(1.5 * value);
  NotifyChanged();
}

void TFmMacroModel::BCreateMacroModelClick() {
  TMacroModelHost host;
  BCreateMacroModelClick(host);
}

namespace {

// The fitting grid over the span of the model's frequencies.
std::vector<double> InterpolationGridOf(const std::vector<double>& frequencies) {
  const double f0 = frequencies.empty() ? 0 : *std::min_element(frequencies.begin(), frequencies.end());
  const double f1 = frequencies.empty() ? 0 : *std::max_element(frequencies.begin(), frequencies.end());
  return InterpolationGrid(f0, f1, FitGridPoints);
}

// One step's rational fits, of Y and then of Z, over the step's results on the common fitting
// grid, stored as the step's coefficients at the lengths every step shares. False (the user told)
// when a fit failed; after a failed Y fit the Z fit of the step is not made.
bool FitStep(TRationalFit& fit, const std::vector<PComplexMatrix>& inputs, const std::vector<double>& f,
             const std::vector<double>& grid, const std::vector<PComplexMatrix>& gridViews, std::size_t step,
             std::size_t frequencyCount, TMacroModelData& m) {
  const auto n = static_cast<std::size_t>(m.numporte);
  for (bool fromZ : {false, true}) {
    fit.AM = fit.BM = fit.AIM = fit.BIM = TCoeffMatrix(n, std::vector<TVector>(n));
    int r = inputs.empty() ? FitNoData
                           : fit.CreateInterpolatedDataSET(inputs, f, m.numporte, !ActiveBrickPresent, grid,
                                                           false, fromZ, gridViews);
    if (r == FitOk && !(AllFinite(fit.AM) && AllFinite(fit.BM) && AllFinite(fit.AIM) && AllFinite(fit.BIM)))
      r = FitSolveFailed;
    if (r != FitOk) {
      MessageDlg(r == FitNoData ? "Not enough data to interpolate (min 2 freq points)"
                                : "Unable to evaluate interpolation for some elements of the Y matrix",
                 mtInformation, {mbOK}, 0);
      MessageDlg("Macromodel not created", mtInformation, {mbOK}, 0);
      return false;
    }
    m.Fo = fit.Fo;
    auto& A = fromZ ? m.AtMz : m.AtM;
    auto& Ai = fromZ ? m.AitMz : m.AitM;
    auto& B = fromZ ? m.BtMz : m.BtM;
    auto& Bi = fromZ ? m.BitMz : m.BitM;
    A[step] = Padded(fit.AM, m.numporte, frequencyCount);
    Ai[step] = Padded(fit.AIM, m.numporte, frequencyCount);
    B[step] = Padded(fit.BM, m.numporte, frequencyCount + 1);
    Bi[step] = Padded(fit.BIM, m.numporte, frequencyCount + 1);
  }
  return true;
}

} // namespace

bool TFmMacroModel::AcceptBuildRequest(int& steps, double& lower, double& upper) {
  if (macromodelAvailable &&
      MessageDlg("A Macro model is already available and will be discarded: do you want to continue anyway? ",
                 mtInformation, mbYesNo, 1001) != mrYes)
    return false;
  if (!VariablesSheet.IncludesVariables(ComboVar)) {
    MessageDlg("Variable " + ComboVar + " not found. Please select an existing variable", mtInformation,
               {mbOK}, 1001);
    return false;
  }
  // With another step count, or bounds that do not rise, the interpolation over the variable
  // would be undefined.
  std::int32_t count = 0;
  if (!TryStrToInt(ComboStep, count) || count < MacroModelMinSteps || count > MacroModelMaxSteps) {
    MessageDlg("The number of simulations must be a whole number from 3 to 15", mtInformation, {mbOK}, 1001);
    return false;
  }
  steps = count;
  if (!TryStrToFloat(ELowerB, lower) || !TryStrToFloat(EUpperB, upper) || !std::isfinite(lower) ||
      !std::isfinite(upper) || !(upper > lower)) {
    MessageDlg("The bounds must be numbers with the upper bound above the lower bound", mtInformation, {mbOK},
               1001);
    return false;
  }
  return true;
}

bool TFmMacroModel::SimulateAndFitSteps(TMacroModelHost& host, TMacroModelData& m,
                                        const std::vector<double>& frequencies) {
  const std::vector<double> grid = InterpolationGridOf(frequencies);
  std::vector<OwnedComplexMatrix> gridOut;
  std::vector<PComplexMatrix> gridViews;
  for (int k = 0; k < FitGridPoints; ++k) {
    gridOut.emplace_back(m.numporte, m.numporte);
    gridViews.push_back(gridOut.back().Get());
  }
  TRationalFit fit;
  fit.storeCoeff = true;
  bool allFitted = true;
  for (int k = 0; k < m.numsteps; ++k) {
    ++ProgressPosition;
    NotifyChanged();
    VariablesSheet.SetRowExpression(ComboVar, FloatToStr(m.lowbound + k * m.deltaVar()));
    VariablesSheet.UpdateCLICK();
    host.Compute();
    if (AbortRequested) return false;
    std::vector<double> f;
    MatrixList Yk;
    std::vector<PComplexMatrix> inputs;
    // Every step must give the sweep's frequencies, or its coefficients would not line up.
    if (host.StoredResults(f, Yk) && f == frequencies) {
      for (const auto& y : Yk)
        inputs.push_back(y.Get());
    } else if (!frequencies.empty()) {
      MessageDlg("The computation at " + ComboVar + " = " + FloatToStr(m.lowbound + k * m.deltaVar()) +
                     " did not give the frequencies of the model",
                 mtInformation, {mbOK}, 0);
      MessageDlg("Macromodel not created", mtInformation, {mbOK}, 0);
      allFitted = false;
      continue;
    }
    if (!FitStep(fit, inputs, f, grid, gridViews, static_cast<std::size_t>(k), frequencies.size(), m))
      return false;
  }
  return allFitted;
}

void TFmMacroModel::BCreateMacroModelClick(TMacroModelHost& host) {
  int steps = 0;
  double lower = 0, upper = 0;
  if (!AcceptBuildRequest(steps, lower, upper)) return;

  ProgressVisible = true;
  BuildingMacroModel = true;
  struct EndOfBuild {
    TFmMacroModel& w;
    ~EndOfBuild() {
      BuildingMacroModel = false;
      w.ProgressVisible = false;
      w.ShowModelBoxes();
    }
  } end{*this};
  macromodelAvailable = false;
  macromodelEvaluated = false;
  model = TMacroModelData{};
  FreeChartLists();

  TMacroModelData m;
  m.varIndex = ComboVarIndex;
  m.numsteps = steps;
  m.lowbound = lower;
  m.upbound = upper;
  m.points = EnumInterpPInSF;
  m.linear = cbLinear;
  TryStrToFloat(Ethereshold, m.errorThereshold);
  m.numporte = host.PortCount();
  m.SizeSteps();
  ProgressMax = steps;
  ProgressPosition = 0;
  NotifyChanged();

  // The user's own expression comes back when the build is over.
  RestoreRow restore{ComboVar, VariablesSheet.ExpressionOf(ComboVar)};
  // The sweep at the upper bound fixes the model's frequencies.
  VariablesSheet.SetRowExpression(ComboVar, FloatToStr(upper));
  VariablesSheet.UpdateCLICK();
  host.AdaptiveSweep();
  std::vector<double> frequencies;
  MatrixList Y;
  host.StoredResults(frequencies, Y);
  EditFrequencyPlan([&](TFrequencyPlan& p) { p.UserFrequencyList = frequencies; });
  if (SimulateAndFitSteps(host, m, frequencies)) {
    GiveStepsOneScale(m);
    model = std::move(m);
    macromodelAvailable = true;
  }
}

bool TFmMacroModel::EvaluateMacroModel(double parameter) {
  if (!macromodelAvailable) return false;
  const TMacroModelData& m = model;
  const auto steps = static_cast<std::size_t>(m.numsteps);
  const auto n = static_cast<std::size_t>(m.numporte);
  TVector xs(steps), ys(steps), xt{parameter}, yt(1), a, b, c, d;
  for (std::size_t k = 0; k < steps; ++k)
    xs[k] = m.lowbound + static_cast<double>(k) * m.deltaVar();
  bool ok = true;
  // The value of a per-step array at [i][j][p] interpolated over the steps.
  const auto interpolate = [&](const std::vector<TCoeffMatrix>& arr, std::size_t i, std::size_t j,
                               std::size_t p) {
    for (std::size_t k = 0; k < steps; ++k)
      ys[k] = p < arr[k][i][j].size() ? arr[k][i][j][p] : 0.0;
    std::uint8_t error = 0;
    CubicSplineInterpolate(m.numsteps, xs, ys, 1, cbLinear, xt, a, b, c, d, yt, error);
    if (error != SplineOk) ok = false;
    return yt[0];
  };
  const auto size = [n](TCoeffMatrix& t) { t.assign(n, std::vector<TVector>(n)); };
  for (TCoeffMatrix* t : {&iAM, &iAiM, &iBM, &iBiM, &iAMz, &iAiMz, &iBMz, &iBiMz})
    size(*t);
  for (std::size_t i = 0; i < n && ok; ++i)
    for (std::size_t j = 0; j < n && ok; ++j) {
      const std::size_t La = m.AtM[0][i][j].size(), Lb = m.BtM[0][i][j].size();
      for (TCoeffMatrix* t : {&iAM, &iAiM, &iAMz, &iAiMz})
        (*t)[i][j].assign(La, 0.0);
      for (TCoeffMatrix* t : {&iBM, &iBiM, &iBMz, &iBiMz})
        (*t)[i][j].assign(Lb, 0.0);
      // Numerator even powers from AtM, odd from AitM; denominator even from BtM, odd from BitM.
      const auto fill = [&](TCoeffMatrix& even, TCoeffMatrix& odd, const std::vector<TCoeffMatrix>& fromEven,
                            const std::vector<TCoeffMatrix>& fromOdd, std::size_t L) {
        for (std::size_t p = 0; p < L; ++p)
          if (p % 2 == 0)
            even[i][j][p] = interpolate(fromEven, i, j, p);
          else
            odd[i][j][p] = interpolate(fromOdd, i, j, p);
      };
      fill(iAM, iAiM, m.AtM, m.AitM, La);
      fill(iAMz, iAiMz, m.AtMz, m.AitMz, La);
      fill(iBM, iBiM, m.BtM, m.BitM, Lb);
      fill(iBMz, iBiMz, m.BtMz, m.BitMz, Lb);
    }
  macromodelEvaluated = ok;
  if (!ok) return false;
  // The denominators' roots belong to these coefficients, whoever evaluates the model next.
  PoleYList.clear();
  PoleZList.clear();
  const bool reciprocal = !ActiveBrickPresent;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = reciprocal ? i : 0; k < n; ++k) {
      AppendRoots(iBM[i][k], iBiM[i][k], PoleYList);
      AppendRoots(iBMz[i][k], iBiMz[i][k], PoleZList);
    }
  return true;
}

OwnedComplexMatrix TFmMacroModel::GetMacroModeledY(double freq, bool& success) {
  success = false;
  if (!macromodelAvailable || !macromodelEvaluated) return {};
  const int n = model.numporte;
  const auto un = static_cast<std::size_t>(n);
  const double X = freq / model.Fo;
  PossiblyCorruptedResult = false;
  const bool reciprocal = !ActiveBrickPresent;
  OwnedComplexMatrix Y(n, n), Z(n, n), Yz(n, n);
  for (std::size_t i = 0; i < un; ++i)
    for (std::size_t k = reciprocal ? i : 0; k < un; ++k) {
      const cd y = Rational(X, iAM[i][k], iAiM[i][k], iBM[i][k], iBiM[i][k]);
      const cd z = Rational(X, iAMz[i][k], iAiMz[i][k], iBMz[i][k], iBiMz[i][k]);
      Y.Get()[i][k] = {y.real(), y.imag()};
      Z.Get()[i][k] = {z.real(), z.imag()};
      if (reciprocal) {
        Y.Get()[k][i] = Y.Get()[i][k];
        Z.Get()[k][i] = Z.Get()[i][k];
      }
    }
  std::uint8_t err = 0;
  ComplexMatrixInverse(n, Z.Get(), Yz.Get(), err);
  // A Z that cannot be inverted gives no Z-based result: the Y-based one stands alone.
  const bool zUsable = err == 0;
  if (zUsable)
    for (std::size_t i = 0; i < un && !PossiblyCorruptedResult; ++i)
      for (std::size_t k = reciprocal ? i : 0; k < un; ++k) {
        const double y = std::hypot(Y.Get()[i][k].Re, Y.Get()[i][k].Im);
        const double yz = std::hypot(Yz.Get()[i][k].Re, Yz.Get()[i][k].Im);
        if (std::abs((y - yz) / std::max(y, 1e-30)) > model.errorThereshold) {
          PossiblyCorruptedResult = true;
          break;
        }
      }
  bool takeZ = CbZ || (PossiblyCorruptedResult && CbCorrectbyZ &&
                       NearestRoot(PoleYList, X) < NearestRoot(PoleZList, X));
  if (takeZ && !zUsable) return {};
  success = true;
  return takeZ ? std::move(Yz) : std::move(Y);
}

double TFmMacroModel::CurrentParameter() const {
  return EvaluateExpression(ComboVar);
}

void TFmMacroModel::FreeChartLists() {
  MacroModelMatrixList.clear();
  MacromodelfrequencyList.clear();
  PoleYList.clear();
  PoleZList.clear();
  pnumporte = 0;
}

void TFmMacroModel::FillMacroModelMatrixList() {
  FreeChartLists();
  try {
    if (!EvaluateMacroModel(CurrentParameter())) return;
  } catch (const std::exception&) {
    return;
  }
  pnumporte = model.numporte;
  const int points = std::max(EnumInterpPInSF, 2);
  const double step = std::abs(FMaxGHz - FMinGHz) / (points - 1);
  for (int k = 0; k < points; ++k) {
    const double f = FMinGHz + k * step;
    bool success = false;
    OwnedComplexMatrix y = GetMacroModeledY(f, success);
    if (!success) continue;
    MacromodelfrequencyList.push_back(f);
    MacroModelMatrixList.push_back(std::move(y));
  }
}

void TFmMacroModel::ShowModelBoxes() {
  FmTuner.CbMacroModelVisible = macromodelAvailable;
  OptimizerWindow.CbOnMacroModelEnabled = macromodelAvailable;
  if (!macromodelAvailable) OptimizerWindow.CbOnMacroModel = ProjectSolverData.CbOnMacroModel = false;
  ProjectSolverData.macromodelAvailable = macromodelAvailable;
  ProjectSolverData.macroModelFIleName = macroModelFIleName;
  if (MacroModelServices.AvailabilityChanged) MacroModelServices.AvailabilityChanged();
  if (FmTuner.Changed) FmTuner.Changed();
  OptimizerWindow.NotifyChanged();
  NotifyChanged();
}

void TFmMacroModel::ResetMacroModel() {
  model = TMacroModelData{};
  macromodelAvailable = false;
  macromodelEvaluated = false;
  macroModelFIleName.clear();
  FreeChartLists();
  for (TCoeffMatrix* t : {&iAM, &iAiM, &iBM, &iBiM, &iAMz, &iAiMz, &iBMz, &iBiMz})
    t->clear();
  ShowModelBoxes();
  BRefreshClick();
}

void TFmMacroModel::SaveMacroModelToFile(const std::string& filename) {
  WriteMacroModelFile(filename, model);
  macroModelFIleName = filename;
  ProjectSolverData.macroModelFIleName = filename;
}

void TFmMacroModel::GetMacroModelFromFile(const std::string& filename) {
  bool loaded = false;
  try {
    TMacroModelData m = ReadMacroModelFile(filename, static_cast<int>(ListaPorte.size()));
    GiveStepsOneScale(m); // older files may hold steps at unrelated scales
    model = std::move(m);
    macroModelFIleName = filename;
    macromodelAvailable = true;
    macromodelEvaluated = false;
    loaded = true;
    ComboStep = std::to_string(model.numsteps);
    EUpperB = BoundText(model.upbound);
    ELowerB = BoundText(model.lowbound);
    EnumInterpPInSF = model.points;
    cbLinear = model.linear;
    Ethereshold = FloatToStr(model.errorThereshold);
    // The model names its variable by position in the sheet of the project it belongs to.
    RefillVariableItems();
    if (model.varIndex >= 0 && model.varIndex < static_cast<int>(ComboVarItems.size())) {
      ComboVarIndex = model.varIndex;
      ComboVar = ComboVarItems[static_cast<std::size_t>(ComboVarIndex)];
    }
  } catch (const Macro_read_exception& e) {
    MessageDlgCaptioned("Macromodel Read Error", e.what(), mtWarning, {mbOK}, 1001);
  } catch (const std::exception& e) {
    MessageDlg(std::string("Macromodel file reader: ") + e.what(), mtWarning, {mbOK}, 0);
  }
  ShowModelBoxes();
  if (loaded) MessageDlg(MacroModelLoadedText, mtInformation, {mbOK}, 0);
}

void TFmMacroModel::EtheresholdExit() {
  try {
    model.errorThereshold = EvaluateExpression(Ethereshold);
  } catch (const std::exception& e) {
    MessageDlg(e.what(), mtError, {mbOK}, 0);
  }
  FmDataBrowser.PlotData(true);
}

void TFmMacroModel::cbLinearClick() {
  FmDataBrowser.PlotData(true);
}

bool SaveMacroModelBeside(const std::string& mmdName) {
  try {
    FmMacroModel.SaveMacroModelToFile(mmdName);
    return true;
  } catch (const std::exception& e) {
    LogAdd(std::string("Error: the macro model could not be saved: ") + e.what());
    return false;
  }
}

void InstallMacroModelServices() {
  ChartsMacroModel = [] {
    MacroModelSource s;
    s.Available = FmMacroModel.macromodelAvailable;
    s.Fill = [] { FmMacroModel.FillMacroModelMatrixList(); };
    s.Matrices = &FmMacroModel.MacroModelMatrixList;
    s.Frequencies = &FmMacroModel.MacromodelfrequencyList;
    s.Ports = FmMacroModel.model.numporte;
    return s;
  };
}

} // namespace quelmar

#include "solver/solver_unit.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "layout/layout_services.h"
#include "layout/run_inputs.h"
#include "layout/state.h"
#include "solver/asymptotic_matrices.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

SolverUnitHooks SolverHooks;

namespace {

const char* const FrequencyRemark =
    "Remark: your structure involves frequency dependent substrate parameters;\r in this case the "
    "asymptotic estimator may work fine only over narrow band\r Hint: perform a convergence test over "
    "the number of modes involved in the asymptotic estimation; Using asymptotic estimation from the "
    "upper frequency of analysis usually provides enhanced accuracy";

const char* const LossyRemark =
    "Remark: your structure involves quite lossy substrate;\r in this case the asymptotic estimator "
    "may work fine only over narrow band\r Hint: perform a convergence test over the number of modes "
    "involved in the asymptotic estimation Using asymptotic estimation from the upper frequency of "
    "analysis usually provides enhanced accuracy";

// Any "F" counts, also inside a function or variable name; and a text that reads a variable the run
// sets at every frequency (a linked material's, "EZnO*1.1"), which need not hold an F at all.
bool FollowsFrequency(const std::string& text, const std::set<std::string>& perFrequency) {
  if (std::any_of(text.begin(), text.end(), [](char c) { return c == 'f' || c == 'F'; })) return true;
  if (text.empty()) return false;
  try {
    for (const std::string& name : ExprParser.VariablesRead(text))
      if (perFrequency.count(name) != 0) return true;
  } catch (const std::exception&) {
    // A text that does not compile is the run's to refuse.
  }
  return false;
}

} // namespace

void ClearAsymptoticInfo(TTailCache& cache) {
  if (!DropTailInformation(cache)) return;
  MarkProjectModified();
  if (SolverHooks.ShowAsymptoticState)
    SolverHooks.ShowAsymptoticState(AsymIndicatorState::NotAvailable, AsymptoticInfoNotAvailableHint);
}

void ClearAsymptoticInfo() {
  ClearAsymptoticInfo(ProjectTailCache);
}

void StartEmptyTailCache() {
  for (auto& matrix : ProjectTailCache.AsymMatrices)
    matrix.Release();
  ProjectTailCache.AsymptoticAvailable = false;
  ProjectTailCache.FAsymp = 0;
}

std::string CheckSubstrateRemarks() {
  std::string result;
  ExprParser.SetVar("f", FMaxGHz * 1e9); // [Hz]
  if (!AsymptoticOn) return result;
  const int layers = std::min(NSubs, MaxLayers);
  const std::set<std::string> perFrequency = VariablesSetPerFrequency();
  const auto follows = [&perFrequency](const std::string& text) {
    return FollowsFrequency(text, perFrequency);
  };
  for (int i = 1; i <= layers; ++i) {
    if (follows(EpsExpr[i]) || follows(MuExpr[i]) || follows(SigmaExpr[i]) || follows(TandExpr[i]))
      result = FrequencyRemark;
    // Expressions count only on inner layers (from 0.01 on); numbers on every layer (above 0.01).
    const bool lossyExpression =
        i > 1 && i < NSubs && !SigmaExpr[i].empty() && EvaluateExpression(SigmaExpr[i]) >= 0.01;
    if (lossyExpression || SigmaLayer[i] > 0.01) result = LossyRemark;
  }
  return result;
}

void TSolverLayoutServices::ClearAsymptoticInfo() {
  quelmar::ClearAsymptoticInfo();
}
double TSolverLayoutServices::EvaluateAtFrequency(const std::string& text, double fHz) {
  ExprParser.SetVar("f", fHz);
  return EvaluateExpression(text);
}
double TSolverLayoutServices::Evaluate(const std::string& text) {
  return EvaluateExpression(text);
}

void InitSolverUnit() {
  ExprParser.ClearVariables();
  static TSolverLayoutServices solverServices;
  // Services a program installed (the composition's, over the solver's) stay when the unit
  // starts again.
  if (TLayoutServices* installed = InstallProgramLayoutServices(&solverServices))
    InstallProgramLayoutServices(installed);
}

} // namespace quelmar

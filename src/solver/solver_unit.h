// The solver unit's small services and life cycle: dropping the asymptotic information on every
// edit and the remark on substrates that defeat the asymptotic estimator. Evaluation errors of
// layer expressions propagate as EExpressionError with the parser's own message.
#pragma once

#include <functional>
#include <string>

#include "layout/layout_services.h"
#include "solver/asymptotic_matrices.h"
#include "solver/run_reports.h" // AsymIndicatorState

namespace quelmar {

// Drops the asymptotic information of the cache (its matrices are released whatever its flag
// says; the rest happens only when information was available): the project becomes modified and
// the substrate window's indicator turns red.
void ClearAsymptoticInfo(TTailCache& cache);
// The same of the project's (ProjectTailCache): what every edit calls.
void ClearAsymptoticInfo();
// The project's cache as a new project starts: no matrices, no tail, at no frequency. Unlike
// ClearAsymptoticInfo it marks nothing changed and shows nothing: nothing was there before.
void StartEmptyTailCache();

// The remark on substrates with frequency-dependent or quite lossy layers while the asymptotic
// estimator is on; empty when there is nothing to remark. Always sets "f" to FMaxGHz in Hz.
std::string CheckSubstrateRemarks();

// Hook through which the substrate window shows the state of the asymptotic information when an
// edit drops it or a project's file brings it (a run shows it through its presentation); the
// program installs it at start-up, tests record it. An empty hook does nothing.
struct SolverUnitHooks {
  // Brush colour (red, yellow, green), discard button enabled for Available, and the hint.
  std::function<void(AsymIndicatorState, const std::string& hint)> ShowAsymptoticState;
};
extern SolverUnitHooks SolverHooks;

// The solver's part of the layout services: expressions are evaluated by the shared parser and
// asymptotic information is cleared here.
class TSolverLayoutServices : public TLayoutServices {
public:
  void ClearAsymptoticInfo() override;
  double EvaluateAtFrequency(const std::string& text, double fHz) override;
  double Evaluate(const std::string& text) override;
};

// Program start, before any window: the shared parser starts with no variables at all, and a
// program without layout services of its own gets the solver's.
void InitSolverUnit();

} // namespace quelmar

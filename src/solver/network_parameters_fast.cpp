#include "solver/network_parameters_fast.h"

#include "solver/excitations.h"
#include "solver/network_parameters_fast_system.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

bool UseFastSolve = true;
bool UseRealReactiveSolve = true;
bool UseMixedPrecisionSolve = true;
int MixedPrecisionFromOrder = 600;

TSolveOutcome ComputeNetworkParametersFast(const TFrequencyState& fs, PComplexMatrix Z, int n,
                                           const TUnknownNumbering& numbering, const TStructureCells& cells,
                                           PComplexMatrix Y, bool saveCurrents, const TPortList& ports,
                                           int frequencyIndex) {
  SolvingSystem = true;
  const int portCount = static_cast<int>(ports.size());
  if (!AllFinite(Z, n, n)) {
    SolvingSystem = false;
    return TSolveOutcome::NotFinite;
  }
  TFastSystem system(UseGaussSolver(fs, cells));
  // Without ports the reference eliminates nothing with Gauss (Cholesky still factors).
  if (system.Gauss() && portCount == 0) {
    SolvingSystem = false;
    return TSolveOutcome::Solved;
  }
  const std::uint8_t status = system.Factor(Z, n);
  if (status != 0) {
    if (system.Gauss())
      LogSolveFailure(status, portCount, false, fs.freqGHz);
    else
      LogSolveFailure(status, 1, true, fs.freqGHz);
    // A failed Cholesky leaves the run's solving state to the driver, as the reference does.
    if (system.Gauss()) SolvingSystem = false;
    return TSolveOutcome::SolveFailed;
  }

  // Every port's excitation is one row; the solutions overwrite them.
  OwnedComplexMatrix X(portCount, n);
  for (int i = 0; i < portCount; ++i)
    PortExcitation(i, X.Get()[i], n, numbering, ports, cells, fs);
  const std::uint8_t solved = system.Solve(portCount, X.Get(), X.Get());
  if (solved != 0 && system.LateFactorFailure()) {
    // The double factorisation that a refinement gave way to failed: reported as above.
    LogSolveFailure(solved, 1, true, fs.freqGHz);
    return TSolveOutcome::SolveFailed;
  }
  SolvingSystem = false;
  if (solved != 0) {
    LogSolveFailure(solved, portCount, false, fs.freqGHz);
    return TSolveOutcome::SolveFailed;
  }
  AssemblePortAdmittances(X.Get(), n, numbering, cells, fs, ports, Y);

  if (!AllFinite(X.Get(), portCount, n) || !AllFinite(Y, portCount, portCount))
    return TSolveOutcome::NotFinite;
  if (YBeyondPhysicalScale(Y, portCount, fs.freqGHz)) return TSolveOutcome::SolveFailed;
  if (saveCurrents && SolveServices().InsertCurrentVector) {
    for (int i = 0; i < portCount; ++i)
      SolveServices().InsertCurrentVector(fs.freqGHz, frequencyIndex, X.Get()[i], i, n);
  }
  return TSolveOutcome::Solved;
}

} // namespace quelmar

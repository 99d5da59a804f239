// The de-embedding standard's solves on the fast path: one factorisation, then the P wall-port
// excitations (for Ystd), the excitation of all wall ports (x0) and the m pair excitations
// (xs[p]) solved together as the rows of one matrix.
#include <cstddef>
#include <string>

#include "layout/layout_services.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver/excitations.h"
#include "solver/network_parameters_fast.h"
#include "solver/network_parameters_fast_system.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// SolvingSystem is set while the standard is solved and cleared on every way out.
struct SolvingScope {
  SolvingScope() { SolvingSystem = true; }
  ~SolvingScope() { SolvingSystem = false; }
};

} // namespace

TDeembedOutcome DeembedFilledStandardFast(const TFrequencyState& fs, PComplexMatrix Z, PComplexMatrix Yd,
                                          int n, const TUnknownNumbering& numbering,
                                          const TStructureCells& cells, const TPortList& wallPorts,
                                          const TPortList& planePorts) {
  const int P = static_cast<int>(wallPorts.size());
  const int K = P / 2;
  const int m = K - 1;
  ZeroComplexMatrix(Yd, P, P);
  if (K < 1) return TDeembedOutcome::SolveFailed;

  SolvingScope solving;
  if (!AllFinite(Z, n, n)) return TDeembedOutcome::NotFinite;
  TFastSystem system(UseGaussSolver(fs, cells));
  const std::uint8_t status = system.Factor(Z, n); // the standard's matrix is consumed
  if (status != 0) {
    // As the reference's network-parameter solve of the standard reports it.
    if (system.Gauss())
      LogSolveFailure(status, P, false, fs.freqGHz);
    else
      LogSolveFailure(status, 1, true, fs.freqGHz);
    return TDeembedOutcome::SolveFailed;
  }

  // Rows 0 .. P - 1: each wall port alone; row P: all wall ports (x0); row P + p: all wall ports
  // with line p driven twice (xs[p]).
  const int rows = P + 1 + m;
  OwnedComplexMatrix X(rows, n);
  for (int i = 0; i < P; ++i)
    PortExcitation(i, X.Get()[i], n, numbering, wallPorts, cells, fs);
  StandardExcitation(X.Get()[P], n, numbering, wallPorts, cells, fs);
  for (int p = 1; p <= m; ++p)
    StandardPairExcitation(X.Get()[P + p], n, numbering, wallPorts, cells, fs, 2 * p);
  const std::uint8_t solved = system.Solve(rows, X.Get(), X.Get());
  if (solved != 0) {
    // The double factorisation that a refinement gave way to reports as the one above.
    LogSolveFailure(solved, system.LateFactorFailure() ? 1 : P, system.LateFactorFailure(), fs.freqGHz);
    return TDeembedOutcome::SolveFailed;
  }

  OwnedComplexMatrix Ystd(P, P);
  AssemblePortAdmittances(X.Get(), n, numbering, cells, fs, wallPorts, Ystd.Get());
  if (!AllFinite(X.Get(), rows, n) || !AllFinite(Ystd.Get(), P, P)) return TDeembedOutcome::NotFinite;

  const std::span<const PComplexArray> solutions(X.Get() + P, static_cast<std::size_t>(K));
  return FinishDeembedMatrix(Yd, Ystd.Get(), solutions, n, numbering, cells, planePorts, fs);
}

} // namespace quelmar

#include "solver/network_parameters_fast_system.h"

#include <cstddef>
#include <string>

#include "layout/layout_services.h"
#include "numerics/cholesky_blocked.h"
#include "numerics/gauss_blocked.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver/excitations.h"
#include "solver/network_parameters.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

std::uint8_t TFastSystem::Factor(PComplexMatrix Z, int n, bool keepZ) {
  n_ = n;
  factor_ = Z;
  std::uint8_t status = 0;
  if (!gauss_) {
    CholeskyFactorizeBlocked(n, Z, status);
    return status;
  }
  if (keepZ && n > 0) {
    // The reference elimination also works on a copy: the memory peak is the same.
    work_.Allocate(n, n);
    CopyComplexMatrix(Z, work_.Get(), n);
    factor_ = work_.Get();
  }
  GaussFactorizeBlocked(n, factor_, pivots_, status);
  return status;
}

std::uint8_t TFastSystem::Solve(int nrhs, PComplexMatrix B, PComplexMatrix X) const {
  std::uint8_t status = 0;
  if (gauss_)
    GaussSolveMany(n_, factor_, pivots_, nrhs, B, X, status);
  else
    CholeskySolveMany(n_, factor_, nrhs, B, X, status);
  return status;
}

void AssemblePortAdmittances(PComplexMatrix X, int n, const TUnknownNumbering& numbering,
                             const TStructureCells& cells, const TFrequencyState& fs, const TPortList& ports,
                             PComplexMatrix Y) {
  const int portCount = static_cast<int>(ports.size());
  for (int i = 0; i < portCount; ++i) {
    const TEdgePort& from = *ports[static_cast<std::size_t>(i)];
    for (int j = 0; j < portCount; ++j) {
      const TEdgePort& to = *ports[static_cast<std::size_t>(j)];
      Complesso c;
      PortCurrent(j, X[i], c, n, numbering, ports, to.kind != TKindPort::kInternal, cells, fs);
      // A port's current counts positive in its own orientation.
      if (to.Orientation != from.Orientation) c = Complesso{-c.Re, -c.Im};
      Y[j][i] = c;
    }
  }
}

void LogSolveFailure(std::uint8_t status, int lines, bool choleskyHint, double fGHz) {
  const std::string text = status < MatrixErrorTexts.size() ? MatrixErrorTexts[status] : std::string();
  const std::string line = "Error while computing network parameters @" + FloatToStr(fGHz) + " GHz: " + text;
  for (int i = 0; i < lines; ++i) {
    if (NetworkServices.Beep) NetworkServices.Beep();
    LogAdd(line);
  }
  if (choleskyHint)
    LogAdd("Unable to complete the system solution: unable to perform the Cholesky decomposition. "
           "Try by setting Gauss Solver as system solver");
}

} // namespace quelmar

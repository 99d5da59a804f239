#include "solver/network_parameters_fast_system.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string>

#include "layout/layout_services.h"
#include "numerics/blas_threads.h"
#include "numerics/cholesky_blocked.h"
#include "numerics/gauss_blocked.h"
#include "numerics/ldlt_blocked.h"
#include "numerics/matrix_layout.h"
#include "numerics/task_pool.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver/excitations.h"
#include "solver/network_parameters.h"
#include "solver/network_parameters_fast.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Whether every real part of Z (its lower triangle with lowerOnly) is exactly zero. Exactly: a
// lossless stack's fill writes reactive blocks into the imaginary parts alone, and anything
// that adds a real part (a metal's or a brick's loss, a resistive load, a radiating wall, or
// the rounding of a complex product) must keep the complex factorisation, whose backward error
// stands for that part.
bool RealPartsZero(const StridedBlock& z, int n, bool lowerOnly) {
  std::atomic<bool> zero{true};
  const auto check = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last && zero.load(std::memory_order_relaxed); ++i) {
      const Complesso* row = z.base + i * static_cast<std::size_t>(z.ld);
      const std::size_t end = lowerOnly ? i + 1 : static_cast<std::size_t>(n);
      for (std::size_t j = 0; j < end; ++j)
        if (row[j].Re != 0.0) {
          zero = false;
          return;
        }
    }
  };
  const std::size_t rows = static_cast<std::size_t>(n), rowBytes = rows * sizeof(Complesso);
  ForEachPiece(rows, std::max<std::size_t>(1, (std::size_t{1} << 20) / rowBytes),
               BulkPassThreads(rows * rowBytes), check);
  return zero;
}

// Packs the imaginary parts of Z (its lower triangle with lowerOnly; rows of n entries, one after
// the other) row by row into the first n x n doubles of its block, then copies them into the
// next n x n, which the packing freed. Every entry is written at or before the place it is read
// from, and no later entry is read from a place already written, so a forward pass needs no
// copy. Returns the packed matrix; the copy follows it.
double* PackImaginaryParts(Complesso* z, int n, bool lowerOnly) {
  double* out = reinterpret_cast<double*>(z);
  const std::size_t un = static_cast<std::size_t>(n);
  for (std::size_t i = 0; i < un; ++i) {
    const Complesso* row = z + i * un;
    double* to = out + i * un;
    const std::size_t end = lowerOnly ? i + 1 : un;
    for (std::size_t j = 0; j < end; ++j)
      to[j] = row[j].Im;
  }
  double* kept = out + un * un;
  for (std::size_t i = 0; i < un; ++i)
    std::copy(out + i * un, out + i * un + (lowerOnly ? i + 1 : un), kept + i * un);
  return out;
}

// Puts Z back as it was from the copy PackImaginaryParts kept: a forward pass again, since each
// entry's place ends at or before where its copy starts and the copies still unread lie after it.
void RestoreFromKeptCopy(Complesso* z, int n, bool lowerOnly) {
  const std::size_t un = static_cast<std::size_t>(n);
  const double* kept = reinterpret_cast<const double*>(z) + un * un;
  for (std::size_t i = 0; i < un; ++i) {
    const std::size_t end = lowerOnly ? i + 1 : un;
    for (std::size_t j = 0; j < end; ++j) {
      const double im = kept[i * un + j];
      z[i * un + j] = Complesso{0.0, im};
    }
  }
}

} // namespace

std::uint8_t TFastSystem::Factor(PComplexMatrix Z, int n) {
  n_ = n;
  factor_ = Z;
  real_ = nullptr;
  std::uint8_t status = 0;
  StridedBlock block;
  // Rows of exactly n entries one after the other: the packed matrix and its copy then fill Z's
  // block, and putting Z back cannot overrun a copy not yet read.
  if (UseRealReactiveSolve && n > 0 && FindStridedBlock(Z, n, n, block) && block.ld == n &&
      RealPartsZero(block, n, !gauss_)) {
    // i B = L L^T is B = M D M^T (L = M sqrt(i D)); Gauss on i B chooses B's rows.
    double* b = PackImaginaryParts(block.base, n, !gauss_);
    if (gauss_)
      RealGaussFactorizeBlocked(n, b, n, pivots_, status);
    else
      LdltFactorizeBlocked(n, b, n, status);
    if (status == 0) {
      real_ = b;
      return status;
    }
    // A matrix singular to working precision can meet an exactly zero pivot in real arithmetic
    // where the complex factorisation meets only rounding: that one decides, as it always has.
    RestoreFromKeptCopy(block.base, n, !gauss_);
    status = 0;
  }
  if (!gauss_) {
    CholeskyFactorizeBlocked(n, Z, status);
    return status;
  }
  GaussFactorizeBlocked(n, Z, pivots_, status);
  return status;
}

std::uint8_t TFastSystem::Solve(int nrhs, PComplexMatrix B, PComplexMatrix X) const {
  std::uint8_t status = 0;
  if (real_ == nullptr) {
    if (gauss_)
      GaussSolveMany(n_, factor_, pivots_, nrhs, B, X, status);
    else
      CholeskySolveMany(n_, factor_, nrhs, B, X, status);
    return status;
  }
  if (nrhs <= 0) return status;
  // (i B) x = b is x = B^-1 Im b - i B^-1 Re b: each right-hand side is two real ones, rows
  // 2r and 2r + 1 of W.
  const std::size_t un = static_cast<std::size_t>(n_);
  std::vector<double> w(2 * static_cast<std::size_t>(nrhs) * un);
  for (std::size_t r = 0; r < static_cast<std::size_t>(nrhs); ++r) {
    double* im = w.data() + 2 * r * un;
    double* re = im + un;
    for (std::size_t j = 0; j < un; ++j) {
      im[j] = B[r][j].Im;
      re[j] = -B[r][j].Re;
    }
  }
  if (gauss_)
    RealGaussSolveRows(n_, real_, n_, pivots_, 2 * nrhs, w.data());
  else
    LdltSolveRows(n_, real_, n_, 2 * nrhs, w.data());
  for (std::size_t r = 0; r < static_cast<std::size_t>(nrhs); ++r) {
    const double* re = w.data() + 2 * r * un;
    const double* im = re + un;
    for (std::size_t j = 0; j < un; ++j)
      X[r][j] = Complesso{re[j], im[j]};
  }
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

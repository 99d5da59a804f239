#include "solver/network_parameters_fast_system.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <cblas.h>

#include "layout/layout_services.h"
#include "numerics/blas_threads.h"
#include "numerics/cholesky_blocked.h"
#include "numerics/cholesky_single.h"
#include "numerics/gauss_blocked.h"
#include "numerics/ldlt_blocked.h"
#include "numerics/matrix_layout.h"
#include "numerics/panel_products.h"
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

// The single-precision factor of an n x n matrix Z whose rows lie one after the other: column j
// of L (rows j .. n - 1) starts at Z's diagonal entry (j, j) and runs on into row j's upper
// triangle, leading dimension 2 n + 1 single complex elements. Z's strictly lower triangle,
// which the refinement multiplies by, stays where it is; only its diagonal must be kept aside.
ComplexSingle* SingleFactorIn(Complesso* z) {
  return reinterpret_cast<ComplexSingle*>(z);
}
int SingleFactorStride(int n) {
  return 2 * n + 1;
}

// A refinement ends when its step is within this of the solution (relative, largest entries), or
// gives way after this many passes.
constexpr double RefinedStep = 1e-13;
constexpr double StalledStep = 1e-11;
constexpr int MostRefinements = 10;

// Largest |re| + |im| of a vector: the infinity norm the refinement's stopping test uses.
double NormOf(const Complesso* v, std::size_t n) {
  double m = 0;
  for (std::size_t j = 0; j < n; ++j)
    m = std::max(m, std::abs(v[j].Re) + std::abs(v[j].Im));
  return m;
}

// R -= X Z for Z symmetric (its lower triangle in rows of n, row-major), X and R of `rows` rows of
// n, by column panels of R (the same bits on any number of threads). Column j of Z is row j left
// of the diagonal, the diagonal block, and column j below it. With a few rows the product is bound
// by reading Z, not by its arithmetic: it takes the threads of a pass over Z.
void SubtractSymmetricProduct(int rows, int n, const Complesso* z, const Complesso* x, Complesso* r) {
  constexpr double MinusOne[2] = {-1.0, 0.0}, One[2] = {1.0, 0.0};
  const std::size_t un = static_cast<std::size_t>(n);
  ForEachBulkPanel(n, sizeof(Complesso) * un * un, [&](int j0, int w) {
    const Complesso* panelRows = z + static_cast<std::size_t>(j0) * un; // rows j0 .. j0 + w
    if (j0 > 0)
      cblas_zgemm(CblasRowMajor, CblasNoTrans, CblasTrans, rows, w, j0, MinusOne, x, n, panelRows, n, One,
                  r + j0, n);
    cblas_zsymm(CblasRowMajor, CblasRight, CblasLower, rows, w, MinusOne, panelRows + j0, n, x + j0, n, One,
                r + j0, n);
    if (const int below = n - j0 - w; below > 0)
      cblas_zgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, rows, w, below, MinusOne, x + j0 + w, n,
                  z + static_cast<std::size_t>(j0 + w) * un + j0, n, One, r + j0, n);
  });
}

} // namespace

bool TFastSystem::FactorMixed(Complesso* z, int n) {
  const std::size_t un = static_cast<std::size_t>(n);
  const int ld = SingleFactorStride(n);
  ComplexSingle* l = SingleFactorIn(z);
  block_ = z;
  diagonal_.resize(un);
  for (std::size_t i = 0; i < un; ++i)
    diagonal_[i] = z[i * un + i];
  // Entries beyond single precision's range would overflow; such a matrix stays in double.
  constexpr double Largest = 1e30;
  std::atomic<bool> inRange{true};
  const auto single = [](const Complesso& e, bool& fits) {
    fits = fits && std::abs(e.Re) < Largest && std::abs(e.Im) < Largest;
    return ComplexSingle(static_cast<float>(e.Re), static_cast<float>(e.Im));
  };
  // Column j of L from column j of Z's lower triangle (rows below the diagonal), by panels of
  // columns side by side: column j of L lies in row j of Z from its diagonal on, and the panels
  // read only Z's strictly lower triangle, so none writes where another reads.
  ForEachBulkPanel(n, sizeof(Complesso) * un * un / 2, [&](int first, int width) {
    const std::size_t j0 = static_cast<std::size_t>(first), j1 = j0 + static_cast<std::size_t>(width);
    bool fits = true;
    for (std::size_t i = j0 + 1; i < un; ++i) {
      const Complesso* row = z + i * un;
      for (std::size_t j = j0; j < std::min(i, j1); ++j)
        l[j * static_cast<std::size_t>(ld) + i] = single(row[j], fits);
    }
    for (std::size_t j = j0; j < j1; ++j)
      l[j * static_cast<std::size_t>(ld) + j] = single(diagonal_[j], fits);
    if (!fits) inRange = false;
  });
  mixed_ = true;
  if (inRange && FactorSingleCholesky(n, l, ld)) return true;
  GiveWayToDouble();
  return false;
}

void TFastSystem::GiveWayToDouble() {
  const std::size_t un = static_cast<std::size_t>(n_);
  for (std::size_t i = 0; i < un; ++i)
    block_[i * un + i] = diagonal_[i];
  mixed_ = false;
}

// Iterative refinement: x from the single factor, then x += L^-T L^-1 (b - Z x) with the
// residual in double, until a correction no longer changes x beyond rounding.
bool TFastSystem::RefineMixed(int nrhs, PComplexMatrix B, PComplexMatrix X) {
  const std::size_t un = static_cast<std::size_t>(n_), rows = static_cast<std::size_t>(nrhs);
  const int ld = SingleFactorStride(n_);
  const ComplexSingle* l = SingleFactorIn(block_);
  std::vector<ComplexSingle> w(rows * un);
  std::vector<Complesso> x(rows * un), r(rows * un);
  // w := L^-T L^-1 from, in single precision; x := w or x += w. Returns the largest step
  // relative to its solution.
  const auto correct = [&](const std::vector<Complesso>& from, bool add) {
    for (std::size_t k = 0; k < rows * un; ++k)
      w[k] = ComplexSingle(static_cast<float>(from[k].Re), static_cast<float>(from[k].Im));
    SolveSingleCholesky(n_, l, ld, nrhs, w.data());
    double worst = 0;
    for (std::size_t q = 0; q < rows; ++q) {
      double step = 0;
      for (std::size_t j = q * un; j < (q + 1) * un; ++j) {
        const Complesso d{w[j].real(), w[j].imag()};
        step = std::max(step, std::abs(d.Re) + std::abs(d.Im));
        x[j] = add ? Complesso{x[j].Re + d.Re, x[j].Im + d.Im} : d;
      }
      const double size = NormOf(x.data() + q * un, un);
      worst = std::max(worst, size > 0 ? step / size : step > 0 ? 1.0 : 0.0);
    }
    return worst;
  };
  for (std::size_t q = 0; q < rows; ++q)
    std::copy(B[q], B[q] + un, r.begin() + static_cast<std::ptrdiff_t>(q * un));
  correct(r, false);
  double previous = 1;
  for (int pass = 1; pass <= MostRefinements; ++pass) {
    // r = b - Z x with Z's diagonal back in place for the product.
    for (std::size_t i = 0; i < un; ++i)
      std::swap(block_[i * un + i], diagonal_[i]);
    for (std::size_t q = 0; q < rows; ++q)
      std::copy(B[q], B[q] + un, r.begin() + static_cast<std::ptrdiff_t>(q * un));
    SubtractSymmetricProduct(nrhs, n_, block_, x.data(), r.data());
    for (std::size_t i = 0; i < un; ++i)
      std::swap(block_[i * un + i], diagonal_[i]);
    const double step = correct(r, true);
    // Converged: the step is within rounding, or the steps shrink at a steady rate that leaves
    // the next one (the error left in x) within it. Or stalled where rounding in the residual
    // holds the step (it shrank by orders of magnitude per pass until then). Either way x is as
    // good as a double factorisation's.
    const bool converged = step <= RefinedStep || (pass > 1 && step * (step / previous) <= RefinedStep / 100);
    if (converged || (pass > 1 && step > previous / 2 && previous <= StalledStep)) {
      for (std::size_t q = 0; q < rows; ++q)
        std::copy(x.begin() + static_cast<std::ptrdiff_t>(q * un),
                  x.begin() + static_cast<std::ptrdiff_t>((q + 1) * un), X[q]);
      return true;
    }
    // Each pass must at least halve the step, or the single factor is too far from Z.
    if (step > previous / 2) break;
    previous = step;
  }
  return false;
}

std::uint8_t TFastSystem::Factor(PComplexMatrix Z, int n) {
  n_ = n;
  factor_ = Z;
  real_ = nullptr;
  mixed_ = false;
  lateFactorFailure_ = false;
  std::uint8_t status = 0;
  StridedBlock block;
  // Rows of exactly n entries one after the other: the packed matrix and its copy (or the single
  // factor) then fill Z's block, and putting Z back cannot overrun a copy not yet read.
  const bool contiguous = n > 0 && FindStridedBlock(Z, n, n, block) && block.ld == n;
  if (UseRealReactiveSolve && contiguous && RealPartsZero(block, n, !gauss_)) {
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
  } else if (!gauss_ && UseMixedPrecisionSolve && contiguous && n >= MixedPrecisionFromOrder &&
             FactorMixed(block.base, n)) {
    return status;
  }
  if (!gauss_) {
    CholeskyFactorizeBlocked(n, Z, status);
    return status;
  }
  GaussFactorizeBlocked(n, Z, pivots_, status);
  return status;
}

std::uint8_t TFastSystem::Solve(int nrhs, PComplexMatrix B, PComplexMatrix X) {
  std::uint8_t status = 0;
  if (mixed_) {
    if (nrhs <= 0) return status;
    const OwnedComplexMatrix b = OwnedComplexMatrix::CopyOf(B, nrhs, n_);
    if (RefineMixed(nrhs, b.Get(), X)) return status;
    // Z is too ill-conditioned for single precision to lead: it is factored as it always was.
    GiveWayToDouble();
    CholeskyFactorizeBlocked(n_, factor_, status);
    if (status != 0) {
      lateFactorFailure_ = true;
      return status;
    }
    CholeskySolveMany(n_, factor_, nrhs, b.Get(), X, status);
    return status;
  }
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
    if (SolveServices().Beep) SolveServices().Beep();
    LogAdd(line);
  }
  if (choleskyHint)
    LogAdd("Unable to complete the system solution: unable to perform the Cholesky decomposition. "
           "Try by setting Gauss Solver as system solver");
}

} // namespace quelmar

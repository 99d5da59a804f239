// Pieces shared by the fast port solves of the main structure and of the de-embedding
// standards: one factorisation reused for many right-hand sides, a row matrix of right-hand
// sides or solutions, the Y assembly from solution rows and the reference's failure log lines.
// Matrices are owned and released on every way out; failures are status bytes (0 success).
#pragma once

#include <cstdint>
#include <vector>

#include "layout/port.h"
#include "numerics/complex_matrix.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

// A system matrix factored once in place: complex symmetric Cholesky or blocked Gauss. A purely
// imaginary matrix Z = i B (a lossless structure: every coupling a reactance) is factored in real
// arithmetic instead, at a quarter of the cost: its imaginary parts are packed into the first
// half of Z's own block and B is factored there with the same pivot choices (LDL^T with no
// pivoting for Cholesky, the program's own rule for Gauss), so no second matrix is needed. A
// lossy matrix of a large structure with the Cholesky choice is factored in single precision in
// its own upper triangle, half the time of the double factorisation, and the solution refined
// against its lower triangle in double; when that does not converge, Z (whose diagonal is kept
// aside) is factored in double as before.
class TFastSystem {
public:
  explicit TFastSystem(bool gauss) : gauss_(gauss) {}
  TFastSystem(const TFastSystem&) = delete;
  TFastSystem& operator=(const TFastSystem&) = delete;

  bool Gauss() const { return gauss_; }
  // Whether Z was found purely imaginary and factored in real arithmetic.
  bool RealArithmetic() const { return real_ != nullptr; }
  // Factors Z of order n; Z is consumed (it holds the factor, complex or real). Returns the
  // status byte of the factorisation.
  std::uint8_t Factor(PComplexMatrix Z, int n);
  // Whether Z (lossy, for Cholesky) was factored in single precision, to be refined on Z in
  // double in the solve; false again once a solve gave way to the double factorisation.
  bool MixedPrecision() const { return mixed_; }
  // Solves the system for every row r < nrhs of B into row r of X (X may be B). A refinement
  // that does not reach double precision factors Z in double here, once; when that
  // factorisation fails, LateFactorFailure() tells the status is the factorisation's.
  std::uint8_t Solve(int nrhs, PComplexMatrix B, PComplexMatrix X);
  bool LateFactorFailure() const { return lateFactorFailure_; }

private:
  bool FactorMixed(Complesso* z, int n);
  bool RefineMixed(int nrhs, PComplexMatrix B, PComplexMatrix X);
  void GiveWayToDouble();

  bool gauss_;
  int n_ = 0;
  PComplexMatrix factor_ = nullptr; // the complex factor in Z
  double* real_ = nullptr;          // or the real one, n x n from Z's first entry
  bool mixed_ = false;              // or a single-precision one in Z's upper triangle
  bool lateFactorFailure_ = false;
  Complesso* block_ = nullptr;      // Z's entries, rows one after the other, while mixed_
  std::vector<Complesso> diagonal_; // Z's diagonal, which the single factor covers
  std::vector<int> pivots_;
};

// Y[j][i] := current at port j in solution row X[i], negated when the two ports' orientations
// differ (edge lists for every port that is not internal), for all P x P ports.
void AssemblePortAdmittances(PComplexMatrix X, int n, const TUnknownNumbering& numbering,
                             const TStructureCells& cells, const TFrequencyState& fs, const TPortList& ports,
                             PComplexMatrix Y);

// The log of a failed solve as the reference writes it: "Error while computing network
// parameters @<f> GHz: <status text>" `lines` times, each with a beep, then with choleskyHint the
// advice to choose the Gauss solver. A failed Cholesky factorisation is one line with the hint;
// Gauss fails in every port's own elimination, so its line repeats once per port.
void LogSolveFailure(std::uint8_t status, int lines, bool choleskyHint, double fGHz);

} // namespace quelmar

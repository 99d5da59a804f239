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

// A system matrix factored once: complex symmetric Cholesky (in place) or blocked Gauss (in
// place, or in a work copy when the caller's matrix must stay intact).
class TFastSystem {
public:
  explicit TFastSystem(bool gauss) : gauss_(gauss) {}
  TFastSystem(const TFastSystem&) = delete;
  TFastSystem& operator=(const TFastSystem&) = delete;

  bool Gauss() const { return gauss_; }
  // Factors Z of order n; with keepZ a Gauss factorisation works on a copy (Cholesky always
  // replaces Z by its factor). Returns the status byte of the factorisation.
  std::uint8_t Factor(PComplexMatrix Z, int n, bool keepZ);
  // Solves the system for every row r < nrhs of B into row r of X (X may be B).
  std::uint8_t Solve(int nrhs, PComplexMatrix B, PComplexMatrix X) const;

private:
  bool gauss_;
  int n_ = 0;
  PComplexMatrix factor_ = nullptr; // Z itself or work_
  OwnedComplexMatrix work_;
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

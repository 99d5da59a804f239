// De-embedding matrix of one box side from that side's calibration standard: a mirror-symmetric
// box holding the side's K port lines, with wall ports 2r and 2r + 1 at the two ends of line r and
// plane port r at its reference plane. From the standard's admittances Ystd (P = 2K wall ports)
// and the plane-port currents of two kinds of excitation, the P x P matrix Yd is built in the
// interleaved order (row and column 2r: wall end of line r; 2r + 1: its reference plane), with
// the plane-to-plane block C inv(D - A + B) C. A standard is filled and solved with its own end
// walls as conductors, in a copy of the frequency's state (StandardFrequencyState).
// Failures are appended to the message log and returned as a TDeembedOutcome; only Done may be
// stored.
#pragma once

#include <cstdint>
#include <span>

#include "layout/state.h"
#include "numerics/complex_matrix.h"
#include "solver/asymptotic_matrices.h"
#include "solver/matrix_fill.h"
#include "solver/numbering.h"
#include "solver/run_observer.h"

namespace quelmar {

// The frequency's state as side `side`'s standard is filled and solved in it: its end walls made
// conductors (the x = a wall for the left and right sides 0, 1, the z = b wall for the top and
// bottom sides 2, 3; the other lateral wall keeps the main box's kind) and marked as a standard.
TFrequencyState StandardFrequencyState(const TFrequencyState& fs, int side);

enum class TDeembedOutcome {
  Done,            // Yd complete and finite
  SolveFailed,     // the standard could not be solved (logged)
  InversionFailed, // D - A + B is singular (logged); the results of the frequency are invalid
  NotFinite,       // a solution or Yd holds an infinity or NaN (a numerical error)
};

// The wall and wall-to-plane entries of Yd (P = 2K, all entries written are overwritten, the
// plane-to-plane block is left alone). planeCurrents[r][c] is the current at plane port c for the
// excitation of all wall ports (r = 0) or of all wall ports with line r driven twice (r >= 1).
// Between two different lines the entry holds the current one line causes at the other's plane;
// on the diagonal the plane current of the full excitation minus those of the other lines.
void AssembleInterleavedDeembedMatrix(PComplexMatrix Yd, PComplexMatrix Ystd, PComplexMatrix planeCurrents,
                                      int K);

// With A, C from Yd's wall-wall and wall-plane blocks and B, D from Ystd's: the plane-to-plane
// block := -(C inv(D - A + B) C), then every element of Yd is negated. Returns the inversion's
// error byte (0 success); on failure the plane-to-plane block and the sign are left as they were.
std::uint8_t ReduceToReferencePlanes(PComplexMatrix Yd, PComplexMatrix Ystd, int K);

// The end of a standard's solve once Ystd (P x P, P = 2K) and the K solutions of the all-wall
// excitations (solutions[0]: every wall port, solutions[r]: line r driven twice) are known: the
// plane-port currents from the standard's rooftop lists, the interleaved matrix, the reduction to
// the reference planes (a failure logged at the frequency of fs) and the finiteness check. Yd is
// zero unless the outcome is Done.
TDeembedOutcome FinishDeembedMatrix(PComplexMatrix Yd, PComplexMatrix Ystd,
                                    std::span<const PComplexArray> solutions, int n,
                                    const TUnknownNumbering& numbering, const TStructureCells& cells,
                                    const TPortList& planePorts, const TFrequencyState& fs);

// Solves the filled standard matrix Z (order n) of side `side` at the frequency of fs and builds
// Yd (P x P, P = size of wallPorts) in StandardFrequencyState(fs, side). Z is consumed (its Cholesky factor,
// or a finished elimination). x and b are work vectors of n elements. Yd is zero unless the outcome is Done.
TDeembedOutcome DeembedFilledStandard(const TFrequencyState& fs, PComplexMatrix Z, PComplexMatrix Yd,
                                      PComplexArray x, PComplexArray b, int n,
                                      const TUnknownNumbering& numbering, const TStructureCells& cells,
                                      const TPortList& wallPorts, const TPortList& planePorts,
                                      int frequencyIndex, int side);

// Once per frequency and side with ports: fills the standard's matrix Z (zero on entry) at the
// request's frequency with its own end walls as conductors, then solves it into Yd (DeembedFilledStandard).
// fill describes the standard (its cells, numbering, box, mode counts, wavenumbers, work vector, estimate
// flags; the side walls and active bricks are the standard's own); M1 and M2 are its tail matrices.
// fillResult tells whether the fill summed every mode; the caller decides whether a Yd from a fill cut short
// by an abort is kept.
TDeembedOutcome DeembedPorts(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2, PComplexMatrix Yd,
                             PComplexArray x, PComplexArray b, const TFillRequest& fill,
                             const TPortList& wallPorts, const TPortList& planePorts, int frequencyIndex,
                             int side, RunObserver& observer, TFillResult& fillResult);

} // namespace quelmar

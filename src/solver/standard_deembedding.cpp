/*
 * Builds the 2K x 2K admittance matrix of a de-embedding standard with K lines from field
 * solutions of that standard. DeembedPorts fills the system matrix with the standard's wall
 * settings; DeembedFilledStandard then takes the fast route, or gets the wall-port admittances
 * first and K further solutions after them. FinishDeembedMatrix reads the plane currents from
 * those solutions, interleaves them with the wall admittances and reduces the result. In Yd, even
 * indices belong to wall ports and odd ones to reference planes. Z is working storage shared by
 * these steps, so fill, first solve and extra solves must keep their order.
 */
#include "solver/standard_deembedding.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "layout/layout_services.h"
#include "numerics/cholesky.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver/excitations.h"
#include "solver/network_parameters.h"
#include "solver/network_parameters_fast.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// SolvingSystem is set while the standard's extra solutions run and cleared on every way out.
struct SolvingScope {
  SolvingScope() { SolvingSystem = true; }
  ~SolvingScope() { SolvingSystem = false; }
};

// A code beyond the text table gives an empty string instead of an out-of-range read.
std::string StatusText(std::uint8_t status) {
  return status < MatrixErrorTexts.size() ? MatrixErrorTexts[status] : std::string();
}

Complesso Negated(const Complesso& c) {
  return Complesso{-c.Re, -c.Im};
}

} // namespace

// Works on a copy, so the caller's state keeps its own walls. Applying it twice with the same side
// changes nothing more, which matters because DeembedPorts and DeembedFilledStandard both call it.
TFrequencyState StandardFrequencyState(const TFrequencyState& fs, int side) {
  TFrequencyState s = fs;
  if (side == 0 || side == 1) s.rightWallPMC = false;
  if (side == 2 || side == 3) s.lowerWallPMC = false;
  s.fillingStandard = true;
  return s;
}

// Row r of planeCurrents holds the plane currents of solution r: row 0 with the basic drive on the
// lines, row r with line r doubled. Both matrices are 2K x 2K.
void AssembleInterleavedDeembedMatrix(PComplexMatrix Yd, PComplexMatrix Ystd, PComplexMatrix planeCurrents,
                                      int K) {
  const int m = K - 1;
  for (int c = 0; c <= m; ++c) {
    const Complesso I0 = planeCurrents[0][c];
    // Driving line r twice as hard adds exactly its own contribution at plane c.
    for (int r = 1; r <= m; ++r) {
      if (r == c) continue;
      Complesso D;
      // For two different lines above 0 the pair is written twice, and the value from the larger c
      // stays.
      CSUB(planeCurrents[r][c], I0, D);
      Yd[2 * r][2 * c + 1] = D;
      Yd[2 * c + 1][2 * r] = D;
      Yd[2 * c][2 * r + 1] = D;
      Yd[2 * r + 1][2 * c] = D;
    }
    // Entries with r = 0 were written while c was 0.
    Complesso S = ComplexZero;
    for (int r = 0; r <= m; ++r)
      if (r != c) CSUM(S, Yd[2 * r][2 * c + 1], S);
    // Row 0 is the sum over the driven lines, so the line's own term is what the others leave.
    // With K = 2 and currents 5 and 7 at plane 0, D = 2 and the own term is 5 - 2 = 3.
    CSUB(I0, S, Yd[2 * c][2 * c + 1]);
    Yd[2 * c + 1][2 * c] = Yd[2 * c][2 * c + 1];
    // Wall-to-wall block from the standard's own admittances. r runs outermost, so each pair ends
    // with the value whose row is the larger index.
    for (int r = 0; r <= m; ++r)
      for (int s = 0; s <= m; ++s) {
        CSUB(Ystd[2 * r][2 * s], Ystd[2 * r][2 * s + 1], Yd[2 * r][2 * s]);
        Yd[2 * s][2 * r] = Yd[2 * r][2 * s];
      }
  }
}

// Eliminates through K x K blocks copied out of Yd and Ystd, so Yd can be overwritten at the end.
// Example for K = 1 with B = 5, D = 2, A = 3, C = 2: the matrix to invert is 2 - 3 + 5 = 4 and E =
// 2 * 2 / 4 = 1.
std::uint8_t ReduceToReferencePlanes(PComplexMatrix Yd, PComplexMatrix Ystd, int K) {
  OwnedComplexMatrix A(K, K), B(K, K), C(K, K), D(K, K), E(K, K), Inv(K, K);
  for (int r = 0; r < K; ++r)
    for (int s = 0; s < K; ++s) {
      A.Get()[r][s] = Yd[2 * r][2 * s];
      B.Get()[r][s] = Ystd[2 * r][2 * s];
      C.Get()[r][s] = Yd[2 * r][2 * s + 1];
      D.Get()[r][s] = Ystd[2 * r][2 * s + 1];
    }
  // E = C inv(D - A + B) C
  ComplexMatrixDifference(D.Get(), A.Get(), E.Get(), K, K);
  ComplexMatrixSum(E.Get(), B.Get(), E.Get(), K, K);
  std::uint8_t err = 0;
  ComplexMatrixInverse(K, E.Get(), Inv.Get(), err);
  // Yd still holds the interleaved assembly at this point, not a reduced result; the caller clears
  // it.
  if (err != 0) return err;
  std::uint8_t productErr = 0;
  ComplexMatrixProduct(Inv.Get(), C.Get(), E.Get(), K, K, K, K, productErr);
  // E is both right operand and destination, so the product must not store results before it has
  // read its operands.
  ComplexMatrixProduct(C.Get(), E.Get(), E.Get(), K, K, K, K, productErr);
  for (int r = 0; r < K; ++r)
    for (int s = 0; s < K; ++s)
      Yd[2 * r + 1][2 * s + 1] = Negated(E.Get()[r][s]);
  // The plane-to-plane block was negated just above and flips back to +E here; the other three
  // blocks end with their sign reversed. In the K = 1 example Yd becomes [-3, -2; -2, 1].
  for (int r = 0; r < 2 * K; ++r)
    for (int s = 0; s < 2 * K; ++s)
      Yd[r][s] = Negated(Yd[r][s]);
  return 0;
}

TDeembedOutcome FinishDeembedMatrix(PComplexMatrix Yd, PComplexMatrix Ystd,
                                    std::span<const PComplexArray> solutions, int n,
                                    const TUnknownNumbering& numbering, const TStructureCells& cells,
                                    const TPortList& planePorts, const TFrequencyState& fs) {
  const int K = static_cast<int>(solutions.size());
  const int P = 2 * K;
  // Plane-port currents come from the standard's rooftop lists (internal ports).
  OwnedComplexMatrix currents(K, K);
  for (int r = 0; r < K; ++r)
    for (int c = 0; c < K; ++c)
      PortCurrent(c, solutions[static_cast<std::size_t>(r)], currents.Get()[r][c], n, numbering, planePorts,
                  false, cells, fs);
  AssembleInterleavedDeembedMatrix(Yd, Ystd, currents.Get(), K);
  const std::uint8_t inversion = ReduceToReferencePlanes(Yd, Ystd, K);
  if (inversion != 0) {
    LogAdd("Error while computing Network parameters for deembed structure: " + StatusText(inversion) +
           " [inverting Yaac+Yabc-Yaae: deembedding results at " + FloatToStr(fs.freqGHz) + " GHz invalid");
    ZeroComplexMatrix(Yd, P, P);
    return TDeembedOutcome::InversionFailed;
  }
  // A zero inversion status does not prove finite entries, so the reduced matrix is checked
  // separately and cleared if it fails.
  if (!AllFinite(Yd, P, P)) {
    ZeroComplexMatrix(Yd, P, P);
    return TDeembedOutcome::NotFinite;
  }
  return TDeembedOutcome::Done;
}

TDeembedOutcome DeembedFilledStandard(const TFrequencyState& frequency, PComplexMatrix Z, PComplexMatrix Yd,
                                      PComplexArray x, PComplexArray b, int n,
                                      const TUnknownNumbering& numbering, const TStructureCells& cells,
                                      const TPortList& wallPorts, const TPortList& planePorts,
                                      int frequencyIndex, int side) {
  const TFrequencyState fs = StandardFrequencyState(frequency, side);
  // The fast route does not receive x or b, so callers cannot expect a solution in them
  // afterwards.
  if (UseFastSolve) return DeembedFilledStandardFast(fs, Z, Yd, n, numbering, cells, wallPorts, planePorts);
  const int P = static_cast<int>(wallPorts.size());
  const int K = P / 2;
  const int m = K - 1;
  // Yd is not written again until FinishDeembedMatrix, so the failure returns in between leave it
  // zero.
  ZeroComplexMatrix(Yd, P, P);
  if (K < 1) return TDeembedOutcome::SolveFailed;

  OwnedComplexMatrix Ystd(P, P);
  const TSolveOutcome standard = ComputeNetworkParameters(fs, Z, n, numbering, cells, Ystd.Get(), x, b, false,
                                                          false, std::string(), wallPorts, frequencyIndex);
  // A failed factorisation leaves Z unusable for further solves: stop here.
  if (standard != TSolveOutcome::Solved) {
    // The scope guard does not exist yet on this path, so the flag is cleared by hand.
    SolvingSystem = false;
    return standard == TSolveOutcome::NotFinite ? TDeembedOutcome::NotFinite : TDeembedOutcome::SolveFailed;
  }

  const bool gauss = UseGaussSolver(fs, cells);
  std::vector<std::vector<Complesso>> xs(static_cast<std::size_t>(K)); // xs[0] unused: x0 is x
  OwnedComplexMatrix work;
  // Only repeated Gauss solves need a spare matrix; a single line gets by without one, and the
  // null test below relies on that.
  if (m >= 1 && gauss) work.Allocate(n, n);

  StandardExcitation(b, n, numbering, wallPorts, cells, fs);
  SolvingScope solving;
  std::uint8_t status = 0;
  // Must precede the first solve: the Gauss route restores Z from this copy before each further
  // one.
  if (work.Get() != nullptr) CopyComplexMatrix(Z, work.Get(), n);
  if (gauss)
    ComplexLinearSolve(n, Z, b, x, status);
  else
    CholeskySolve(n, Z, b, x, status);
  for (int p = 1; p <= m && status == 0; ++p) {
    std::vector<Complesso>& xp = xs[static_cast<std::size_t>(p)];
    xp.assign(static_cast<std::size_t>(n), ComplexZero);
    StandardPairExcitation(b, n, numbering, wallPorts, cells, fs, 2 * p);
    if (gauss) {
      CopyComplexMatrix(work.Get(), Z, n);
      ComplexLinearSolve(n, Z, b, xp.data(), status);
    } else {
      // Z goes in again without being restored, so the Cholesky route depends on its contents
      // surviving each solve.
      CholeskySolve(n, Z, b, xp.data(), status);
    }
  }
  if (status != 0) {
    if (SolveServices().Beep) SolveServices().Beep();
    LogAdd("Error while computing Network parameters for deembed structure @" + FloatToStr(fs.freqGHz) +
           " GHz: " + StatusText(status));
    return TDeembedOutcome::SolveFailed;
  }
  bool finite = AllFinite(x, n);
  for (int p = 1; p <= m; ++p)
    finite = finite && AllFinite(xs[static_cast<std::size_t>(p)].data(), n);
  if (!finite) return TDeembedOutcome::NotFinite;

  std::vector<PComplexArray> solutions(static_cast<std::size_t>(K));
  // Solution r must sit at index r, because the assembly treats entry 0 as the reference that is
  // subtracted from the others.
  for (int r = 0; r <= m; ++r)
    solutions[static_cast<std::size_t>(r)] = r == 0 ? x : xs[static_cast<std::size_t>(r)].data();
  return FinishDeembedMatrix(Yd, Ystd.Get(), solutions, n, numbering, cells, planePorts, fs);
}

TDeembedOutcome DeembedPorts(PComplexMatrix Z, AsymptoticMatrix& M1, AsymptoticMatrix& M2, PComplexMatrix Yd,
                             PComplexArray x, PComplexArray b, const TFillRequest& fill,
                             const TPortList& wallPorts, const TPortList& planePorts, int frequencyIndex,
                             int side, RunObserver& observer, TFillResult& fillResult) {
  // The fill must see the standard's conductor end walls too (mode indices, wall images).
  const TFrequencyState fs = StandardFrequencyState(*fill.frequency, side);
  // The request is copied so the caller's stays unchanged; its frequency pointer refers to the
  // local fs and is valid only during this call.
  TFillRequest standard = fill;
  standard.frequency = &fs;
  standard.rightWallPMC = fs.rightWallPMC;
  standard.lowerWallPMC = fs.lowerWallPMC;
  standard.activeTerms = false; // standards never carry active bricks
  AsymptoticMatrix noActiveBricks;
  fillResult = FillGreenMatrix(Z, M1, M2, noActiveBricks, standard, observer);
  return DeembedFilledStandard(fs, Z, Yd, x, b, fill.N, *fill.numbering, *fill.cells, wallPorts, planePorts,
                               frequencyIndex, side);
}

} // namespace quelmar

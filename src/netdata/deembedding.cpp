/*
 * Corrects a structure's admittance matrix by adding, at the ports of each side, a matrix derived
 * from that side's calibration standard. Both de-embedding entry points build up to four such
 * matrices with Correction and hand them to ApplyCorrections. Near resonance the plain one keeps
 * its correction and may log a caution, while the corrected one substitutes values carried in the
 * caller's state. That state makes its results depend on call order: a point away from resonance
 * has to come before the near-resonant points that draw on it.
 */
#include "netdata/deembedding.h"

#include <algorithm>
#include <string>

#include "netdata/deembedding_loss.h"
#include "platform/message_log.h"
#include "platform/number_text.h"

namespace quelmar {

namespace {

const char* const SideWords[4] = {"left", "right", "top", "bottom"};

// The frequency [GHz] in the warnings: at most 8 significant digits, as "7.5".
std::string FrequencyText(double f) {
  return FloatToStrF(f, FloatFormat::General, 8, 0);
}

// Number of line pairs usable on side s. A null matrix gives 0 whatever the port list says, and
// callers skip on 0 before touching the matrix. An odd count rounds down: 5 entries give 2 pairs.
int HalfCount(const DeembedSetup& setup, const StandardMatrices& Ystd, int s) {
  return Ystd[static_cast<std::size_t>(s)] ? setup.StandardPortCounts[static_cast<std::size_t>(s)] / 2 : 0;
}

// -Re(Ystd[2r+1][2r+1] / Ystd[2r+1][2r]): near 1 when the standard's line is close to a
// multiple of half a wavelength, where the difference correction breaks down.
double ResonanceTerm(PComplexMatrix Ystd, int r) {
  Complesso ratio;
  CDIV(Ystd[2 * r + 1][2 * r + 1], Ystd[2 * r + 1][2 * r], ratio);
  // With the ratio read as cosh(gamma l), as PieceLine does, a very short lossless line gives -1
  // and one of half a wavelength +1, so the sign keeps short lines out. The 0.95 limit is then
  // reached at about 162 degrees of line, the 0.7 limit at about 134.
  return -ratio.Re;
}

OwnedComplexMatrix Correction(PComplexMatrix Ystd, int k, double factor) {
  OwnedComplexMatrix D(k, k);
  for (int r = 0; r < k; ++r)
    for (int c = 0; c < k; ++c) {
      CSUB(Ystd[2 * r][2 * c], Ystd[2 * r + 1][2 * c + 1], D[r][c]);
      if (factor != 1.0) CRMULT(D[r][c], factor, D[r][c]);
    }
  return D;
}

void ApplyCorrections(PComplexMatrix Y, const std::array<OwnedComplexMatrix, 4>& D, const DeembedSetup& setup,
                      bool autoOnly, PComplexMatrix Yout) {
  const int n = setup.n;
  if (Yout != Y)
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        Yout[i][j] = Y[i][j];
  for (int s = 0; s < 4; ++s) {
    const auto& Ds = D[static_cast<std::size_t>(s)];
    // An empty matrix marks a side for which no correction was built.
    if (!Ds.Get() || (autoOnly && !setup.AutoDeEmb[static_cast<std::size_t>(s)])) continue;
    const std::vector<int> idx = setup.SidePortIndices(s);
    // Shapes and standard pairs correspond one to one; bound both in case they do not.
    const int k = std::min(static_cast<int>(idx.size()), Ds.Rows());
    for (int r = 0; r < k; ++r)
      for (int c = 0; c < k; ++c) {
        const int pr = idx[static_cast<std::size_t>(r)], pc = idx[static_cast<std::size_t>(c)];
        if (pr >= n || pc >= n) continue;
        CSUM(Yout[pr][pc], Ds[r][c], Yout[pr][pc]);
      }
  }
}

} // namespace

double DeembedSetup::StandardFactor(int side) const {
  if (side == 0 && RightWallPMC && RightWallSymmetry) return 2.0;
  if (side == 2 && LowerWallPMC && LowerWallSymmetry) return 2.0;
  return 1.0;
}

std::vector<int> DeembedSetup::SidePortIndices(int side) const {
  std::vector<int> idx;
  if (StandardPortCounts[static_cast<std::size_t>(side)] == 0) return idx;
  // The position in idx is the pair index, so shapes without a port here must not take a slot:
  // wall ports 0, -1, 3 give {0, 3}, and pair 1 belongs to port 3.
  for (const ShapePorts& shape : Shapes)
    if (shape.WallPort(side) >= 0) idx.push_back(shape.WallPort(side));
  return idx;
}

void DeembedFromStandards(PComplexMatrix Y, const StandardMatrices& Ystd, const DeembedSetup& setup,
                          bool autoOnly, double f, PComplexMatrix Yout) {
  std::array<OwnedComplexMatrix, 4> D;
  bool warned = false;
  for (int s = 0; s < 4; ++s) {
    const int k = HalfCount(setup, Ystd, s);
    if (k <= 0) continue;
    PComplexMatrix standard = Ystd[static_cast<std::size_t>(s)];
    D[static_cast<std::size_t>(s)] = Correction(standard, k, setup.StandardFactor(s));
    for (int r = 0; r < k && !warned; ++r) {
      // Written as a negation so that a NaN term is skipped too.
      if (!(ResonanceTerm(standard, r) > 0.95)) continue;
      // A line losing that much has no resonance to speak of (the term grows with cosh of its
      // attenuation): its loss is what fails, and the run's verdict names it.
      if (ExpectedDeembeddingError(PieceAttenuation(standard, r)) > DeembeddingErrorBudget) continue;
      warned = true;
      const std::string caution = "CAUTION: possible calibration failure @ " + FrequencyText(f) + ": the " +
                                  SideWords[s] + " calibration standard is close to multiple of wavelength";
      // The text holds side and frequency, so repeating a point does not log its caution and hint
      // again.
      if (FmEvents.Memo1.Lines.IndexOf(caution) < 0) {
        LogAdd(caution);
        LogAdd("hint: you can either use non-zero calibration plane, or modify the size of the calibration "
               "enclosure, or select \"correct calibration near resonance\" in the calibration panel");
      }
    }
  }
  ApplyCorrections(Y, D, setup, autoOnly, Yout);
}

namespace {
bool NearResonance(PComplexMatrix standard, int k) {
  for (int r = 0; r < k; ++r)
    if (ResonanceTerm(standard, r) > 0.7) return true;
  return false;
}
} // namespace

bool CorrectionRestartsHere(const StandardMatrices& Ystd, const DeembedSetup& setup) {
  for (int s = 0; s < 4; ++s) {
    // Taken from the port list rather than HalfCount, which would report 0 for a missing matrix
    // and let the side pass as one without standards.
    const int k = setup.StandardPortCounts[static_cast<std::size_t>(s)] / 2;
    if (k <= 0) continue;
    if (HalfCount(setup, Ystd, s) <= 0 || NearResonance(Ystd[static_cast<std::size_t>(s)], k)) return false;
  }
  return true;
}

void DeembedFromStandardsCorrected(PComplexMatrix Y, const StandardMatrices& Ystd, const DeembedSetup& setup,
                                   bool autoOnly, double f, ResonanceCorrectionState& state,
                                   PComplexMatrix Yout) {
  std::array<OwnedComplexMatrix, 4> D;
  for (int s = 0; s < 4; ++s) {
    const int k = HalfCount(setup, Ystd, s);
    if (k <= 0) continue;
    const auto side = static_cast<std::size_t>(s);
    PComplexMatrix standard = Ystd[side];
    // Ds refers to the entry in D, so overwriting it below changes what ApplyCorrections adds.
    OwnedComplexMatrix& Ds = D[side] = Correction(standard, k, setup.StandardFactor(s));
    const bool near = NearResonance(standard, k);
    OwnedComplexMatrix& prev = state.Prev[side];
    if (near && state.Valid[side] && prev.Rows() >= k) {
      // The correction of a line below resonance is a conductance plus a susceptance that
      // grows with frequency: carry the first over, scale the second.
      for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c)
          Ds[r][c] = {prev[r][c].Re, prev[r][c].Im * f};
    } else if (near) {
      // With nothing to extrapolate from, the plain difference stays in Ds and is still applied.
      LogAddOnce(std::string("unable to correct ") + SideWords[s] + " calibration @" + FrequencyText(f) +
                 ": analysis at a lower minimum frequency is necessary");
    } else {
      if (prev.Rows() < k) prev = OwnedComplexMatrix(k, k);
      // The imaginary part is stored per GHz, so f must not be zero: 0.02 S at 4 GHz is kept as
      // 0.005 and comes back as 0.05 S at 10 GHz.
      for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c)
          prev[r][c] = {Ds[r][c].Re, Ds[r][c].Im / f};
      state.Valid[side] = true;
    }
  }
  ApplyCorrections(Y, D, setup, autoOnly, Yout);
}

} // namespace quelmar

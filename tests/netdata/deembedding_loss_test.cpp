#include "netdata/deembedding_loss.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace quelmar {
namespace {

using cd = std::complex<double>;

// A de-embedding matrix as the run stores it for one line: the negated admittance of the piece
// from the wall (row 0) to the plane (row 1). A uniform line of impedance zc and propagation
// gamma l = theta: Y11 = Y22 = coth(theta) / zc, Y21 = -1 / (zc sinh(theta)); a shunt admittance
// ys at the wall adds to Y11.
OwnedComplexMatrix PieceOf(cd zc, cd theta, cd ys = 0.0) {
  const cd self = 1.0 / (zc * std::tanh(theta)), transfer = -1.0 / (zc * std::sinh(theta));
  const cd y[2][2] = {{self + ys, transfer}, {transfer, self}};
  OwnedComplexMatrix Yd(2, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      Yd[r][c] = {-y[r][c].real(), -y[r][c].imag()};
  return Yd;
}

// The attenuation read from a standard is the line's own, gamma l, whatever its impedance (a
// lossy line's is complex) and whatever small discontinuity its wall end carries; a lossless piece
// in its pass band reads none, a shunt susceptance included. That loss amplifies the standard's
// errors by e^(2 alpha l).
TEST(DeembeddingLoss, PieceAttenuationIsTheLinesOwnWhateverItsImpedance) {
  const struct {
    const char* name;
    cd zc, theta, ys;
    double nepers;
  } cases[] = {
      {"lossless 50 ohm line", 50.0, {0, 0.6}, 0.0, 0.0},
      {"lossless line with a shunt capacitance at the wall", 50.0, {0, 0.6}, {0, 2e-3}, 0.0},
      {"lossless line near half a wavelength", 50.0, {0, 3.1}, 0.0, 0.0},
      // 4 mm of microstrip on a 30 S/m substrate at 6 GHz: 0.70 + j 0.74 rad/mm, 12.7 + j 11.3 ohm.
      {"microstrip on a conducting substrate", {12.7, 11.3}, {2.8, 2.96}, 0.0, 2.8},
      {"lossy line of 50 ohm", 50.0, {0.05, 1.2}, 0.0, 0.05},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const OwnedComplexMatrix Yd = PieceOf(c.zc, c.theta, c.ys);
    EXPECT_NEAR(PieceAttenuation(Yd.Get(), 0), c.nepers, 1e-9);
    EXPECT_NEAR(LargestPieceAttenuation(Yd.Get(), 2), c.nepers, 1e-9);
  }
  // 25.7 dB of loss (2.96 Np): every error of the standard 372 times larger.
  EXPECT_NEAR(ErrorAmplification(2.96), 372.4, 0.1);
  EXPECT_NEAR(ExpectedDeembeddingError(2.96), 0.946, 1e-3);
  // What the box's modes carry past the line is not amplified: a lossless line is within the
  // budget, and the budget is passed from 7.8 dB (0.9 Np) on.
  EXPECT_NEAR(ExpectedDeembeddingError(0.0), StandardRelativeError + StandardCouplingError, 1e-15);
  EXPECT_LT(ExpectedDeembeddingError(0.0), DeembeddingErrorBudget);
  EXPECT_LT(ExpectedDeembeddingError(0.89), DeembeddingErrorBudget);
  EXPECT_GT(ExpectedDeembeddingError(0.91), DeembeddingErrorBudget);
}

// Two lines on one side: the larger loss counts. A plane the wall does not reach loses without
// bound; a matrix holding a number that is not finite reads NaN (the other checks refuse it).
TEST(DeembeddingLoss, LargestOfTheLinesAndTheDegenerateCases) {
  OwnedComplexMatrix Yd(4, 4);
  const OwnedComplexMatrix first = PieceOf(50.0, {0.1, 0.5}), second = PieceOf(30.0, {0.9, 0.4});
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) {
      Yd[r][c] = first[r][c];
      Yd[2 + r][2 + c] = second[r][c];
    }
  EXPECT_NEAR(LargestPieceAttenuation(Yd.Get(), 4), 0.9, 1e-9);

  OwnedComplexMatrix cut = PieceOf(50.0, {0.1, 0.5});
  cut[1][0] = {0, 0};
  EXPECT_EQ(PieceAttenuation(cut.Get(), 0), std::numeric_limits<double>::infinity());
  OwnedComplexMatrix broken = PieceOf(50.0, {0.1, 0.5});
  broken[0][0].Re = std::nan("");
  EXPECT_TRUE(std::isnan(LargestPieceAttenuation(broken.Get(), 2)));
}

// The box's lowest mode along the feed: far below its cutoff (decay ratio 1, or none known) the
// estimate is the loss's alone; nearer, the standard's own error and the coupling past the line
// grow, and once the mode propagates the coupling is taken at its ceiling. The example's line in an
// 8 mm box stays within the budget to 6 GHz (ratio 0.937) and passes it at 12 GHz (0.71).
TEST(DeembeddingLoss, TheBoxsModeNearItsCutoffRaisesTheEstimate) {
  const struct {
    const char* name;
    double nepers, ratio, error;
  } cases[] = {
      {"no mode known", 0.5, std::nan(""), 2.5e-3 * std::exp(1.0) + 0.015},
      {"far below the cutoff", 0.5, 1.0, 2.5e-3 * std::exp(1.0) + 0.015},
      {"8 mm box at 6 GHz", 0.0, 0.937, 2.5e-3 * (1 + 10 * 0.1302) + 0.015},
      {"8 mm box at 12 GHz", 0.0, 0.71, 2.5e-3 * (1 + 10 * 0.6985) + 0.04 * 0.6985},
      {"near the cutoff, lossy", 1.0, 0.3, 2.5e-3 * 11 * std::exp(2.0) + 0.04 * 0.91 / 0.3},
      {"propagating", 1.0, 0.0, 2.5e-3 * 11 * std::exp(2.0) + 0.2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(ExpectedDeembeddingError(c.nepers, c.ratio), c.error, 2e-4);
  }
  EXPECT_LT(ExpectedDeembeddingError(0.0, 0.937), DeembeddingErrorBudget);
  EXPECT_GT(ExpectedDeembeddingError(0.0, 0.71), DeembeddingErrorBudget);
  EXPECT_EQ(ExpectedDeembeddingError(0.7, 1.0), ExpectedDeembeddingError(0.7));
  EXPECT_EQ(BoxCouplingError(0.0), BoxCouplingCeiling);
  EXPECT_EQ(NearCutoff(1.0), 0.0);
}

// A mode that propagates stands between a box's end walls: 1 / |sin(beta L - j alpha L)| amplifies
// its coupling, without bound at a lossless resonance and damped by a lossy stack, and not at all
// below a quarter wave, where no resonance is near. A strip the mode barely reaches (a TEM mode's
// tangential share) takes nothing from it, resonant or not; a strip it reaches fully takes the
// amplified coupling, so that a resonance's figure passes DeembeddingErrorLimit.
TEST(DeembeddingLoss, AResonanceAmplifiesWhatTheModeCarriesToTheStripItReaches) {
  const double pi = std::numbers::pi;
  const struct {
    const char* name;
    std::complex<double> phase;
    double resonance;
  } cases[] = {
      {"short box", {1.2, 0}, 1.0},
      {"a quarter wave", {pi / 2, 0}, 1.0},
      {"three quarters", {0.75 * pi, 0}, std::sqrt(2.0)},
      {"near the resonance", {0.98 * pi, 0}, 1 / std::sin(0.02 * pi)},
      {"the second resonance, damped", {2 * pi, -0.1}, 1 / std::sinh(0.1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(BoxResonance(c.phase), c.resonance, 1e-9 * c.resonance);
  }
  EXPECT_GT(BoxResonance({pi, 0}), 1e15);

  EXPECT_EQ(ModeCoupling(0.0), 0.0);
  EXPECT_EQ(ModeCoupling(1e-6), 1e-3);
  EXPECT_EQ(ModeCoupling(0.0108), 1.0); // microstrip's mode at 1 GHz
  EXPECT_EQ(ModeCoupling(std::nan("")), 1.0);
  // A TEM mode: the floor and the standard's own error, whatever the box.
  EXPECT_NEAR(ExpectedDeembeddingError(0.0, 0.0, 0.0, 1e15), 2.5e-3 + 0.015, 1e-15);
  EXPECT_LT(ExpectedDeembeddingError(0.0, 0.0, 1e-4, 1e15), DeembeddingErrorBudget);
  // Fully coupled: as before away from a resonance, amplified near one.
  EXPECT_EQ(ExpectedDeembeddingError(0.5, 0.3, 1.0, 1.0), ExpectedDeembeddingError(0.5, 0.3));
  EXPECT_NEAR(ExpectedDeembeddingError(0.0, 0.0, 1.0, 4.0), 2.5e-3 * 11 + 0.8, 1e-12);
  EXPECT_GE(ExpectedDeembeddingError(0.0, 0.0, 1.0, BoxResonance({0.98 * pi, 0})), DeembeddingErrorLimit);
}

} // namespace
} // namespace quelmar

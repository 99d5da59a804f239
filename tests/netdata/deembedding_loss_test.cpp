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

// The box's mode near its cutoff grows the standard's own error only where the loss amplifies it:
// a lossless standard's error is the floor, a lossy one's grows with the loss as before (up to 11
// times StandardRelativeError e^(2a) once the mode propagates), and a mode the strip does not
// couple to (coupling 0) adds nothing. What the mode carries past the line is never amplified.
TEST(DeembeddingLoss, TheModeNearItsCutoffGrowsTheStandardsErrorWhereTheLossAmplifiesIt) {
  const struct {
    const char* name;
    double nepers, ratio, coupling, carried, error;
  } cases[] = {
      {"lossless, mode at its cutoff", 0.0, 0.0, 1.0, 0.0, 2.5e-3 + 0.015},
      {"lossless, what the mode carries", 0.0, 0.0, 1.0, 0.04, 2.5e-3 + 0.04},
      {"no mode known", 0.5, std::nan(""), 1.0, 0.0, 2.5e-3 * std::exp(1.0) + 0.015},
      {"far below the cutoff", 0.5, 1.0, 1.0, 0.0, 2.5e-3 * std::exp(1.0) + 0.015},
      {"near the cutoff, lossy", 1.0, 0.3, 1.0, 0.0,
       2.5e-3 * (std::exp(2.0) + 10 * (std::exp(2.0) - 1)) + 0.015},
      {"propagating, lossy, carried", 1.0, 0.0, 1.0, 0.2, 2.5e-3 * (11 * std::exp(2.0) - 10) + 0.2},
      {"a TEM mode", 1.0, 0.0, 0.0, 0.0, 2.5e-3 * std::exp(2.0) + 0.015},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(ExpectedDeembeddingError(c.nepers, c.ratio, c.coupling, c.carried), c.error, 1e-12);
  }
  EXPECT_EQ(ExpectedDeembeddingError(0.7, 1.0, 1.0, 0.0), ExpectedDeembeddingError(0.7));
  EXPECT_EQ(NearCutoff(1.0), 0.0);
  EXPECT_EQ(NearCutoff(0.0), std::numeric_limits<double>::infinity());
}

// A mode that propagates stands between a box's end walls: 1 / |sin(beta L - j alpha L)| amplifies
// its coupling, without bound at a lossless resonance and damped by a lossy stack, and not at all
// below a quarter wave, where no resonance is near. How much of it a strip sees: its tangential
// share over the floor, at most 1.
TEST(DeembeddingLoss, ABoxResonanceAndTheStripsShareOfTheMode) {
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
}

// A piece as the run stores it (its admittance negated, the plane's current along the line): a
// line of admittance yc and gamma l = a + j b with a shunt ys at the wall reads Y11 = -(yc coth +
// ys), Y22 = -yc coth(gamma l), Y21 = -yc / sinh(gamma l).
OwnedComplexMatrix StoredPiece(double yc, cd gl, cd ys = 0.0) {
  const cd self = yc / std::tanh(gl), transfer = -yc / std::sinh(gl);
  const cd y[2][2] = {{-(self + ys), transfer}, {transfer, -self}};
  OwnedComplexMatrix Yd(2, 2);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      Yd[r][c] = {y[r][c].real(), y[r][c].imag()};
  return Yd;
}

// The piece's line is read from its plane end, which the wall's step does not reach: its phase
// (folded into 0 to pi: a piece past half a wavelength reads as its mirror), its loss and its
// admittance, whatever shunt the wall port adds. A matrix without a transfer has no line.
TEST(DeembeddingLoss, PieceLineReadsTheLineFromThePlaneEnd) {
  const double pi = std::numbers::pi;
  const struct {
    const char* name;
    double yc;
    cd gl, ys;
    double nepers, radians;
  } cases[] = {
      {"50 ohm, a third of a radian", 0.02, {0, 0.33}, 0.0, 0.0, 0.33},
      {"with the wall port's capacitance", 0.02, {0, 0.33}, {0, 0.011}, 0.0, 0.33},
      {"34 ohm, past a quarter wave", 1 / 34.0, {0, 2.4}, {0, 0.01}, 0.0, 2.4},
      {"past half a wave: its mirror", 0.02, {0, 4.0}, 0.0, 0.0, 2 * pi - 4.0},
      {"lossy", 0.02, {0.3, 0.9}, 0.0, 0.3, 0.9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TPieceLine line = PieceLine(StoredPiece(c.yc, c.gl, c.ys).Get(), 0);
    EXPECT_NEAR(line.nepers, c.nepers, 1e-9);
    EXPECT_NEAR(line.radians, c.radians, 1e-9);
    EXPECT_NEAR(line.admittance, c.yc, 1e-9 * c.yc);
  }
  OwnedComplexMatrix cut = StoredPiece(0.02, {0, 0.5});
  cut[1][0] = {0, 0};
  EXPECT_TRUE(std::isnan(PieceLine(cut.Get(), 0).admittance));
  OwnedComplexMatrix broken = StoredPiece(0.02, {0, 0.5});
  broken[1][1].Im = std::nan("");
  EXPECT_TRUE(std::isnan(PieceLine(broken.Get(), 0).radians));
}

// What the box's lowest mode carries over the piece a standard de-embeds. The thick substrate's
// 14 mm box at 6 GHz (share 0.112, 1.46 dB/mm: alpha 168 /m, electric height 3.12 mm, a 48 ohm
// line): a plane 1 mm from the wall (0.33 rad) carries 0.033 x 0.85, one 4 mm in (1.32 rad: the
// phase counts up to a radian) 0.10 x 0.51; the phase is counted from k0 l when the piece reads
// shorter (past half a wavelength); the mode scales with share^2, the line's admittance and the
// inverse of the electric height; a plane at the wall carries nothing of it; a TEM mode (share
// 1e-6) nothing either, resonant or not; the mode's resonance in a box and the piece near half a
// wavelength amplify it, without bound at the resonances; a lossy piece's admittance counts by the
// inverse of its amplification, the reference's by the rest.
TEST(DeembeddingLoss, TheModeIsCarriedOverThePieceTheStandardDeembeds) {
  const double pi = std::numbers::pi;
  const double base = CarriedModeLength * 0.112 * 0.112 * (50 / 48.0) / 3.12e-3;
  const auto carried = [](double share, double height, double decay, double radians, double yc,
                          double least = 0, double box = 1, double nepers = 0) {
    TCarriedMode m;
    m.tangentialShare = share;
    m.electricHeight = height;
    m.decay = decay;
    m.boxResonance = box;
    m.line = {nepers, radians, yc};
    m.leastRadians = least;
    return CarriedModeError(m);
  };
  const struct {
    const char* name;
    double value, expected;
  } cases[] = {
      {"plane 1 mm in", carried(0.112, 3.12e-3, 0.168, 0.33, 1 / 48.0), base * 0.33 * std::exp(-0.168)},
      {"plane 4 mm in", carried(0.112, 3.12e-3, 0.672, 1.32, 1 / 48.0), base * std::exp(-0.672)},
      {"folded piece", carried(0.112, 3.12e-3, 0.0, 0.1, 1 / 48.0, 2.0), base / std::sin(0.1)},
      {"short, read as such", carried(0.112, 3.12e-3, 0.0, 0.1, 1 / 48.0, 0.05), base * 0.1},
      {"twice the share", carried(0.224, 3.12e-3, 0.672, 1.32, 1 / 48.0), 4 * base * std::exp(-0.672)},
      {"half the height", carried(0.112, 1.56e-3, 0.672, 1.32, 1 / 48.0), 2 * base * std::exp(-0.672)},
      {"a 24 ohm line", carried(0.112, 3.12e-3, 0.672, 1.32, 1 / 24.0), 2 * base * std::exp(-0.672)},
      {"plane at the wall", carried(0.112, 3.12e-3, 0.0, 0.0, 1 / 48.0), 0.0},
      {"TEM mode", carried(1e-6, 3.12e-3, 0.0, 1.0, 1 / 48.0, 0, 1e15), base * 1e-12 / 0.112 / 0.112},
      {"box resonance", carried(0.112, 3.12e-3, 0.0, 1.0, 1 / 48.0, 0, 4.0), 4 * base},
      {"piece near half a wave", carried(0.112, 3.12e-3, 0.0, 0.9 * pi, 1 / 48.0), base / std::sin(0.1 * pi)},
      {"lossy piece", carried(0.112, 3.12e-3, 0.0, 1.0, 0.2, 0, 1, 1.0),
       base * 48 / 50.0 * (0.2 * 50 + std::exp(2.0) - 1) / std::exp(2.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.value, c.expected, 1e-12 + 1e-9 * c.expected);
  }
  // The thick substrate's planes at 6 GHz, 0.012, 0.047 and 0.064 off the line 1, 2 and 4 mm in,
  // state more the farther they are (0.059, 0.097, 0.105): the 2 and 4 mm ones were silent.
  const double figures[] = {
      ExpectedDeembeddingError(0.0, 0.75, 1.0, carried(0.112, 3.12e-3, 0.168, 0.33, 1 / 48.0)),
      ExpectedDeembeddingError(0.0, 0.75, 1.0, carried(0.112, 3.12e-3, 0.336, 0.66, 1 / 48.0)),
      ExpectedDeembeddingError(0.0, 0.75, 1.0, carried(0.112, 3.12e-3, 0.672, 1.32, 1 / 48.0))};
  EXPECT_LT(figures[0], figures[1]);
  EXPECT_LT(figures[1], figures[2]);
  EXPECT_GE(figures[1], 0.047);
  EXPECT_GE(figures[2], 0.064);
  EXPECT_GT(carried(0.112, 3.12e-3, 0.0, pi, 1 / 48.0), 1e12);
  EXPECT_EQ(carried(0.112, 0.0, 0.0, 1.0, 1 / 48.0), 0.0); // no mode known
}

} // namespace
} // namespace quelmar

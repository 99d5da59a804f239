#include <complex>
#include <string>

#include <gtest/gtest.h>

#include "netdata/deembedding.h"
#include "platform/message_log.h"

#include "matrix_builders.h"

namespace quelmar {

namespace {

void ExpectNear(Complesso a, Complesso b, double tol, const std::string& what) {
  EXPECT_NEAR(a.Re, b.Re, tol) << what;
  EXPECT_NEAR(a.Im, b.Im, tol) << what;
}

// One shape per port; port p sits on wall side[p] (or none: -1).
DeembedSetup SetupOf(std::vector<int> sides, std::array<int, 4> standardCounts) {
  DeembedSetup setup;
  setup.n = static_cast<int>(sides.size());
  setup.StandardPortCounts = standardCounts;
  for (int p = 0; p < setup.n; ++p) {
    ShapePorts shape;
    const int s = sides[static_cast<std::size_t>(p)];
    if (s == 0) shape.PortL = p;
    if (s == 1) shape.PortR = p;
    if (s == 2) shape.PortT = p;
    if (s == 3) shape.PortB = p;
    if (s < 0) shape.ViaPort = p;
    setup.Shapes.push_back(shape);
    if (s >= 0) setup.SideHasPorts[static_cast<std::size_t>(s)] = true;
  }
  return setup;
}

} // namespace

TEST(Deembedding, StandardCascadedInFrontOfAOnePortGivesTheTextbookReflection) {
  const Complesso s{0.3, -0.4};
  OwnedComplexMatrix S(1, 1);
  S[0][0] = s;
  const DeembedSetup setup = SetupOf({0}, {2, 0, 0, 0});
  const Complesso e11{0.1, 0.05}, e12{0.7, 0.2}, e21{0.6, -0.3}, e22{-0.2, 0.1};
  OwnedComplexMatrix E = Mat2(e11, e12, e21, e22);
  OwnedComplexMatrix out(1, 1);
  std::uint8_t err = 9;
  ConnectDeembedStandards(S.Get(), {E.Get(), nullptr, nullptr, nullptr}, setup, out.Get(), err);
  EXPECT_EQ(err, 0);
  // Looking into the far terminal: E22 + E12 E21 s / (1 - E11 s).
  Complesso num = Mul(Mul(e12, e21), s), den, q, expected;
  CSUB(ComplexOne, Mul(e11, s), den);
  CDIV(num, den, q);
  CSUM(e22, q, expected);
  ExpectNear(out[0][0], expected, 1e-14, "cascade");

  // A matched through standard changes nothing; an automatic side is passed straight through.
  OwnedComplexMatrix thru = Mat2({0, 0}, {1, 0}, {1, 0}, {0, 0});
  ConnectDeembedStandards(S.Get(), {thru.Get(), nullptr, nullptr, nullptr}, setup, out.Get(), err);
  ExpectNear(out[0][0], s, 1e-15, "through");
  DeembedSetup automatic = setup;
  automatic.AutoDeEmb[0] = true;
  ConnectDeembedStandards(S.Get(), {E.Get(), nullptr, nullptr, nullptr}, automatic, out.Get(), err);
  ExpectNear(out[0][0], s, 1e-15, "automatic side");
}

TEST(Deembedding, WaveguideErrorBoxOnOnePortOrBoth) {
  const Complesso s11{0.2, 0.1}, s22{-0.5, 0.3};
  OwnedComplexMatrix S = Mat2(s11, {0, 0}, {0, 0}, s22);
  const Complesso e11{0.05, 0.02}, e12{0.9, 0.1}, e21{0.8, -0.2}, e22{0.1, -0.1};
  OwnedComplexMatrix E = Mat2(e11, e12, e21, e22);
  OwnedComplexMatrix out(2, 2);
  std::uint8_t err = 9;
  ApplyWaveguideCalibration(S.Get(), E.Get(), 2, true, false, out.Get(), err);
  EXPECT_EQ(err, 0);
  // Terminal 1 of the box faces the outside: E11 + E12 E21 S11 / (1 - E22 S11).
  Complesso den, q, expected;
  CSUB(ComplexOne, Mul(e22, s11), den);
  CDIV(Mul(Mul(e12, e21), s11), den, q);
  CSUM(e11, q, expected);
  ExpectNear(out[0][0], expected, 1e-14, "S11'");
  ExpectNear(out[1][1], s22, 1e-14, "S22 untouched");

  // Both ports through ideal lines: S comes back.
  OwnedComplexMatrix thru = Mat2({0, 0}, {1, 0}, {1, 0}, {0, 0});
  OwnedComplexMatrix S2 = Mat2(s11, {0.4, 0.1}, {0.4, 0.1}, s22);
  ApplyWaveguideCalibration(S2.Get(), thru.Get(), 2, true, true, out.Get(), err);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      ExpectNear(out[i][j], S2[i][j], 1e-14, "both through");

  out[0][0] = {7, 7};
  ApplyWaveguideCalibration(S2.Get(), thru.Get(), 3, true, true, out.Get(), err);
  EXPECT_EQ(err, 100);
  EXPECT_EQ(out[0][0], (Complesso{7, 7}));
}

TEST(Deembedding, YDomainCorrectionAddsStandardDifferenceOnTheSidesPorts) {
  // Port 0 on the left, port 1 on the right, port 2 internal.
  DeembedSetup setup = SetupOf({0, 1, -1}, {2, 2, 0, 0});
  OwnedComplexMatrix Y(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      Y[i][j] = {double(i * 3 + j), 0};
  OwnedComplexMatrix L = Mat2({5, 1}, {1, 0}, {1, 0}, {2, 0.5}); // D = 3 + j0.5, far from resonance
  OwnedComplexMatrix R = Mat2({1, 0}, {1, 0}, {1, 0}, {0.5, 0}); // D = 0.5
  const StandardMatrices stds{L.Get(), R.Get(), nullptr, nullptr};
  OwnedComplexMatrix out(3, 3);
  FmEvents.ClearWindow1Click();
  DeembedFromStandards(Y.Get(), stds, setup, false, 1.0, out.Get());
  ExpectNear(out[0][0], {3, 0.5}, 0, "left");
  ExpectNear(out[1][1], {4.5, 0}, 0, "right");
  ExpectNear(out[2][2], {8, 0}, 0, "internal untouched");
  ExpectNear(out[0][1], {1, 0}, 0, "off-diagonal untouched");

  // A magnetic symmetry wall on the right doubles the left correction; autoOnly takes only
  // automatic sides.
  setup.RightWallPMC = setup.RightWallSymmetry = true;
  setup.AutoDeEmb[0] = true;
  DeembedFromStandards(Y.Get(), stds, setup, true, 1.0, Y.Get()); // in place
  ExpectNear(Y[0][0], {6, 1}, 0, "left doubled");
  ExpectNear(Y[1][1], {4, 0}, 0, "right not automatic");
  EXPECT_EQ(FmEvents.Memo1.Lines.Count(), 0);
}

TEST(Deembedding, NearResonanceWarnsOncePerCallAndOnlyOnceInTheLog) {
  // Ratio term -Re(Y[1][1] / Y[1][0]) of 0.96 on the right and 0.99 on the bottom.
  DeembedSetup setup = SetupOf({1, 3}, {0, 2, 0, 2});
  OwnedComplexMatrix R = Mat2({1, 0}, {-1, 0}, {-1, 0}, {0.96, 0});
  OwnedComplexMatrix B = Mat2({1, 0}, {-1, 0}, {-1, 0}, {0.99, 0});
  OwnedComplexMatrix Y(2, 2);
  FmEvents.ClearWindow1Click();
  for (int repeat = 0; repeat < 2; ++repeat)
    DeembedFromStandards(Y.Get(), {nullptr, R.Get(), nullptr, B.Get()}, setup, false, 7.5, Y.Get());
  ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 2);
  EXPECT_EQ(
      FmEvents.Memo1.Lines[0],
      "CAUTION: possible calibration failure @ 7.5: the right calibration standard is close to multiple "
      "of wavelength");
  EXPECT_EQ(FmEvents.Memo1.Lines[1],
            "hint: you can either use non-zero calibration plane, or modify the size of the calibration "
            "enclosure, or select \"correct calibration near resonance\" in the calibration panel");
  FmEvents.ClearWindow1Click();
}

// A standard whose line loses strongly reads a large ratio term (cosh of its attenuation times
// the cosine of its phase) without being near any resonance: 4 mm of microstrip on a 30 S/m
// substrate at 6 GHz (2.8 Np, 2.8 rad, 12.7 + j11.3 ohm) is not called close to a multiple of the
// wavelength, while the same line lossless near half a wavelength still is.
TEST(Deembedding, LossyStandardIsNotTakenForAResonantOne) {
  DeembedSetup setup = SetupOf({0}, {2, 0, 0, 0});
  // The stored matrix: the negated admittance of the piece, its plane current oriented as the
  // run takes it (Yd[1][1] / Yd[1][0] = cosh(theta)).
  const auto standard = [](std::complex<double> zc, std::complex<double> theta) {
    const std::complex<double> self = -1.0 / (zc * std::tanh(theta)),
                               transfer = -1.0 / (zc * std::sinh(theta));
    return Mat2({self.real(), self.imag()}, {transfer.real(), transfer.imag()},
                {transfer.real(), transfer.imag()}, {self.real(), self.imag()});
  };
  OwnedComplexMatrix Y(1, 1);
  FmEvents.ClearWindow1Click();
  OwnedComplexMatrix lossy = standard({12.7, 11.3}, {2.8, 2.8});
  DeembedFromStandards(Y.Get(), {lossy.Get(), nullptr, nullptr, nullptr}, setup, false, 6.0, Y.Get());
  EXPECT_EQ(FmEvents.Memo1.Lines.Count(), 0);
  OwnedComplexMatrix lossless = standard(50.0, {0, 3.05});
  DeembedFromStandards(Y.Get(), {lossless.Get(), nullptr, nullptr, nullptr}, setup, false, 6.0, Y.Get());
  ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 2);
  EXPECT_EQ(FmEvents.Memo1.Lines[0],
            "CAUTION: possible calibration failure @ 6: the left calibration standard is "
            "close to multiple of wavelength");
  FmEvents.ClearWindow1Click();
}

TEST(Deembedding, CorrectedVariantExtrapolatesFromTheLastGoodFrequency) {
  DeembedSetup setup = SetupOf({0}, {2, 0, 0, 0});
  ResonanceCorrectionState state;
  FmEvents.ClearWindow1Click();
  OwnedComplexMatrix Y(1, 1), out(1, 1);
  // 1 GHz near resonance before any good point: logged, uncorrected difference used.
  OwnedComplexMatrix nearStd = Mat2({5, 5}, {-1, 0}, {-1, 0}, {0.8, 0});
  DeembedFromStandardsCorrected(Y.Get(), {nearStd.Get(), nullptr, nullptr, nullptr}, setup, false, 1.0, state,
                                out.Get());
  ExpectNear(out[0][0], {4.2, 5}, 1e-15, "uncorrected");
  ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 1);
  EXPECT_EQ(FmEvents.Memo1.Lines[0],
            "unable to correct left calibration @1: analysis at a lower minimum frequency is necessary");
  // 2 GHz good: D = 1 + j2 is kept as (1, j1 per GHz).
  OwnedComplexMatrix good = Mat2({1.5, 2}, {-1, 0}, {-1, 0}, {0.5, 0});
  DeembedFromStandardsCorrected(Y.Get(), {good.Get(), nullptr, nullptr, nullptr}, setup, false, 2.0, state,
                                out.Get());
  ExpectNear(out[0][0], {1, 2}, 1e-15, "good");
  // 3 GHz near again: real part carried over, imaginary part scaled to 3 GHz.
  DeembedFromStandardsCorrected(Y.Get(), {nearStd.Get(), nullptr, nullptr, nullptr}, setup, false, 3.0, state,
                                out.Get());
  ExpectNear(out[0][0], {1, 3}, 1e-15, "extrapolated");
  EXPECT_EQ(FmEvents.Memo1.Lines.Count(), 1);
  FmEvents.ClearWindow1Click();
}

} // namespace quelmar

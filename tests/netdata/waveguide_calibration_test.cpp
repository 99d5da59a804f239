/*
 * Checks the waveguide calibration by going backwards: a known error box is turned into the thru
 * and load measurements it would give, and the calibration must return that box, up to signs the
 * measurements cannot fix. The single-mode tests cover the box itself and the text written for it;
 * the multimode ones cover mode order, shorted admittances, both solution methods and the block
 * layout. Frequencies go in as GHz and guide sizes as metres. The FmEvents log is shared by the
 * whole process, so tests that count its lines clear it first.
 */
#include "netdata/waveguide_calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "multimode_fixture.h"
#include "numerics/physical_constants.h"
#include "platform/message_log.h"

namespace quelmar {
namespace {

constexpr double Pi = std::numbers::pi;

double Dist(Complesso a, Complesso b) {
  return std::hypot(a.Re - b.Re, a.Im - b.Im);
}

// TE10 load the calibration expects: matched guide, or -j Y0 cot(beta L) for a short.
Complesso Te10Load(double f, double awg, bool shortStd, double L) {
  const double w = 2 * Pi * f * 1e9;
  // Real only above cut-off: a 0.02 m guide cuts off near 7.49 GHz, below the 9, 10 and 12.5 GHz
  // the test uses.
  const double beta = std::sqrt(w * w * Eps0 * Mu0 - (Pi / awg) * (Pi / awg));
  const double y0 = beta / (w * Mu0);
  return shortStd ? Complesso{0, -y0 / std::tan(beta * L)} : Complesso{y0, 0};
}

TEST(SingleModeCalibration, RecoversTheErrorBoxFromThruAndEitherStandard) {
  // A known reciprocal box [[A, B], [B, C]] (planar side A, guide side C).
  const Complesso A{0.013, -0.004}, B{0.009, 0.006}, C{0.0021, 0.0013};
  const double awg = 0.02, L = 0.004;
  for (const bool shortStd : {false, true})
    for (const double f : {9.0, 10.0, 12.5}) {
      // Thru: two boxes joined at the guide side; standard: the box loaded by the guide.
      const Complesso half = (B * B) / (Complesso{2, 0} * C);
      // At the joint the two guide sides add up to 2C; eliminating that node leaves A - B*B/(2C)
      // and -B*B/(2C), so T11 - T12 gives A back.
      const Complesso T11 = A - half, T12 = Complesso{0, 0} - half;
      const Complesso M11 = A - (B * B) / (C + Te10Load(f, awg, shortStd, L));
      Complesso box[4];
      ASSERT_TRUE(WaveguideErrorBox(f, T11, T12, M11, awg, 1, 1, shortStd, L, box));
      // Written as the negated box with port 1 on the guide; the root keeps Re(-y21) <= 0.
      EXPECT_LT(Dist(box[0], Complesso{-C.Re, -C.Im}), 1e-10 * std::hypot(C.Re, C.Im));
      // B enters the measurements only as B*B, so its sign is lost. The B chosen above has a
      // positive real part, which is the root the function picks; its negative would fail here.
      EXPECT_LT(Dist(box[1], B), 1e-10 * std::hypot(B.Re, B.Im));
      EXPECT_EQ(box[1], box[2]);
      EXPECT_LT(Dist(box[3], Complesso{-A.Re, -A.Im}), 1e-12);
    }
}

TEST(SingleModeCalibration, BelowCutOffIsLoggedAndZeroOrCutOffFrequenciesAreRefused) {
  FmEvents.ClearWindow1Click();
  Complesso box[4]{};
  const Complesso T11{0.01, 0}, T12{-0.005, 0}, M11{0.008, 0.001};
  // 7 GHz is below the 7.49 GHz cut-off, yet the call succeeds: this case only warns, while zero
  // and negative frequencies are refused.
  EXPECT_TRUE(WaveguideErrorBox(7, T11, T12, M11, 0.02, 1, 1, false, 1, box));
  EXPECT_TRUE(WaveguideErrorBox(7, T11, T12, M11, 0.02, 1, 1, false, 1, box)); // logged again
  ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 2);
  EXPECT_EQ(FmEvents.Memo1.Lines[0], "Warning: waveguide below cut-off at f 7 GHz");
  EXPECT_EQ(FmEvents.Memo1.Lines[1], FmEvents.Memo1.Lines[0]);
  const double fc = 1 / (2 * 0.02 * std::sqrt(Eps0 * Mu0)) / 1e9;
  for (const double f : {0.0, -1.0})
    EXPECT_FALSE(WaveguideErrorBox(f, T11, T12, M11, 0.02, 1, 1, false, 1, box));
  // Exactly at cut-off the short's admittance is 0/0.
  double atCutoff = fc;
  for (int k = 0; k < 4; ++k) {
    const double w = 2 * Pi * atCutoff * 1e9;
    if (w * w * Eps0 * Mu0 - (Pi / 0.02) * (Pi / 0.02) == 0) break;
    atCutoff = std::nextafter(atCutoff, k % 2 ? 0.0 : 100.0);
  }
  // Filled with a marker value, so a refusal that still wrote its first result would show.
  Complesso untouched[4]{{1, 1}, {1, 1}, {1, 1}, {1, 1}};
  const double w = 2 * Pi * atCutoff * 1e9;
  // Checked only if the squared propagation constant comes out as exactly zero; with any rounding
  // residue the 0/0 does not arise.
  if (w * w * Eps0 * Mu0 - (Pi / 0.02) * (Pi / 0.02) == 0) {
    EXPECT_FALSE(WaveguideErrorBox(atCutoff, T11, T12, M11, 0.02, 1, 1, true, 1, untouched));
    EXPECT_EQ(untouched[0], (Complesso{1, 1}));
  }
}

TEST(SingleModeCalibration, FileLinesAreWidth23NumbersEachFollowedByABlank) {
  MatrixList thru, load;
  OwnedComplexMatrix t(2, 2), m(1, 1);
  t[0][0] = {0.01, 0.002};
  t[0][1] = {-0.004, 0.001};
  m[0][0] = {0.008, 0.003};
  thru.push_back(OwnedComplexMatrix::CopyOf(t.Get(), 2, 2));
  load.push_back(OwnedComplexMatrix::CopyOf(m.Get(), 1, 1));
  std::string error;
  const std::string text = SingleModeCalibrationText(thru, {10.0}, load, false, 0.02, 1, 1, 1, error);
  EXPECT_TRUE(error.empty());
  const std::string header = "# GHZ Y RI R 1\r\n!Output Calibration file Created by ORLIX_11_1\r\n";
  ASSERT_EQ(text.substr(0, header.size()), header);
  const std::string line = text.substr(header.size());
  // Nine numbers: the frequency and four complex elements of two parts each. At 23 characters plus
  // a blank they take 216, and the line end adds 2.
  EXPECT_EQ(line.size(), 9 * 24 + 2u);
  EXPECT_EQ(line.substr(0, 24), " 1.00000000000000E+0001 ");
  EXPECT_EQ(line.substr(line.size() - 3), " \r\n");

  // A refused point writes nothing.
  EXPECT_TRUE(SingleModeCalibrationText(thru, {0.0}, load, false, 0.02, 1, 1, 1, error).empty());
  // The refused point suppresses the header too, so the error string is what tells a refusal from
  // an empty result.
  EXPECT_FALSE(error.empty());
}

TEST(MultimodeCalibration, ModesSortByCutOffWithTheQuicksortsOrderForEqualKeys) {
  struct Case {
    int count;
    std::vector<std::string> first;
  };
  auto name = [](const TGuideMode& m) {
    return std::string(m.isTE ? "TE" : "TM") + std::to_string(m.m) + std::to_string(m.n);
  };
  // In a 20 x 10 mm guide TE01 and TE20 share a cut-off, as 1/0.01 = 2/0.02. Which one comes
  // second depends on how the sort treats ties, and that changes with the count: TE01 for three
  // modes, TE20 for two.
  for (const Case& c : {Case{3, {"TE10", "TE01", "TE20"}}, Case{2, {"TE10", "TE20"}}}) {
    std::vector<Complesso> y;
    ShortedModeAdmittances(c.count, 10, 0.02, 0.01, 0.005, 1, 1, y);
    const std::vector<TGuideMode> modes = SortedGuideModes(c.count, 0.02, 0.01);
    for (std::size_t k = 0; k < c.first.size(); ++k)
      EXPECT_EQ(name(modes[k]), c.first[k]) << c.count << " modes, position " << k;
    for (std::size_t k = 1; k < modes.size(); ++k)
      EXPECT_LE(CompareModeCutoff(modes[k - 1], modes[k]), 0);
  }
}

TEST(MultimodeCalibration, ShortedAdmittancesFollowTheModeKind) {
  // 20 x 10 mm at 10 GHz: TE10 propagates, TE01 and TE20 are evanescent.
  std::vector<Complesso> y;
  EXPECT_EQ(ShortedModeAdmittances(3, 10, 0.02, 0.01, 0.005, 1, 1, y), 1);
  const double w = 2 * Pi * 10e9;
  const double beta = std::sqrt(w * w * Eps0 * Mu0 - (Pi / 0.02) * (Pi / 0.02));
  EXPECT_NEAR(y[0].Im, -(beta / (w * Mu0)) / std::tan(beta * 0.005), 1e-12);
  // Below cut-off the propagation constant is real, so the short's cotangent becomes a hyperbolic
  // one, with alpha in place of beta.
  const double alpha = std::sqrt((Pi / 0.01) * (Pi / 0.01) - w * w * Eps0 * Mu0);
  EXPECT_NEAR(y[1].Im, -(alpha / (w * Mu0)) / std::tanh(alpha * 0.005), 1e-12);
  for (const Complesso& v : y)
    EXPECT_EQ(v.Re, 0);
}

TEST(MultimodeCalibration, BothMethodsRecoverAKnownBox) {
  const MultimodeFixture fx;
  const double f = 10;
  std::vector<Complesso> match, shorted;
  FillMatchAdmittances(2, match);
  ShortedModeAdmittances(2, f, 0.02, 0.01, 0.006, 1, 1, shorted);
  const OwnedComplexMatrix T = fx.Thru();
  const OwnedComplexMatrix M = fx.Terminated(match);
  const OwnedComplexMatrix S = fx.Terminated(shorted);
  for (const bool eigen : {false, true})
    for (const bool dontInvert : {false, true}) {
      FmEvents.ClearWindow1Click();
      MultimodePoint p;
      p.n = 2;
      p.f = f;
      p.T = T.Get();
      p.M = M.Get();
      // The second standard selects the method: with S the eigenvalue method runs, with null the
      // square root method.
      p.S = eigen ? S.Get() : nullptr;
      p.y1 = match;
      p.y2 = shorted;
      p.dontInvert = dontInvert;
      const OwnedComplexMatrix Z = MultimodeCalibrationMatrix(p);
      // dontInvert flips the sign of the whole matrix, so each expected block below carries the
      // factor s.
      const double s = dontInvert ? -1 : 1;
      // [[-A, -V], [-V^T, W]] with V = B S and W = -S C S, S the sign of each mode.
      double mode[2];
      for (int j = 0; j < 2; ++j) {
        const Complesso v = Z[0][2 + j];
        // Reversing a guide mode changes no measurement, so each mode's sign is read from the
        // result: a positive product means that Z[0][2 + j] points the same way as -s * B[0][j].
        mode[j] = v.Re * -s * fx.B[0][j].Re + v.Im * -s * fx.B[0][j].Im > 0 ? 1 : -1;
      }
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
          EXPECT_LT(Dist(Z[i][j], Complesso{-s * fx.A[i][j].Re, -s * fx.A[i][j].Im}), 1e-12);
          const double b = -s * mode[j];
          EXPECT_LT(Dist(Z[i][2 + j], Complesso{b * fx.B[i][j].Re, b * fx.B[i][j].Im}), 1e-10)
              << (eigen ? "eigenvalue" : "square root") << " method";
          EXPECT_EQ(Z[2 + j][i], Z[i][2 + j]);
          // An element between two guide modes takes both signs, so they cancel on the diagonal.
          const double w = -s * mode[i] * mode[j];
          EXPECT_LT(Dist(Z[2 + i][2 + j], Complesso{w * fx.C[i][j].Re, w * fx.C[i][j].Im}), 1e-10);
        }
      EXPECT_EQ(FmEvents.Memo1.Lines.Count(), 0) << FmEvents.Memo1.Lines.All().front(); // self-tests passed
    }
}

TEST(MultimodeCalibration, BlocksPutEveryRowOnNewLinesOfAtMostFourElements) {
  struct Case {
    int N;
    int lines;
  };
  // Two ports fit on one line; four need a line per row; six split each row into 4 + 2, giving 12
  // lines.
  for (const Case& c : {Case{2, 1}, Case{4, 4}, Case{6, 12}}) {
    OwnedComplexMatrix Z(c.N, c.N);
    std::string text;
    AppendMultimodeBlock(text, 10, Z);
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines) << c.N;
    EXPECT_EQ(lines[0].substr(0, 24), " 1.00000000000000E+0001 ");
    for (std::size_t k = 1; k < lines.size(); ++k)
      EXPECT_EQ(lines[k].substr(0, 7), "       ");
    if (c.N == 2) {
      EXPECT_EQ(lines[0].size(), 9 * 24 - 1u); // no blank after the last number
    } else {
      // A 24-character frequency field, then four elements of two 24-character numbers, each with
      // its trailing blank.
      EXPECT_EQ(lines[0].size(), 24 + 4 * 48u);
      EXPECT_EQ(lines.back().back(), ' ');
    }
  }
}

} // namespace
} // namespace quelmar

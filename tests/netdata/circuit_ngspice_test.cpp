// The circuit solver and the extracted SPICE models against ngspice.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "circuit_fixtures.h"
#include "netdata/net_conversions.h"
#include "netdata/spice_model.h"
#include "netdata/touchstone_import.h"
#include "ngspice_peer.h"
#include "numerics/physical_constants.h"
#include "platform/number_text.h"

namespace quelmar {
namespace {

using Cx = std::complex<double>;
const double kC = 1 / std::sqrt(Mu0Eps0); // the speed of light of the element formulas [m/s]

std::string Num(double v) {
  return FloatToStrF(v, FloatFormat::General, 17, 0);
}

TEST(CircuitPeer, LineAndDividerAgreeWithNgspice) {
  QUELMAR_SKIP_WITHOUT_NGSPICE();
  const double eeff = 4, len = kC / (2.5e9 * std::sqrt(eeff)) / 4; // quarter wave at 2.5 GHz
  const std::vector<double> fs = {1.0, 2.5, 3.7};
  const struct {
    std::vector<std::string> ours;
    std::string theirs;
  } cases[] = {
      {{"P 1", "TL 1 2 " + Num(len) + " 100 4", "P 2"},
       "T1 p1 0 p2 0 Z0=100 TD=" + Num(len * std::sqrt(eeff) / kC)},
      {{"P 1", "R 1 2 100", "R 2 0 100", "P 2"}, "R1 p1 p2 100\nR2 p2 0 100"},
      {{"P 1", "L 1 2 3 nH", "C 2 0 1.5 pF", "R 2 3 20", "C 3 0 0.5 pF", "P 3"},
       "L1 p1 n2 3n\nC1 n2 0 1.5p\nR1 n2 p2 20\nC2 p2 0 0.5p"},
  };
  for (const auto& c : cases) {
    const auto peer = NgspiceS(c.theirs, 2, fs, "circuit");
    for (std::size_t k = 0; k < fs.size(); ++k) {
      const Solved s = SolveNetlist(c.ours, fs[k]);
      ASSERT_EQ(s.Error, "");
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
          EXPECT_NEAR(std::abs(s(i, j) - peer[k][i][j]), 0, 1e-9) << c.ours[1] << " f=" << fs[k];
    }
  }
}

// A reciprocal two-port as a pi network whose every branch is a series R-L in parallel with a
// series R-L-C: one real pole and one complex pair, a numerator of degree 2 with a non-zero
// constant, so three frequency points determine each branch's fit exactly.
Cx Branch(double w, double R1, double L1, double R2, double L2, double C2) {
  const Cx j(0, 1);
  return 1.0 / (R1 + j * w * L1) + 1.0 / (R2 + j * w * L2 + 1.0 / (j * w * C2));
}

OwnedComplexMatrix SyntheticY(double fGHz) {
  const double w = 2 * std::numbers::pi * fGHz * 1e9;
  const Cx y1 = Branch(w, 10, 2e-9, 5, 1e-9, 2e-12);
  const Cx y12 = Branch(w, 20, 3e-9, 8, 2e-9, 1e-12);
  const Cx y2 = Branch(w, 15, 1.5e-9, 3, 0.5e-9, 3e-12);
  OwnedComplexMatrix Y(2, 2);
  const Cx v[2][2] = {{y1 + y12, -y12}, {-y12, y2 + y12}};
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      Y[r][c] = {v[r][c].real(), v[r][c].imag()};
  return Y;
}

OwnedComplexMatrix ToS(const OwnedComplexMatrix& Y) {
  OwnedComplexMatrix S(2, 2);
  PComplexMatrix s = S.Get();
  ConvertYToS(s, Y.Get(), 2, {50, 0});
  return S;
}

// The model interpolates the data at every fit frequency; its element values carry 8
// significant digits, so ours and ngspice's re-simulations match the source S to about 1e-6.
TEST(SpiceModelPeer, ExtractedModelReproducesTheDataInOurSolverAndInNgspice) {
  const std::vector<double> fs = {1.0, 2.0, 3.0};
  MatrixList data;
  for (double f : fs)
    data.push_back(SyntheticY(f));
  std::vector<std::string> lines;
  ExtractFosterModel(data, fs, 2, "two port", lines);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2], ".SUBCKT twoport 1 2");
  EXPECT_EQ(lines.back(), ".ENDS");
  std::vector<std::string> netlist = {"P 1", "P 2"};
  std::string body;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].find("CAUTION"), std::string::npos) << lines[i];
    EXPECT_EQ(lines[i].find("FAILURE"), std::string::npos) << lines[i];
    if (i >= 3 && i + 1 < lines.size()) netlist.push_back(lines[i]);
    body += lines[i] + "\n";
  }
  body += "XM p1 p2 twoport";

  for (std::size_t k = 0; k < fs.size(); ++k) {
    const Solved s = SolveNetlist(netlist, fs[k]);
    ASSERT_EQ(s.Error, "");
    const OwnedComplexMatrix expected = ToS(data[k]);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        EXPECT_NEAR(std::abs(s(i, j) - Cx(expected[i][j].Re, expected[i][j].Im)), 0, 1e-6) << fs[k];
  }
  QUELMAR_SKIP_WITHOUT_NGSPICE();
  const auto peer = NgspiceS(body, 2, fs, "spice");
  for (std::size_t k = 0; k < fs.size(); ++k) {
    const OwnedComplexMatrix expected = ToS(data[k]);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        EXPECT_NEAR(std::abs(peer[k][i][j] - Cx(expected[i][j].Re, expected[i][j].Im)), 0, 1e-6) << fs[k];
  }
}

// The open-stub example's de-embedded Y, fitted at all 17 points (3 to 7 GHz), at every second
// point and at the last five, interpolates into models whose element values span many decades,
// half of them negative. The check's figure is the netlist's own response: it equals 60-digit
// arithmetic of the written netlist (golden values below). The 17-point model as it was written
// with the series resistors of its all but lossless resonators (|R| from 3e-12 to 1.9e15 ohm) is
// the same fit to the last digit, but a double-precision simulator misses it by far more than the
// tolerance: the check says so separately, and ngspice finds the same. Written with those
// resistors shorted (|R| from 3.3e-6 ohm), ngspice reproduces the data to the check's own figure.
TEST(SpiceModelPeer, ReportedDeviationIsExactAndTheDoublePrecisionWarningMatchesNgspice) {
  CreateResultLists();
  std::string error;
  LoadNetMatrixFromFile(QUELMAR_TEST_DATA "/netdata/open_stub_17.y2p", error);
  ASSERT_EQ(error, "");
  ASSERT_EQ(ExtDataSources[0].Frequencies.size(), 17u);
  const struct {
    std::size_t first, step;
    const char* written; // a netlist as written before, else the extraction's own
    double exact;        // worst |dS| of the netlist in 60-digit arithmetic
    double atGHz;
    double smallestR, largestR; // [ohm]
    bool beyondDouble;
  } cases[] = {
      {0, 1, "open_stub_17_unshorted.cir", 1.18640e-5, 3.75, 2.96e-12, 1.89e15, true},
      {0, 1, nullptr, 1.18640e-5, 3.75, 3.32e-6, 1.89e15, false},
      {0, 2, nullptr, 2.14065e-4, 7, 5.43e-6, 1.01e16, false},
      {12, 1, nullptr, 2.23207e-7, 6, 1.94e-7, 1.2e12, false},
  };
  for (const auto& c : cases) {
    MatrixList data;
    std::vector<double> fs;
    for (std::size_t k = c.first; k < ExtDataSources[0].Frequencies.size(); k += c.step) {
      fs.push_back(ExtDataSources[0].Frequencies[k]);
      data.push_back(OwnedComplexMatrix::CopyOf(ExtDataSources[0].Matrices[k].Get(), 2, 2));
    }
    std::vector<std::string> lines;
    if (c.written) {
      std::ifstream in(std::string(QUELMAR_TEST_DATA "/netdata/") + c.written);
      for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    } else {
      ExtractFosterModel(data, fs, 2, "stub", lines);
    }
    const std::string what = std::to_string(fs.size()) + " points" + (c.written ? ", written before" : "");
    ASSERT_EQ(lines.back(), ".ENDS") << what;
    const TSpiceModelCheck check = CheckSpiceModel(lines, data, fs, 2);
    ASSERT_TRUE(check.Evaluated) << check.Error;
    EXPECT_NEAR(check.WorstDeltaS, c.exact, 1e-4 * c.exact) << what;
    EXPECT_EQ(check.AtGHz, c.atGHz) << what;
    EXPECT_NEAR(check.R.Smallest, c.smallestR, 1e-2 * c.smallestR) << what;
    EXPECT_NEAR(check.R.Largest, c.largestR, 1e-2 * c.largestR) << what;
    EXPECT_TRUE(check.Good()) << what;
    EXPECT_EQ(check.BeyondDoublePrecision(), c.beyondDouble) << what << ": " << check.RoundOffDeltaS;
    std::size_t warnings = 0;
    for (const std::string& line : SpiceModelCheckLines(check))
      warnings += line.starts_with("* WARNING") ? 1 : 0;
    EXPECT_EQ(warnings, c.beyondDouble ? 1u : 0u) << what;
    if (!NgspiceAvailable()) continue;
    std::string body;
    for (const std::string& line : lines)
      body += line + "\n";
    const auto peer = NgspiceS(body + "XM p1 p2 stub", 2, fs, "stub" + std::to_string(fs.size()));
    double worst = 0, at = 0;
    for (std::size_t k = 0; k < fs.size(); ++k) {
      const OwnedComplexMatrix expected = ToS(data[k]);
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
          const double d = std::abs(peer[k][i][j] - Cx(expected[i][j].Re, expected[i][j].Im));
          if (d > worst) {
            worst = d;
            at = fs[k];
          }
        }
    }
    std::printf("%s: |R| %.3g to %.3g ohm, worst |dS| %.3g at %g GHz, double-precision round-off %.3g at %g "
                "GHz, ngspice %.3g at %g GHz\n",
                what.c_str(), check.R.Smallest, check.R.Largest, check.WorstDeltaS, check.AtGHz,
                check.RoundOffDeltaS, check.RoundOffAtGHz, worst, at);
    EXPECT_EQ(worst > kSpiceModelTolerance, c.beyondDouble) << what << ": " << worst;
    if (c.beyondDouble) {
      // Round-off decides both figures; they miss the same fit point by far more than the tolerance.
      EXPECT_GT(check.RoundOffDeltaS, 10 * kSpiceModelTolerance);
      EXPECT_GT(worst, 10 * kSpiceModelTolerance);
      EXPECT_EQ(check.RoundOffAtGHz, at);
    } else {
      // ngspice finds the deviation the check reports, where it reports it.
      EXPECT_NEAR(worst, check.WorstDeltaS, 0.01 * check.WorstDeltaS + 1e-8) << what;
      EXPECT_EQ(at, check.AtGHz) << what;
    }
  }
  CreateResultLists();
}

} // namespace
} // namespace quelmar

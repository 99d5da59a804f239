#include <cmath>
#include <filesystem>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "netdata/network_store.h"
#include "netdata/touchstone_export.h"
#include "netdata/touchstone_import.h"
#include "platform/message_log.h"

#include "matrix_builders.h"
#include "one_port_left.h"
#include "target_kinds.h"
#include "temp_folder.h"

namespace quelmar {

namespace {

namespace fs = std::filesystem;

struct PortData {
  Complesso Zo{50, 0};
  std::string ZoExpRe, ZoExpIm;
};

OwnedComplexMatrix Scalar(Complesso v) {
  OwnedComplexMatrix m(1, 1);
  m[0][0] = v;
  return m;
}

// A quarter-wave 50-ohm line: Y = [[0, j/50], [j/50, 0]], S = [[0, -j], [-j, 0]].
OwnedComplexMatrix QuarterWave() {
  return Mat2({0, 0}, {0, 0.02}, {0, 0.02}, {0, 0});
}

class ExportTest : public ::testing::Test {
protected:
  void SetUp() override {
    CreateResultLists();
    FmEvents.ClearWindow1Click();
  }
  void TearDown() override {
    CreateResultLists();
    FmEvents.ClearWindow1Click();
  }
  // One-port structure: its port on the left wall, with a 2-port left standard.
  ExportInputs OnePortOnTheLeft() {
    ports_.assign(1, PortData{});
    return OnePortOnTheLeftWall({&ports_[0].Zo, &ports_[0].ZoExpRe, &ports_[0].ZoExpIm});
  }
  std::vector<PortData> ports_;
};

} // namespace

TEST_F(ExportTest, DeembeddedExportStopsWhereTheStandardsEndRawExportDoesNot) {
  ExportInputs in = OnePortOnTheLeft();
  for (int k = 0; k < 3; ++k) {
    OwnedComplexMatrix y = Scalar({0.01 * (k + 1), 0.001});
    InsertResultMatrix(1.0 + k, k, y.Get(), 1);
    if (k < 2) {
      OwnedComplexMatrix std = QuarterWave();
      InsertDeembedMatrix(1.0 + k, k, std.Get(), 2, 0);
    }
  }
  ExportTouchstone("", true, false, false, 0, 0.02, false, in);
  EXPECT_EQ(ListCalibratedMatrices.size(), 2u);

  // Without de-embedding every point is written; the file reads back as the raw matrices.
  const TempFolder temp;
  const fs::path file = temp.Dir() / "export.y1p";
  ExportTouchstone(file.string(), false, false, false, 0, 0.02, true, in);
  std::string error;
  LoadNetMatrixFromFile(file.string(), error);
  fs::remove(file);
  ASSERT_EQ(error, "");
  ASSERT_EQ(ExtDataSources[0].Frequencies, (std::vector<double>{1, 2, 3}));
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(ExtDataSources[0].Matrices[k][0][0].Re, 0.01 * (k + 1), 1e-15);
    EXPECT_NEAR(ExtDataSources[0].Matrices[k][0][0].Im, 0.001, 1e-15);
  }
  EXPECT_EQ(ListCalibratedMatrices.size(), 2u); // only the de-embedded road keeps matrices
}

// The export over each kind of thing at its name: a regular file is written and a link replaced
// (what it leads to stays as it was); a FIFO, a socket, a folder or a device is refused, named in
// the error, and left as it was.
TEST_F(ExportTest, ExportLeavesWhatIsNotARegularFileAsItWas) {
  ExportInputs in = OnePortOnTheLeft();
  OwnedComplexMatrix y = Scalar({0.01, 0.001});
  InsertResultMatrix(1.0, 0, y.Get(), 1);
  const TempFolder temp;
  const std::string path = temp.Path("export.y1p");
  for (const TTargetRow& row : TargetKinds()) {
    SCOPED_TRACE(row.Name);
    if (const std::string why = MakeTarget(row.Kind, path); !why.empty()) {
      std::cout << row.Name << " skipped: " << why << "\n";
      continue;
    }
    const std::string before = TargetIdentity(path);
    std::string error;
    try {
      ExportTouchstone(path, false, false, false, 0, 0.02, true, in);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    if (row.Written) {
      EXPECT_EQ(error, "");
      EXPECT_FALSE(fs::is_symlink(path));
      EXPECT_GT(fs::file_size(path), 3u);
    } else {
      EXPECT_EQ(error, "Writing of file " + path + " failed: " + path + " is not a regular file");
      EXPECT_EQ(TargetIdentity(path), before);
    }
    if (row.Kind == TTargetKind::Link) {
      EXPECT_EQ(fs::file_size(path + ".target"), 3u);
    }
    RemoveTarget(path);
  }
}

TEST_F(ExportTest, StandardAsNetworkAndReferenceToPortRoads) {
  ExportInputs in = OnePortOnTheLeft();
  ports_[0].Zo = {75, 0};
  // Raw port: 75 ohm load seen as y = 1/75, S(50) = 0.2 (reflection of 75 ohm at 50 ohm).
  OwnedComplexMatrix y = Scalar({1.0 / 75, 0});
  InsertResultMatrix(1.0, 0, y.Get(), 1);
  OwnedComplexMatrix std = QuarterWave();
  InsertDeembedMatrix(1.0, 0, std.Get(), 2, 0);
  TExportRoad asNetwork(in, true, false, false, 2, 0.02);
  OwnedComplexMatrix r;
  char letter = '?';
  double f = 0;
  ASSERT_TRUE(asNetwork.Compute(0, r, letter, f));
  // Seen through the quarter-wave standard: E22 + E12 E21 s / (1 - E11 s) = (-j)(-j) 0.2 = -0.2.
  EXPECT_EQ(letter, 'S');
  EXPECT_NEAR(r[0][0].Re, -0.2, 1e-14);
  EXPECT_NEAR(r[0][0].Im, 0, 1e-14);

  // Referred to the port, the correction Y00 - Y11 of this standard is 0: S is 0.2 at 50 ohm,
  // and 0 without de-embedding, where the port's own 75 ohm is the reference.
  TExportRoad toPort(in, true, true, false, 2, 0.02);
  ASSERT_TRUE(toPort.Compute(0, r, letter, f));
  EXPECT_NEAR(r[0][0].Re, 0.2, 1e-14);
  TExportRoad raw(in, false, false, false, 2, 0.02);
  ASSERT_TRUE(raw.Compute(0, r, letter, f));
  EXPECT_NEAR(r[0][0].Re, 0, 1e-14);
  EXPECT_NEAR(r[0][0].Im, 0, 1e-14);
}

// What the run checks before it exports de-embedded results. Seen through the quarter-wave
// standard a raw reflection s becomes -s: an open port (Y = 0, s = 1) gives S = -1, whose I + S
// has no inverse, so no de-embedded Y exists at that frequency; a 75-ohm load gives |S| = 0.2. A
// de-embedding the run withheld gives no point to any road, and its file is not written.
TEST_F(ExportTest, DeembeddingWithoutAResultIsToldAndAWithheldOneGivesNothing) {
  ExportInputs in = OnePortOnTheLeft();
  const Complesso raw[2] = {{0, 0}, {1.0 / 75, 0}};
  for (int k = 0; k < 2; ++k) {
    OwnedComplexMatrix y = Scalar(raw[k]);
    InsertResultMatrix(1.0 + k, k, y.Get(), 1);
    OwnedComplexMatrix std = QuarterWave();
    InsertDeembedMatrix(1.0 + k, k, std.Get(), 2, 0);
  }
  const std::vector<double> sigma = DeembeddedSingularValues(in);
  ASSERT_EQ(sigma.size(), 2u);
  EXPECT_TRUE(std::isnan(sigma[0]));
  EXPECT_NEAR(sigma[1], 0.2, 1e-12);

  const TempFolder temp;
  const fs::path file = temp.Dir() / "deemb.y1p";
  WithholdDeembedding(true);
  EXPECT_FALSE(deembAvailable(in.Setup.SideHasPorts));
  EXPECT_EQ(TExportRoad(in, true, false, false, 0, 0.0).Count(), 0);
  EXPECT_EQ(TExportRoad(in, false, false, false, 0, 0.0).Count(), 2); // the raw results stay
  FmEvents.ClearWindow1Click();
  ExportTouchstone(file.string(), true, false, false, 0, 0.0, true, in);
  EXPECT_FALSE(fs::exists(file));
  ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 1);
  EXPECT_EQ(FmEvents.Memo1.Lines[0],
            "Error: the de-embedded results are withheld (their de-embedding failed the "
            "checks the log names): " +
                file.string() + " is not written");
  // New results bring the de-embedding back.
  EmptySimulationLists();
  EXPECT_FALSE(DeembeddingWithheld());
}

// An admittance beyond the 1e9 S the conversions to S hold is clipped on its way: what comes out is
// the de-embedding of the clip (a conductivity beyond any material gave 1e9 - j1e9 S at every
// frequency). The road says so for the raw Y, a standard and a de-embedded result that large;
// admittances within the limit, however large, are no clip.
TEST_F(ExportTest, DeembeddingThroughAClippedAdmittanceIsTold) {
  ExportInputs in = OnePortOnTheLeft();
  const struct {
    const char* name;
    Complesso raw;
    double standardScale; // of the quarter-wave standard's admittances
  } cases[] = {
      {"raw Y of 7.3e13 S", {5.0e13, -5.1e13}, 1},
      {"a standard of 1.2e9 S", {1.0 / 75, 0}, 6e10},
      {"within the limit", {4e8, -9e8}, 1},
      // Seen through the quarter wave, a nearly open port is a near short: Y = 1 / (50^2 j1e-13).
      {"de-embedded to 4e9 S", {0, 1e-13}, 1},
  };
  for (int k = 0; k < 4; ++k) {
    OwnedComplexMatrix y = Scalar(cases[k].raw);
    InsertResultMatrix(1.0 + k, k, y.Get(), 1);
    OwnedComplexMatrix std = QuarterWave();
    for (int r = 0; r < 2; ++r)
      for (int q = 0; q < 2; ++q)
        std[r][q].Im *= cases[k].standardScale;
    InsertDeembedMatrix(1.0 + k, k, std.Get(), 2, 0);
  }
  const std::vector<double> clipped = DeembeddedClippedAdmittances(in);
  ASSERT_EQ(clipped.size(), 4u);
  EXPECT_EQ(clipped[0], 5.1e13) << cases[0].name;
  EXPECT_DOUBLE_EQ(clipped[1], 1.2e9) << cases[1].name;
  EXPECT_EQ(clipped[2], 0.0) << cases[2].name;
  EXPECT_NEAR(clipped[3], 4e9, 4e6) << cases[3].name;
}

// A host reads one frequency at a time: each point computed alone is the whole road's, and costs
// that point only, or with the resonance correction the points back to the last one clear of
// resonance (its correction is carried from there).
TEST_F(ExportTest, OnePointAloneIsTheWholeRoadsAndCostsOnlyWhatItDependsOn) {
  constexpr int kPoints = 7;
  for (int k = 0; k < kPoints; ++k) {
    OwnedComplexMatrix y = Scalar({0.01 * (k + 1), 0.002 * k});
    InsertResultMatrix(1.0 + k, k, y.Get(), 1);
    // Points 2 to 4 have a standard near resonance: -Re(Y11 / Y10) is 0.9 there, -0.1 elsewhere.
    const Complesso y10{0.001 * k, 0.02};
    const double ratio = k >= 2 && k <= 4 ? -0.9 : 0.1;
    OwnedComplexMatrix std = Mat2({0.004 + 0.001 * k, 0.01 * k}, y10, y10, {ratio * y10.Re, ratio * y10.Im});
    InsertDeembedMatrix(1.0 + k, k, std.Get(), 2, 0);
  }
  for (const bool correct : {false, true}) {
    SCOPED_TRACE(correct ? "corrected near resonance" : "plain");
    ExportInputs in = OnePortOnTheLeft();
    in.Env.CorrectNearResonance = correct;
    TExportRoad whole(in, true, false, false, 0, 0.0);
    ASSERT_EQ(whole.Count(), kPoints);
    for (int k = 0; k < kPoints; ++k) {
      OwnedComplexMatrix expected, alone;
      char letter = '?';
      double f = 0;
      ASSERT_TRUE(whole.Compute(k, expected, letter, f));
      TExportRoad one(in, true, false, false, 0, 0.0);
      ASSERT_TRUE(one.ComputeOne(k, alone, letter, f));
      EXPECT_EQ(f, 1.0 + k);
      EXPECT_EQ(alone[0][0].Re, expected[0][0].Re) << k;
      EXPECT_EQ(alone[0][0].Im, expected[0][0].Im) << k;
      EXPECT_EQ(one.Computed(), correct && k >= 2 && k <= 4 ? k : 1) << k;
    }
  }
}

TEST_F(ExportTest, TE10WaveImpedanceAboveAndBelowCutOff) {
  // a = 20 mm, air: cut-off c / 2a = 7.49 GHz.
  const Complesso above = TE10WaveImpedance(10, 0.02, 1);
  EXPECT_NEAR(above.Re, 569, 1);
  EXPECT_EQ(above.Im, 0);
  EXPECT_EQ(FmEvents.Memo1.Lines.Count(), 0);
  const Complesso below = TE10WaveImpedance(7, 0.02, 1);
  EXPECT_EQ(below.Re, 0);
  EXPECT_NEAR(below.Im, 985, 1);
  TE10WaveImpedance(7, 0.02, 1); // another chart at the same frequency: a line each time
  TE10WaveImpedance(6, 0.02, 1);
  ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 3);
  EXPECT_EQ(FmEvents.Memo1.Lines[0], "Warning: waveguide below cut-off at f 7 GHz");
  EXPECT_EQ(FmEvents.Memo1.Lines[1], "Warning: waveguide below cut-off at f 7 GHz");
  EXPECT_EQ(FmEvents.Memo1.Lines[2], "Warning: waveguide below cut-off at f 6 GHz");
}

TEST_F(ExportTest, WaveguideCalibrationUsesTheCalibrationFrequenciesAndRestoresPortReferences) {
  // Two ports inside the structure (no standards), a calibration source whose error box is a
  // quarter-wave line, frequencies equal to the simulation's within 1e-9 GHz.
  ExportInputs in;
  in.Setup.n = 2;
  ShapePorts a, b;
  a.ViaPort = 0;
  b.ViaPort = 1;
  in.Setup.Shapes = {a, b};
  ports_.assign(2, PortData{});
  ports_[0].ZoExpRe = "50";
  for (auto& p : ports_)
    in.Ports.push_back({&p.Zo, &p.ZoExpRe, &p.ZoExpIm});
  in.Env.CbCalibration = in.Env.CalibratePort1 = in.Env.CalibrationOK = true;
  in.Env.IndexCalibration = 0;

  OwnedComplexMatrix y = Mat2({0.03, 0.01}, {-0.01, 0}, {-0.01, 0}, {0.02, -0.01});
  InsertResultMatrix(10.0, 0, y.Get(), 2);
  MatrixList cal;
  cal.push_back(QuarterWave());
  AppendDataSet(std::move(cal), {10.0 + 1e-10}, 2, "CAL.Y2P");

  for (bool deEmb : {false, true}) {
    TExportRoad plain(in, deEmb, false, false, 2, 0.02), te10(in, deEmb, false, true, 2, 0.02);
    OwnedComplexMatrix s50, ste;
    char letter = '?';
    double f = 0;
    ASSERT_TRUE(plain.Compute(0, s50, letter, f));
    EXPECT_EQ(f, 10.0 + 1e-10) << deEmb;
    EXPECT_EQ(letter, 'S');
    ASSERT_TRUE(te10.Compute(0, ste, letter, f));
    EXPECT_GT(std::abs(ste[0][0].Re - s50[0][0].Re), 1e-3) << deEmb; // port 1 referred to ~569 ohm
    EXPECT_EQ(ports_[0].Zo, (Complesso{50, 0})) << deEmb;
    EXPECT_EQ(ports_[0].ZoExpRe, "50") << deEmb;
  }
  // A guide without a positive width has no TE10 impedance to refer a port to: the point is left
  // out, and the log says why, rather than a scattering matrix of a port referred to 0 ohm.
  for (bool deEmb : {false, true}) {
    FmEvents.ClearWindow1Click();
    TExportRoad noWidth(in, deEmb, false, true, 2, 0.0);
    OwnedComplexMatrix r;
    char letter = '?';
    double f = 0;
    ASSERT_TRUE(noWidth.Compute(0, r, letter, f));
    EXPECT_TRUE(noWidth.Skipped()) << deEmb;
    ASSERT_EQ(FmEvents.Memo1.Lines.Count(), 1);
    EXPECT_EQ(FmEvents.Memo1.Lines[0],
              "Warning: no TE10 wave impedance at f 10.0000000001 GHz for a waveguide 0 m wide; the point is "
              "left out");
  }
  // An expression of the other port that fails to evaluate escapes, but the calibrated port
  // still gets its own reference back.
  ports_[1].ZoExpRe = "not a number";
  TExportRoad failing(in, true, false, true, 2, 0.02);
  OwnedComplexMatrix r;
  char letter = '?';
  double f = 0;
  EXPECT_ANY_THROW(failing.Compute(0, r, letter, f));
  EXPECT_EQ(ports_[0].Zo, (Complesso{50, 0}));
  EXPECT_EQ(ports_[0].ZoExpRe, "50");
}

} // namespace quelmar

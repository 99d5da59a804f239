#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/measurements.h"
#include "charts/trace_settings.h"
#include "numerics/complex_matrix.h"

namespace quelmar {
namespace {

constexpr double Pi = std::numbers::pi;

OwnedComplexMatrix Mat2(Complesso a, Complesso b, Complesso c, Complesso d) {
  OwnedComplexMatrix m(2, 2);
  m[0][0] = a;
  m[0][1] = b;
  m[1][0] = c;
  m[1][1] = d;
  return m;
}

TEST(Measurements, WrappedPhaseFoldsTheThirdQuadrantIntoMinusPiToPi) {
  struct Case {
    Complesso c;
    double phase;
  } cases[] = {
      {{1, 0}, 0},        {{0, 1}, Pi / 2},   {{-1, 0}, Pi}, {{-1, -1}, -3 * Pi / 4},
      {{0, -1}, -Pi / 2}, {{1, -1}, -Pi / 4},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(WrappedPhase(c.c), c.phase, 1e-15) << c.c.Re << " " << c.c.Im;
}

TEST(Measurements, FormulasOnHandMadeMatrices) {
  struct Case {
    const char* what;
    int measurement;
    OwnedComplexMatrix M;
    MeasurementPorts ports;
    int part;
    bool dB;
    double value;
  };
  std::vector<Case> cases;
  // Q of y = 0.02 + j0.1: 0.1 / 0.02 = 5; in dB 20 log10 5.
  cases.push_back({"Q", MeasQ, Mat2({0.02, 0.1}, {}, {}, {}), {}, 0, false, 5});
  cases.push_back({"Q dB", MeasQ, Mat2({0.02, 0.1}, {}, {}, {}), {}, 0, true, 20 * std::log10(5.0)});
  // A port with no (or negative) conductance is capped at 1e-80: |0.5 / 1e-80|.
  cases.push_back({"Q lossless", MeasQ, Mat2({-0.01, 0.5}, {}, {}, {}), {}, 0, false, 0.5e80});
  // Q reads the "To Port" diagonal, never the "From Port".
  cases.push_back({"Q port 2", MeasQ, Mat2({1, 0}, {}, {}, {0.1, -0.3}), {1, 0, 0, 0}, 0, false, 3});
  // VSWR of |S11| = 0.5: 1.5 / 0.5 = 3; of |S11| = 2: 3 / -1 = -3, and dB of a negative is -2e101.
  cases.push_back({"VSWR", MeasVSWR, Mat2({0, 0.5}, {}, {}, {}), {}, 0, false, 3});
  cases.push_back({"VSWR dB", MeasVSWR, Mat2({0.3, 0.4}, {}, {}, {}), {}, 0, true, 20 * std::log10(3.0)});
  cases.push_back({"VSWR active", MeasVSWR, Mat2({2, 0}, {}, {}, {}), {}, 0, false, -3});
  cases.push_back({"VSWR active dB", MeasVSWR, Mat2({2, 0}, {}, {}, {}), {}, 0, true, -2e101});
  // Losses of row 1: |0.6|^2 + |0.8j|^2 = 1 (0 dB); of [0.5, 0.5]: 0.5 = -3.0103 dB (10 log10).
  cases.push_back({"lossless row", MeasLosses, Mat2({0.6, 0}, {0, 0.8}, {}, {}), {}, 0, false, 1});
  cases.push_back({"lossless row dB", MeasLosses, Mat2({0.6, 0}, {0, 0.8}, {}, {}), {}, 0, true, 0});
  cases.push_back({"half lost dB",
                   MeasLosses,
                   Mat2({}, {}, {0.5, 0}, {0, 0.5}),
                   {1, 0, 0, 0},
                   0,
                   true,
                   10 * std::log10(0.5)});
  // Phase difference S12 / S21 with S12 = j, S21 = 1: 90 degrees; dB of 90; zero reference: 0.
  cases.push_back(
      {"phase difference", MeasPhaseDifference, Mat2({}, {0, 1}, {1, 0}, {}), {0, 1, 1, 0}, 0, false, 90});
  cases.push_back({"phase difference dB",
                   MeasPhaseDifference,
                   Mat2({}, {0, 1}, {1, 0}, {}),
                   {0, 1, 1, 0},
                   0,
                   true,
                   20 * std::log10(90.0)});
  cases.push_back(
      {"zero reference", MeasPhaseDifference, Mat2({}, {0, 1}, {0, 0}, {}), {0, 1, 1, 0}, 0, false, 0});
  // Parts of S21 = 3 + 4j: 5, 3, 4, atan2(4, 3) in degrees; dB of Re -3 is 20 log10 3.
  const MeasurementPorts s21{1, 0, 0, 0};
  cases.push_back({"mag", MeasS, Mat2({}, {}, {3, 4}, {}), s21, PartMag, false, 5});
  cases.push_back({"re", MeasS, Mat2({}, {}, {3, 4}, {}), s21, PartRe, false, 3});
  cases.push_back({"im", MeasY, Mat2({}, {}, {3, 4}, {}), s21, PartIm, false, 4});
  cases.push_back({"angle", MeasZ, Mat2({}, {}, {3, 4}, {}), s21, PartAngle, false, 53.13010235415598});
  cases.push_back({"re dB", MeasS, Mat2({}, {}, {-3, 4}, {}), s21, PartRe, true, 20 * std::log10(3.0)});
  cases.push_back({"mag dB of 0", MeasS, Mat2({}, {}, {}, {}), s21, PartMag, true, -2e101});

  for (const Case& c : cases)
    EXPECT_NEAR(MeasurementValue(c.measurement, c.M.Get(), 2, c.ports, c.part, c.dB), c.value,
                1e-12 * std::max(1.0, std::abs(c.value)))
        << c.what;
}

TEST(Measurements, GroupDelayUnwrapsAcrossThePiCut) {
  auto phasor = [](double phase) { return Mat2({std::cos(phase), std::sin(phase)}, {}, {}, {}); };
  struct Case {
    double prevPhase, phase, fp, f, delay;
  } cases[] = {
      // A 0.5 ns line: phase -2 pi f 0.5; from 1 to 1.1 GHz the step is -0.1 pi: 0.5 ns.
      {-Pi * 1.0, -Pi * 1.1 + 2 * Pi, 1.0, 1.1, 0.5},
      // Phase from -3 to +3 rad is a step of 6 - 2 pi backwards: (2 pi - 6) / (2 pi 0.1).
      {-3, 3, 2.0, 2.1, (2 * Pi - 6) / (2 * Pi * 0.1)},
      // And from +3 to -3 the step of -6 is 2 pi - 6 forwards: a negative delay.
      {3, -3, 2.0, 2.1, -(2 * Pi - 6) / (2 * Pi * 0.1)},
  };
  for (const Case& c : cases) {
    OwnedComplexMatrix P = phasor(c.prevPhase), M = phasor(c.phase);
    EXPECT_NEAR(GroupDelayStep(M.Get(), P.Get(), c.f, c.fp, 0, 0), c.delay, 1e-12) << c.prevPhase;
  }
}

TEST(Measurements, CustomExpressionsReadTheScatteringMatrixOneBased) {
  TParser parser;
  OwnedComplexMatrix S = Mat2({0.1, 0.2}, {0.3, 0.4}, {0.5, 0.6}, {0.7, 0.8});
  // Everything after the first ":" is the expression, even when it holds another ":".
  EXPECT_NEAR(CustomMeasurementValue(parser, "Mine:ReS1_2*10+ImS2_1", S.Get(), 2, false), 3.6, 1e-14);
  EXPECT_NEAR(CustomMeasurementValue(parser, "Gain:ReS2_2-ImS1_1", S.Get(), 2, true), 20 * std::log10(0.5),
              1e-12);
  EXPECT_ANY_THROW(CustomMeasurementValue(parser, "Bad:ReS1_1+", S.Get(), 2, false));
  EXPECT_ANY_THROW(CustomMeasurementValue(parser, "Out:ReS3_3", S.Get(), 2, false));
}

TEST(TraceSettings, MarkerItemsAndPointKindsMapBothWays) {
  // "Downtriangle" is point kind 6 and "Ball" the custom kind 4.
  EXPECT_EQ(MarkerOfPointKind(6), MarkerDownTriangle);
  EXPECT_EQ(PointKindOfMarker[MarkerBall], 4);
  for (int item = 0; item < 7; ++item)
    EXPECT_EQ(MarkerOfPointKind(PointKindOfMarker[static_cast<std::size_t>(item)]), item);
}

} // namespace
} // namespace quelmar

namespace quelmar {

// The left axis names what the trace shows, element "to, from" as in S21, with its unit. A chart
// of a project without ports (its port choices -1) names the quantity alone, never a port 0.
TEST(Measurements, QuantityCaptionNamesTheElementAndItsUnit) {
  struct Case {
    int meas, part, to, from;
    bool dB;
    std::string want;
  };
  const Case cases[] = {
      {MeasS, PartMag, 1, 0, true, "|S21| [dB]"},
      {MeasS, PartMag, 0, 0, false, "|S11|"},
      {MeasZ, PartRe, 0, 0, false, "Re Z11 [\u03a9]"},
      {MeasY, PartAngle, 0, 1, false, "Phase Y12 [deg]"},
      {MeasY, PartIm, 1, 1, false, "Im Y22 [S]"},
      {MeasPhaseDifference, PartMag, 1, 0, false, "Phase difference [deg]"},
      {MeasS, PartMag, -1, -1, false, "|S|"},
      {MeasS, PartMag, -1, -1, true, "|S| [dB]"},
      {MeasY, PartRe, -1, -1, false, "Re Y [S]"},
      {MeasZ, PartAngle, -1, -1, false, "Phase Z [deg]"},
      {MeasQ, PartMag, -1, -1, false, "Q"},
      {MeasVSWR, PartMag, -1, -1, false, "VSWR"},
      {MeasGroupDelay, PartMag, -1, -1, false, "Group delay"},
  };
  for (const Case& c : cases) {
    TIndexSetup s;
    s.TMatrix = c.meas, s.kindPlot = c.part, s.TPort = c.to, s.FPort = c.from, s.dB = c.dB;
    EXPECT_EQ(QuantityCaption(s), c.want);
  }
  TIndexSetup custom;
  custom.TMatrix = FirstCustomMeasurement;
  EXPECT_EQ(QuantityCaption(custom, "MAG"), "MAG");
}

} // namespace quelmar

#include <cmath>
#include <numbers>
#include <string>

#include <gtest/gtest.h>

#include "numerics/complex_matrix.h"

#include "netdata/line_characteristics.h"

namespace quelmar {

namespace {

constexpr double Pi = std::numbers::pi;

// A lossless line of impedance z0 and electrical length theta in the standard's convention
// (pairs: wall row 2j, far row 2j+1): Y_wall,wall = Y_far,far = j cot(theta)/z0 and
// Y_far,wall = j/(z0 sin theta), so that Y_far,far / Y_wall,far = cos(theta).
void PlaceLine(OwnedComplexMatrix& Y, int pair, double z0, double theta) {
  const int w = 2 * pair, f = 2 * pair + 1;
  Y[w][w] = Y[f][f] = {0, 1 / (z0 * std::tan(theta))};
  Y[w][f] = Y[f][w] = {0, 1 / (z0 * std::sin(theta))};
}

} // namespace

TEST(LineCharacteristics, SingleLosslessLineGivesItsImpedanceAndPhaseConstant) {
  struct Case {
    double theta;    // electrical length within the principal turn [rad]
    double k0Length; // free-space electrical length [rad]
    double expectedGammaLength;
    bool halfWaveWarning;
  } cases[] = {
      {1.0, 0.8, 1.0, false},
      {1.3, 2 * Pi + 1.3, 2 * Pi + 1.3, true}, // two whole half waves restored from the length
  };
  const double length = 0.01; // [m]
  for (const auto& c : cases) {
    OwnedComplexMatrix Y(2, 2);
    PlaceLine(Y, 0, 50, c.theta);
    Complesso zo, gamma;
    std::string warning;
    DeembedLineParameters(Y.Get(), length, c.k0Length / length, 7.5, zo, gamma, warning);
    EXPECT_NEAR(zo.Re, 50, 1e-9) << c.theta;
    EXPECT_NEAR(zo.Im, 0, 1e-9) << c.theta;
    EXPECT_NEAR(gamma.Re, c.expectedGammaLength / length, 1e-6) << c.theta;
    EXPECT_NEAR(gamma.Im, 0, 1e-6) << c.theta;
    EXPECT_EQ(warning, c.halfWaveWarning ? "Warning: de-embedding plane larger than half wavelength; check "
                                           "de-embedding line parameters @7.5 GHz"
                                         : "")
        << c.theta;
  }
  // Y_far,far / Y_wall,far = 1 exactly: sin t = 0, Zo cannot be formed.
  OwnedComplexMatrix Y(2, 2);
  Y[0][0] = Y[0][1] = Y[1][0] = Y[1][1] = {0, 0.02};
  Complesso zo, gamma;
  std::string warning;
  DeembedLineParameters(Y.Get(), 0.01, 10, 2.25, zo, gamma, warning);
  EXPECT_EQ(warning, "Unable to compute Zo @ 2.25 GHz: line is multiple of half wavelength");
  EXPECT_EQ(zo, ComplexOne);
}

TEST(LineCharacteristics, CoupledLinesAreSortedByRealPartIndependently) {
  // Two uncoupled lines in one 4-port standard: 60 ohm long, 30 ohm short.
  OwnedComplexMatrix Y(4, 4);
  PlaceLine(Y, 0, 60, 1.2);
  PlaceLine(Y, 1, 30, 0.7);
  OwnedComplexVector zo(2), gamma(2);
  std::string error = "stale";
  const double length = 0.02;
  LineCharacteristic(Y.Get(), 4, length, 0, 0, zo.Get(), gamma.Get(), error);
  EXPECT_EQ(error, "");
  EXPECT_NEAR(zo[0].Re, 30, 1e-9);
  EXPECT_NEAR(zo[1].Re, 60, 1e-9);
  EXPECT_NEAR(gamma[0].Re, 0.7 / length, 1e-7);
  EXPECT_NEAR(gamma[1].Re, 1.2 / length, 1e-7);
}

} // namespace quelmar

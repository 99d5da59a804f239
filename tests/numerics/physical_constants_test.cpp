#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "numerics/physical_constants.h"

namespace quelmar {
namespace {

// Every stored result was computed with these exact doubles: a "corrected" textbook value
// changes every Y file the program writes, so each one is pinned to its literal.
TEST(PhysicalConstants, KeepTheValuesTheResultsWereBuiltWith) {
  struct Case {
    const char* name;
    double value, pinned;
  };
  const Case cases[] = {
      {"SpeedOfLight", SpeedOfLight, 2.997925e8},
      {"Eps0", Eps0, 8.854e-12},
      {"Mu0", Mu0, 1.2566370614359173e-6},
      {"FreeSpaceImpedance", FreeSpaceImpedance, 376.7343091821},
      {"K0PerGHz", K0PerGHz, 20.958447283302906},
      {"OmegaEps0PerGHz", OmegaEps0PerGHz, 0.055631322709768054},
      {"OmegaMu0PerGHz", OmegaMu0PerGHz, 7895.6835208714865},
      {"Mu0Eps0", Mu0Eps0, 1.112626454195361e-17},
      {"MinusTwoPiGiga", MinusTwoPiGiga, -6283185307.179586},
      {"OpenWallImmittance", OpenWallImmittance, 377.0},
      {"pi", std::numbers::pi, 3.141592653589793},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value, c.pinned) << c.name;
}

// The per-GHz products follow from the base constants (to round-off), so a change to one side
// alone shows here.
TEST(PhysicalConstants, DerivedProductsFollowFromTheirFactors) {
  constexpr double twoPiGiga = 2 * std::numbers::pi * 1e9;
  struct Case {
    const char* name;
    double value, formula;
  };
  const Case cases[] = {
      {"K0PerGHz = 2 pi 1e9 / c", K0PerGHz, twoPiGiga / SpeedOfLight},
      {"OmegaEps0PerGHz = 2 pi 1e9 eps0", OmegaEps0PerGHz, twoPiGiga * Eps0},
      {"OmegaMu0PerGHz = 2 pi 1e9 mu0", OmegaMu0PerGHz, twoPiGiga * Mu0},
      {"Mu0 = 4 pi 1e-7", Mu0, 4 * std::numbers::pi * 1e-7},
      {"MinusTwoPiGiga = -2 pi 1e9", MinusTwoPiGiga, -twoPiGiga},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(c.value, c.formula, 4e-16 * std::fabs(c.formula)) << c.name;
}

} // namespace
} // namespace quelmar

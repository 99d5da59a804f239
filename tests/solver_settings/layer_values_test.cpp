#include "solver_settings/layer_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace quelmar {
namespace {

// A five-layer stack at one frequency: layer 2 (tab "Layer 2") a lossless substrate, conductor
// walls at both ends.
TFrequencyState FiveLayers() {
  TFrequencyState s;
  s.freqGHz = 4;
  s.nSubs = 5;
  for (int i = 1; i <= 5; ++i) {
    s.epsLayer[static_cast<std::size_t>(i)] = {1, 0};
    s.muLayer[static_cast<std::size_t>(i)] = {1, 0};
  }
  s.epsLayer[2] = {10.2, 0};
  s.walls.TopWallClosed = s.walls.BottomWallClosed = true;
  return s;
}

// Five layers of vacuum, as a stack the run has not filled in.
TLayerStack FiveVacuumLayers() {
  TLayerStack stack;
  for (std::size_t i = 1; i <= 5; ++i)
    stack.EpsLayer[i] = stack.MuLayer[i] = {1, 0};
  return stack;
}

// A zero permittivity or permeability, or one that is not a number, is named wherever the stack's
// lines read it; a negative one, a lossy zero permittivity (a conductor) and an end layer behind a
// wall are computed.
TEST(UndefinedLayerValue, NamesAZeroOrUndefinedValueTheStackReads) {
  const double nan = std::nan("");
  const struct {
    const char* name;
    int layer;
    Complesso eps, mu;
    bool topMaterial;
    std::string fault;
  } cases[] = {
      {"zero permeability", 2, {10.2, 0}, {0, 0}, false, "the relative permeability of layer 2 is 0"},
      {"zero permittivity", 3, {0, 0}, {1, 0}, false, "the relative permittivity of layer 1 is 0"},
      {"permeability not a number",
       4,
       {1, 0},
       {nan, 0},
       false,
       "the relative permeability of layer 0 is not a number"},
      {"losses not a number",
       2,
       {10.2, nan},
       {1, 0},
       false,
       "the relative permittivity of layer 2 is not a number"},
      {"top end layer as the material above",
       5,
       {1, 0},
       {0, 0},
       true,
       "the relative permeability of the top end layer (infinite waveguide) is 0"},
      {"top end layer behind a conductor wall", 5, {0, 0}, {0, 0}, false, ""},
      {"negative permeability", 2, {10.2, 0}, {-1, 0}, false, ""},
      {"double negative", 2, {-2, 0}, {-1, 0}, false, ""},
      {"zero permittivity with losses", 2, {0, -3}, {1, 0}, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TFrequencyState s = FiveLayers();
    s.epsLayer[static_cast<std::size_t>(c.layer)] = c.eps;
    s.muLayer[static_cast<std::size_t>(c.layer)] = c.mu;
    s.walls.TopWallClosed = !c.topMaterial;
    EXPECT_EQ(UndefinedLayerValue(s), c.fault);
  }
}

// Before the run: only a value that no expression can change is undefined at every frequency.
TEST(ConstantUndefinedLayerValue, OnlyValuesNoExpressionChanges) {
  TEnclosureWalls walls;
  walls.TopWallClosed = walls.BottomWallClosed = true;
  const struct {
    const char* name;
    double eps, mu, sigma;
    const char *epsExpr, *muExpr, *sigmaExpr;
    std::string fault;
  } cases[] = {
      {"zero permeability", 10.2, 0, 0, "", "", "", "the relative permeability of layer 2 is 0"},
      {"zero permittivity", 0, 1, 0, "", "", "", "the relative permittivity of layer 2 is 0"},
      {"zero permittivity of a conductor", 0, 1, 5.8e7, "", "", "", ""},
      {"permeability of an expression", 10.2, 0, 0, "", "1-floor(f/4e9)*floor(4e9/f)", "", ""},
      {"conductivity of an expression", 0, 1, 0, "", "", "f*1e-9", ""},
      {"negative", -2, -1, 0, "", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLayerStack stack = FiveVacuumLayers();
    stack.EpsLayer[2] = {c.eps, 0};
    stack.MuLayer[2] = {c.mu, 0};
    stack.SigmaLayer[2] = c.sigma;
    stack.EpsExpr[2] = c.epsExpr;
    stack.MuExpr[2] = c.muExpr;
    stack.SigmaExpr[2] = c.sigmaExpr;
    EXPECT_EQ(ConstantUndefinedLayerValue(stack, walls), c.fault);
  }
}

// A negative conductivity or loss tangent is a layer that hands out power: named with its value
// where the stack's lines read it, after any undefined value; the values of an expression wait for
// their frequency.
TEST(LayerValueFault, NamesANegativeLossWithItsReason) {
  const std::string undefinedWhy = "the fields of the layered stack are undefined for it";
  const std::string activeWhy = "a passive material has no negative losses";
  const struct {
    const char* name;
    int layer;
    double sigma, tand;
    const char *sigmaExpr, *tandExpr;
    bool topMaterial;
    std::string what, why;
  } cases[] = {
      {"negative conductivity", 2, -1e-3, 0, "", "", false,
       "the conductivity of layer 2 is negative (-0.001 S/m)", activeWhy},
      {"negative loss tangent", 3, 0, -1e-4, "", "", false,
       "the loss tangent of layer 1 is negative (-0.0001)", activeWhy},
      {"both: the conductivity first", 2, -1, -1, "", "", false,
       "the conductivity of layer 2 is negative (-1 S/m)", activeWhy},
      {"top end layer as the material above", 5, -2, 0, "", "", true,
       "the conductivity of the top end layer (infinite waveguide) is negative (-2 S/m)", activeWhy},
      {"top end layer behind a conductor wall", 5, -2, 0, "", "", false, "", ""},
      {"conductivity of an expression", 2, -1e-3, 0, "-1e-3*f", "", false, "", ""},
      {"loss tangent of an expression", 2, 0, -1e-4, "", "-1e-4", false, "", ""},
      {"lossy", 2, 30, 2e-3, "", "", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLayerStack stack = FiveVacuumLayers();
    const auto l = static_cast<std::size_t>(c.layer);
    stack.SigmaLayer[l] = c.sigma;
    stack.TandLayer[l] = c.tand;
    stack.SigmaExpr[l] = c.sigmaExpr;
    stack.TandExpr[l] = c.tandExpr;
    TEnclosureWalls walls;
    walls.BottomWallClosed = true;
    walls.TopWallClosed = !c.topMaterial;
    const TLayerValueFault before = ConstantLayerValueFault(stack, walls);
    EXPECT_EQ(before.what, c.what);
    EXPECT_EQ(before.why, c.why);
    // At a frequency the expression's value is judged as a fixed one is.
    TFrequencyState s = FiveLayers();
    s.walls = walls;
    s.sigmaLayer[l] = c.sigma;
    s.tandLayer[l] = c.tand;
    const bool expression = *c.sigmaExpr != 0 || *c.tandExpr != 0;
    EXPECT_EQ(LayerValueFault(s).empty(), c.what.empty() && !expression);
    if (!c.what.empty()) {
      EXPECT_EQ(LayerValueFault(s).what, c.what);
    }
  }
  // An undefined value is the first fault, with its own reason.
  TFrequencyState s = FiveLayers();
  s.muLayer[2] = {0, 0};
  s.sigmaLayer[2] = -1;
  EXPECT_EQ(LayerValueFault(s).what, "the relative permeability of layer 2 is 0");
  EXPECT_EQ(LayerValueFault(s).why, undefinedWhy);
}

} // namespace
} // namespace quelmar

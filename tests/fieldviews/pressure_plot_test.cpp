// The body-force plot's model: the constants' lines, F = J x mu0 mur H at a part, the formula
// file, and the assigned field's plane and colours.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "fieldviews/pressure_plot.h"
#include "numerics/physical_constants.h"

namespace quelmar {
namespace {

TEST(SplitAssignment, NameBeforeTheColonAndAPlainNumberAfter) {
  std::string name;
  double value = 0;
  SplitAssignment("Ho:=2.5", name, value);
  EXPECT_EQ(name, "Ho");
  EXPECT_EQ(value, 2.5);
  SplitAssignment(" a :=1e3", name, value);
  EXPECT_EQ(name, " a "); // not trimmed
  EXPECT_EQ(value, 1000);
  try {
    SplitAssignment("Ho=1", name, value);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Missing \":=\" in assignment inHo=1");
  }
  EXPECT_ANY_THROW(SplitAssignment("Ho:=2*3", name, value)); // a number, not an expression
}

// One vertical cell (Jy = 2 A/m^2 at 1 V) over a 10 x 10 mm box, level 1 in layer 3 with
// mur = 2; the other components zero.
TSolvedRunData OneCell() {
  TSolvedRunData d;
  d.BoxDimX = d.BoxDimZ = 10e-3;
  d.ListaJy = {{0, 5e-3, 0, 5e-3, 1, 5e-3, 5e-3, 3}};
  d.VDimY[0] = 1;
  d.NumUnknowns = 1;
  d.NumConductorLevels = 1;
  d.Frequencies = {1};
  d.RawY = {{{0.02, 0}}};
  d.PortJ = {{{{2, 0}}}};
  d.Ports.resize(1);
  d.NSubs = 5;
  d.HLayer = {0, 0, 1e-3, 1e-3, 1e-3, 0};
  d.NfFactorLayer = {0, 0, 0, 0, 0, 0};
  d.NfyLayer = {1, 1, 1, 1, 1, 1};
  d.MuLayer = {1, 1, 1, 2, 1, 1};
  return d;
}

class Recording : public TContourCanvas {
public:
  void Clear(std::uint32_t) override { colors.clear(); }
  void FillRect(int, int, int, int, std::uint32_t c) override { colors.push_back(c); }
  std::vector<std::uint32_t> colors;
};

TEST(PressurePlot, ForceIsCurrentCrossMu0MurH) {
  TFmEMPressurePlot plot;
  plot.Run = TSolvedRun(OneCell());
  plot.InitializeListOfPorts(1);
  plot.InsertFrequency(0, "1");
  plot.PrepareRefresh(1);
  // H = (Ho * X / X, 0, 3) with Ho = 5: Fx = Jy mu0 mur Hz, Fz = -Jy mu0 mur Hx.
  plot.AddVariables = {"Ho:=5"};
  plot.EdHx = "Ho";
  plot.EdHy = "Y*0";
  plot.EdHz = "3";
  Recording canvas;
  plot.DrawForceMap(100, 100, 0, canvas);
  const double k = Mu0 * 2;
  EXPECT_NEAR(plot.Pmax, std::hypot(2 * k * 3, 2 * k * 5), 1e-15);
  plot.CJcomp = TFieldComponent::Jz;
  plot.DrawForceMap(100, 100, 0, canvas);
  EXPECT_NEAR(plot.Pmax, 2 * k * 5, 1e-15);
  EXPECT_EQ(plot.Eymax, "2.5132741E-005"); // the general format: small forces are not "0.000"
  EXPECT_EQ(plot.LabMax, plot.Eymax);
  EXPECT_EQ(plot.Unit, " N/mc");
  EXPECT_EQ(plot.ReadOut(1, 1, 100, 100), "Force density magnitude: 2.513E-0005 N/mc ");

  plot.EdHz = "unknown";
  EXPECT_ANY_THROW(plot.DrawForceMap(100, 100, 0, canvas));
}

// At H = 1 A/m the forces are of order 1e-6 N/m^3 and less: the colours still spread over the
// whole scale, as the same map at a field a million times stronger does.
TEST(PressurePlot, ColoursFollowTheRangeOfTheForcesWhateverTheirSize) {
  std::vector<std::uint32_t> strong;
  for (const char* ho : {"Ho:=1000000", "Ho:=1"}) {
    SCOPED_TRACE(ho);
    TFmEMPressurePlot plot;
    plot.Run = TSolvedRun(OneCell());
    plot.InitializeListOfPorts(1);
    plot.InsertFrequency(0, "1");
    plot.PrepareRefresh(1);
    plot.AddVariables = {ho};
    plot.EdHx = "0";
    plot.EdHy = "0";
    plot.EdHz = "Ho*X*100"; // Fx grows across the cell
    Recording canvas;
    plot.DrawForceMap(100, 100, 0, canvas);
    ASSERT_GT(plot.Pmax, plot.Pmin);
    std::vector<std::uint32_t> colors = canvas.colors;
    std::sort(colors.begin(), colors.end());
    colors.erase(std::unique(colors.begin(), colors.end()), colors.end());
    EXPECT_GT(colors.size(), 20u);
    if (strong.empty())
      strong = canvas.colors;
    else
      EXPECT_EQ(canvas.colors, strong);
  }
  const double ranges[][2] = {{0, 1}, {2e-11, 2.1e-11}, {-3e-7, 5e-7}, {1e3, 1e6}};
  for (const auto& [lo, hi] : ranges) {
    SCOPED_TRACE(hi);
    // Channels 255 exp(-12 (t - centre)^2) over the range scaled to [0, 1]: red at the top
    // (green exp(-3) = 13 there), blue exp(-0.75) = 120 and green 13 at the bottom.
    EXPECT_EQ(FieldColor(hi, lo, hi), 255u + 256u * 13u);
    EXPECT_EQ(FieldColor(lo, lo, hi), 256u * 13u + 65536u * 120u);
    EXPECT_EQ(AssignedFieldColor(hi, hi) & 0xFF, 255u);
  }
}

// A field that is zero everywhere leaves the maximum at its start, 1e-20: the force map and the
// assigned field paint the whole plane white, not the colour of the bottom of a scale.
TEST(PressurePlot, AZeroFieldPaintsWhite) {
  constexpr std::uint32_t white = 0xFFFFFF;
  TFmEMPressurePlot plot;
  plot.Run = TSolvedRun(OneCell());
  plot.InitializeListOfPorts(1);
  plot.InsertFrequency(0, "1");
  plot.PrepareRefresh(1);
  plot.EdHx = plot.EdHy = plot.EdHz = "0";
  Recording canvas;
  plot.DrawForceMap(100, 100, 0, canvas);
  EXPECT_EQ(plot.Pmax, 1e-20);
  ASSERT_FALSE(canvas.colors.empty());
  EXPECT_EQ(std::count(canvas.colors.begin(), canvas.colors.end(), white),
            static_cast<std::ptrdiff_t>(canvas.colors.size()));
  plot.DisplayMagnetostaticField(100, 100, 0, canvas, 1e-3);
  EXPECT_EQ(plot.Pmax, 1e-20);
  ASSERT_EQ(canvas.colors.size(), 10000u);
  EXPECT_EQ(std::count(canvas.colors.begin(), canvas.colors.end(), white), 10000);
}

TEST(PressurePlot, FormulaFileRoundTrips) {
  TFmEMPressurePlot plot;
  plot.EdHx = "X*2";
  plot.AddVariables = {"Ho:=1", "a:=2"};
  const std::string text = plot.FormulaText();
  EXPECT_EQ(text, "X*2\r\nHo\r\n0\r\nHo:=1\r\na:=2\r\n");
  TFmEMPressurePlot other;
  other.LoadFormulaText(text);
  EXPECT_EQ(other.FormulaText(), text);
  other.LoadFormulaText("1\n2\n3\n"); // LF lines, no constants
  EXPECT_EQ(other.EdHz, "3");
  EXPECT_TRUE(other.AddVariables.empty());
}

TEST(PressurePlot, AssignedFieldPaintsTheChosenPlane) {
  TFmEMPressurePlot plot;
  plot.Run = TSolvedRun(OneCell());
  plot.EdHx = "X*1000";
  plot.EdHy = "0";
  plot.EdHz = "0";
  plot.CJcomp = TFieldComponent::Jx;
  Recording canvas;
  const std::vector<TLegendBand> bands = plot.DisplayMagnetostaticField(100, 100, 0, canvas, 1e-3);
  EXPECT_EQ(canvas.colors.size(), 10000u);
  EXPECT_NEAR(plot.Pmax, 9.95, 1e-9); // the last cell centre at x = 9.95 mm
  EXPECT_EQ(bands.front().Color & 0xFF, 255u);
  EXPECT_EQ(AssignedFieldColor(0, 0), 255u + 256u * 255u + 65536u * 255u);
  EXPECT_EQ(plot.Caption, "Assigned Magnetic field");
}

} // namespace
} // namespace quelmar

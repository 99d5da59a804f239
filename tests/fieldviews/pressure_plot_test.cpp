// The body-force plot's model: the constants' lines, F = J x mu0 mur H at a part, the formula
// file, and the assigned field's plane and colours.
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
  EXPECT_EQ(plot.Eymax, "0.000"); // fixed with three decimals
  EXPECT_EQ(plot.Unit, " N/mc");
  EXPECT_EQ(plot.ReadOut(1, 1, 100, 100), "Force density magnitude: 2.513E-0005 N/mc ");

  plot.EdHz = "unknown";
  EXPECT_ANY_THROW(plot.DrawForceMap(100, 100, 0, canvas));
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

// The far-field viewer's statistics, range and heights on known patterns.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "glviews/far_field_window.h"
#include "numerics/physical_constants.h"

namespace quelmar {
namespace {

// A short current element along the layout's vertical axis: E-theta ~ cos(elevation), E-phi 0.
FarField Dipole(double theta, double) {
  return {{std::cos(theta), 0}, {0, 0}};
}

TEST(FarFieldViewer, StatisticsOfASmallCurrentElement) {
  TFarFieldPlotGL v;
  v.Evaluate(Dipole);
  // The elevation grid runs from -90 to 86.4 deg: the largest sample is at 0 deg.
  EXPECT_NEAR(v.mmassimoEteta, 1, 1e-12);
  EXPECT_DOUBLE_EQ(v.mminimoEteta, 0);
  EXPECT_NEAR(v.rmassimoEteta, 1, 1e-12);
  EXPECT_DOUBLE_EQ(v.rminimoEteta, 0);
  EXPECT_DOUBLE_EQ(v.mmassimoEphi, 0);
  // Row r is azimuth r; sample s is elevation s: the pattern is the same in every row.
  v.FillPlot();
  ASSERT_EQ(v.Array2D.size(), 50u);
  EXPECT_NEAR(v.Array2D[7][25], 1, 1e-12);
  EXPECT_NEAR(v.Array2D[7][0], 0, 1e-12);
  EXPECT_NEAR(v.massimo, 1, 1e-12);
  EXPECT_EQ(v.SpaceTexts[0], "-1");
  EXPECT_EQ(v.SpaceTexts[9], "1");
  // dB: the range is |20 log10 1| = 0; the circular component halves nothing of E-theta.
  v.dB = true;
  v.FillPlot();
  EXPECT_NEAR(v.massimo, 0, 1e-9);
  EXPECT_NEAR(std::abs(v.ELHCP[25 * 50]), 1, 1e-12);
}

TEST(FarFieldViewer, RangeOfPartsThatAreAllNegativeIsTheirLargestMagnitude) {
  struct Case {
    TFarFieldQuantity quantity;
    FarField field;
    double range;
  };
  for (const Case c : {Case{TFarFieldQuantity::RealPart, {{-2, 0}, {0, 0}}, 2},
                       Case{TFarFieldQuantity::ImaginaryPart, {{0, -3}, {0, 0}}, 3},
                       Case{TFarFieldQuantity::Modulus, {{0, -3}, {0, 0}}, 3}}) {
    TFarFieldPlotGL v;
    v.Quantity = c.quantity;
    v.Evaluate([&](double, double) { return c.field; });
    v.FillPlot();
    EXPECT_DOUBLE_EQ(v.massimo, c.range);
    double z = 0;
    TColor4 colour;
    v.HeightFieldGetHeight(0, 0, z, colour);
    EXPECT_NEAR(std::abs(z), 1, 1e-12);
  }
}

TEST(FarFieldViewer, HeightsAndColoursOfTheVertexGrid) {
  TFarFieldPlotGL v;
  v.Evaluate(Dipole);
  v.FillPlot();
  const THeightFieldMesh mesh = BuildHeightFieldMesh(v.HeightField());
  ASSERT_EQ(mesh.Columns, 51);
  ASSERT_EQ(mesh.Rows, 51);
  // The last vertex column repeats the last sample (elevation 86.4 deg).
  EXPECT_NEAR(mesh.Vertices[50].Z, std::cos(TFarFieldPlotGL::Theta(49)), 1e-12);
  // Height 1 is red, height 0 violet.
  const TColor4 top = mesh.Colours[25], bottom = mesh.Colours[0];
  EXPECT_NEAR(top.R, 1, 1e-12);
  EXPECT_NEAR(top.B, 0, 1e-12);
  EXPECT_NEAR(bottom.R, 0.5, 1e-12);
  EXPECT_NEAR(bottom.B, 0.5, 1e-12);
  // A zero field everywhere: range 0, every height 0.
  v.Evaluate([](double, double) { return FarField{}; });
  v.FillPlot();
  double z = 5;
  TColor4 c;
  v.HeightFieldGetHeight(0.3, -0.2, z, c);
  EXPECT_DOUBLE_EQ(z, 0);
}

// A sense layer of one x rooftop whose current differs per frequency. The second frequency is
// the sum of a sweep's steps, 0.1 + 0.2 = 0.30000000000000004 GHz, whose shown text "0.3" reads
// back as another number: the pattern is evaluated at the run's own frequency.
TEST(FarFieldViewer, EvaluatesTheRunAtTheFrequencyOfTheChosenEntry) {
  TSolvedRunData d;
  d.ListaJx = {{0.010, 0.012, 0.014, 0.002, 0.002, 0.020, 0.021, 2e-4, 0.001, 0}};
  d.VDimx[0] = d.VNdimx[0] = 1;
  d.NumUnknowns = 1;
  d.NumConductorLevels = 1;
  d.Frequencies = {0.1, 0.1 + 0.2};
  d.RawY = {{{0.02, 0}}, {{0.02, 0}}};
  d.PortJ = {{{{1e-3, 0}}, {{2e-3, 5e-4}}}};
  d.Ports.resize(1);
  d.SenseLayerOn = true;
  d.SenseLayerResistivity = 4;
  const TSolvedRun run(d);

  TFarFieldPlotGL v;
  v.Run = run;
  v.InitializeListOfPorts(1);
  v.CFrequency.List(run);
  ASSERT_EQ(v.CFrequency.Items[1], "0.3");
  v.CFrequency.InsertPending(1, "0.2"); // listed by a run in progress
  v.CFrequency.Index = 1;
  EXPECT_THROW(v.EValuateFarField(), std::runtime_error);
  v.CFrequency.Index = 2;
  ASSERT_TRUE(v.EValuateFarField());

  const double f = d.Frequencies[1];
  SenseLayerCells cells;
  cells.Jx = d.ListaJx;
  cells.CoefX = {d.PortJ[0][1][0]};
  cells.h = 1;
  for (const auto& [i, j] : {std::pair{10, 3}, std::pair{31, 44}}) {
    const FarField want = FarFieldComponents(0, K0PerGHz * f, TFarFieldPlotGL::Theta(i),
                                             TFarFieldPlotGL::Phi(j), 4, AngularFrequencyOfGHz(f), cells);
    const std::complex<double> got = v.Eteta[static_cast<std::size_t>(i * TFarFieldPlotGL::GridSize + j)];
    EXPECT_EQ(got.real(), want.Etheta.Re) << i << " " << j;
    EXPECT_EQ(got.imag(), want.Etheta.Im) << i << " " << j;
  }
}

} // namespace
} // namespace quelmar

// The OpenGL current graph's heights, colours, scales and phase cache.
#include <gtest/gtest.h>

#include <cmath>

#include "glviews/current_plot_gl_window.h"

namespace quelmar {
namespace {

// Samples rising along x to `peak`; the phase display takes Re(J e^{j fase}).
class RampSource : public TCurrentGridSource {
public:
  double peak = 1;
  int calls = 0;
  std::vector<std::complex<double>> Sample(int columns, int rows) override {
    ++calls;
    std::vector<std::complex<double>> s;
    for (int k = 0; k < rows; ++k)
      for (int i = 0; i < columns; ++i)
        s.push_back(peak * i / (columns - 1));
    return s;
  }
  double Display(std::complex<double> j, double fase) const override {
    return (j * std::polar(1.0, fase)).real();
  }
};

TEST(CurrentPlotGL, HeightsAreNotStretchedBelowUnitRange) {
  struct Case {
    double peak, topHeight;
  };
  for (const Case c : {Case{0.4, 0.4}, Case{4, 1}}) {
    RampSource source;
    source.peak = c.peak;
    TCurrentPlotGL plot;
    plot.Source = &source;
    plot.Fase = 0;
    plot.FillPlot();
    EXPECT_DOUBLE_EQ(plot.minimo, 0);
    const THeightFieldMesh mesh = BuildHeightFieldMesh(plot.HeightField());
    ASSERT_EQ(mesh.Columns, 51);
    // The last vertex column repeats the last sample.
    EXPECT_NEAR(mesh.Vertices[50].Z, c.topHeight, 1e-12) << c.peak;
    EXPECT_NEAR(mesh.Vertices[0].Z, 0, 1e-12);
    EXPECT_NEAR(mesh.Colours[0].R, 0.5, 1e-12); // zero is violet
  }
}

TEST(CurrentPlotGL, KeepRatioStretchesTheLongerSide) {
  TCurrentPlotGL plot;
  plot.CbKeepRatio = true;
  plot.BoxX = 2;
  plot.BoxZ = 1;
  const THeightFieldSpec s = plot.HeightField();
  EXPECT_DOUBLE_EQ(s.XMin, -2);
  EXPECT_DOUBLE_EQ(s.XMax, 2);
  EXPECT_DOUBLE_EQ(s.YMax, 1);
  EXPECT_EQ(BuildHeightFieldMesh(
                {s.XMin, s.XMax, s.XStep, s.YMin, s.YMax, s.YStep, [](double, double, double&, TColor4&) {}})
                .Columns,
            51);
}

TEST(CurrentPlotGL, PhaseFramesAfterTheFirstReadTheCache) {
  RampSource source;
  TCurrentPlotGL plot;
  plot.Source = &source;
  TCurrentPlotGL::PhaseCacheGLWanted = true;
  TCurrentPlotGL::PhaseCacheGLFilled = false;
  plot.Fase = 0;
  plot.FillPlot();
  TCurrentPlotGL::PhaseCacheGLFilled = true;
  plot.Fase = 3.141592653589793;
  plot.FillPlot();
  EXPECT_EQ(source.calls, 1);
  EXPECT_NEAR(plot.minimo, -1, 1e-12); // the ramp turned by half a period
  TCurrentPlotGL::PhaseCacheGLFilled = false;
  TCurrentPlotGL::PhaseCacheGL.clear();
}

TEST(CurrentPlotGL, FixedRangeScalesHeightsAndIsKept) {
  RampSource source;
  source.peak = 4;
  TCurrentPlotGL plot;
  plot.Source = &source;
  plot.Fase = 0;
  plot.CBSetRange = true;
  plot.Eymax = "6";
  plot.EyMin = "-2";
  plot.FillPlot();
  const THeightFieldMesh mesh = BuildHeightFieldMesh(plot.HeightField());
  EXPECT_NEAR(mesh.Vertices[50].Z, 0.5, 1e-12);
  EXPECT_EQ(plot.Eymax, "6");
  EXPECT_EQ(plot.LabMax, "4");
}

TEST(CurrentPlotGL, MatrixExportWritesTheDisplayedRows) {
  TCurrentPlotGL plot;
  const std::string header = "; data file for current densities  Orlix 12.1.4\r\n; Plotted: Jx/Ex @ 1.5\r\n";
  EXPECT_EQ(plot.MatrixExportText("Jx/Ex", "1.5"), header); // nothing drawn yet
  RampSource source;
  source.peak = 0.5;
  plot.Source = &source;
  plot.numinx = 2;
  plot.numiny = 2;
  plot.Fase = 0;
  plot.FillPlot();
  EXPECT_EQ(plot.MatrixExportText("Jx/Ex", "1.5"), header + "0 0.5 \r\n0 0.5 \r\n");
}

} // namespace
} // namespace quelmar

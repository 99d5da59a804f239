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

} // namespace
} // namespace quelmar

// The OpenGL current graph's heights, colours, scales and phase cache.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "fieldviews/current_plot.h"
#include "glviews/current_plot_gl_window.h"
#include "glviews/solved_run_sources.h"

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
  plot.animating = true;
  TCurrentPlotGL::PhaseCacheGLWanted = true;
  TCurrentPlotGL::PhaseCacheGLFilled = false;
  plot.Fase = 0;
  plot.FillPlot();
  EXPECT_FALSE(TCurrentPlotGL::PhaseCacheGLWanted);
  TCurrentPlotGL::PhaseCacheGLFilled = true;
  plot.Fase = 3.141592653589793;
  plot.FillPlot();
  EXPECT_EQ(source.calls, 1);
  EXPECT_NEAR(plot.minimo, -1, 1e-12); // the ramp turned by half a period
  // Another graph drawn meanwhile samples its own field.
  RampSource other;
  other.peak = 2;
  TCurrentPlotGL idle;
  idle.Source = &other;
  idle.Fase = 0;
  idle.FillPlot();
  EXPECT_EQ(other.calls, 1);
  EXPECT_NEAR(idle.massimo, 2, 1e-12);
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

// A 10 x 10 mm box; one vertical cell over [0, 5) x [0, 5) mm whose coefficient is 0.3 + 0.4j at
// 1 GHz and 0.1 - 0.2j at 2 GHz: on a 10 x 10 grid the samples 0..4 of rows 0..4 lie in it.
TSolvedRunData TwoFrequencyRun() {
  TSolvedRunData d;
  d.BoxDimX = d.BoxDimZ = 10e-3;
  d.ListaJy = {{0, 5e-3, 0, 5e-3, 1, 5e-3, 5e-3, 3}};
  d.VDimY[0] = 1;
  d.NumUnknowns = 1;
  d.NumConductorLevels = 1;
  d.Frequencies = {1, 2};
  d.RawY = {{{0.02, 0}}, {{0.02, 0}}};
  d.PortJ = {{{{0.3, 0.4}}, {{0.1, -0.2}}}};
  d.Ports.resize(1);
  return d;
}

struct SolvedGraph {
  TFieldWindowModel choice;
  TTimeDisplayFields time;
  TSolvedRunGridSource source;
  TCurrentPlotGL plot;
  SolvedGraph() {
    choice.Run = TSolvedRun(TwoFrequencyRun());
    choice.InitializeListOfPorts(1);
    choice.InsertFrequency(0, "1");
    choice.InsertFrequency(1, "2");
    choice.PrepareRefresh(1);
    choice.CJcomp = TFieldComponent::Jy;
    plot.numinx = plot.numiny = 10;
    plot.Source = &source;
    source.Fase = &plot.Fase;
  }
  double At(TFieldDisplay display, double fase, int k = 2, int p = 2) {
    choice.RadioAnimate = display;
    source.Select(choice, time);
    plot.Fase = fase;
    plot.FillPlot();
    return plot.Array2D.at(std::size_t(k)).at(std::size_t(p));
  }
};

TEST(CurrentPlotGL, DisplaysOfASolvedRun) {
  SolvedGraph g;
  // The frequency display (the default) is the magnitude: never negative, its range from 0.
  EXPECT_EQ(g.choice.RadioAnimate, TFieldDisplay::Frequency);
  const double magnitude = g.At(TFieldDisplay::Frequency, 0);
  EXPECT_GT(magnitude, 0);
  EXPECT_DOUBLE_EQ(g.plot.minimo, 0);
  EXPECT_DOUBLE_EQ(g.plot.massimo, magnitude);
  EXPECT_EQ(g.At(TFieldDisplay::Frequency, 0, 7, 7), 0); // outside the cell
  // Over phase the graph shows the current rotated by the phase, real part only: 0.3 at no
  // rotation, minus 0.4 (the imaginary part) at a quarter turn, each against a magnitude of 0.5.
  EXPECT_NEAR(g.At(TFieldDisplay::OverPhase, 0) / magnitude, 0.6, 1e-12);
  EXPECT_NEAR(g.At(TFieldDisplay::OverPhase, 1.5707963267948966) / magnitude, -0.8, 1e-12);
  EXPECT_LT(g.plot.minimo, 0);
  // The total over phase is the length of the instantaneous vector.
  g.choice.CJcomp = TFieldComponent::Total;
  EXPECT_NEAR(g.At(TFieldDisplay::OverPhase, 1.5707963267948966) / magnitude, 0.8, 1e-12);
}

TEST(CurrentPlotGL, TimeDisplayMatchesTheCanvasGraph) {
  for (const TFieldComponent component : {TFieldComponent::Jy, TFieldComponent::Total}) {
    SolvedGraph g;
    g.choice.CJcomp = component;
    g.time.ECurrentTime = "0.3";
    const double gl = g.At(TFieldDisplay::Time, 0);
    EXPECT_NE(gl, 0);

    TCurrentPlot canvas;
    canvas.Run = g.choice.Run;
    canvas.InitializeListOfPorts(1);
    canvas.InsertFrequency(0, "1");
    canvas.InsertFrequency(1, "2");
    canvas.PrepareRefresh(1);
    canvas.Plot.SetSize(300, 300);
    canvas.numinx = canvas.numiny = 10;
    canvas.CJcomp = component;
    canvas.RadioAnimate = TFieldDisplay::Time;
    canvas.ECurrentTime = "0.3";
    // Row 2, sample 2 of the canvas graph's export (two header lines first).
    std::istringstream text(canvas.MatrixExportText());
    std::string line;
    for (int i = 0; i < 5; ++i)
      std::getline(text, line);
    std::istringstream row(line);
    double v = 0;
    for (int p = 0; p < 3; ++p)
      row >> v;
    EXPECT_NEAR(gl, v, 1e-6 * std::abs(v)) << int(component); // the canvas keeps single precision
  }
}

TEST(CurrentPlotGL, StartPhaseIsTakenInDegrees) {
  TCurrentPlotGL plot;
  plot.EStartFase = "45";
  plot.EStartFaseExit();
  EXPECT_DOUBLE_EQ(plot.Fase, 0.7853981633974483);
  EXPECT_DOUBLE_EQ(plot.StartFase, plot.Fase);
  plot.EStartFase = "ninety";
  try {
    plot.EStartFaseExit();
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid numeric format");
  }
  EXPECT_DOUBLE_EQ(plot.Fase, 0.7853981633974483);
}

} // namespace
} // namespace quelmar

// The canvas current graph's model: the sample grid and its validation, the rows handed to the
// graph, and the matrix export of the displayed values.
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "fieldviews/current_plot.h"
#include "netdata/stored_results.h"
#include "run_verdict.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// A 10 x 10 mm box; one vertical cell over [0, 5) x [0, 5) mm with coefficient 0.1 at 1 GHz.
TSolvedRunData SquareRun() {
  TSolvedRunData d;
  d.BoxDimX = d.BoxDimZ = 10e-3;
  d.ListaJy = {{0, 5e-3, 0, 5e-3, 1, 5e-3, 5e-3, 3}};
  d.VDimY[0] = 1;
  d.NumUnknowns = 1;
  d.NumConductorLevels = 1;
  d.Frequencies = {1};
  d.RawY = {{{0.02, 0}}};
  d.PortJ = {{{{0.1, 0}}}};
  d.Ports.resize(1);
  return d;
}

TCurrentPlot ReadyPlot() {
  TCurrentPlot plot;
  plot.Run = TSolvedRun(SquareRun());
  plot.InitializeListOfPorts(1);
  plot.InsertFrequency(0, "1");
  plot.PrepareRefresh(1);
  plot.Plot.SetSize(300, 300);
  return plot;
}

TEST(CurrentPlot, SampleCountsAreValidated) {
  TCurrentPlot plot;
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"5", "Out of Range [10,1000]"}, {"2000", "Out of Range [10,1000]"}, {"ten", "Invalid numeric format"}};
  for (const auto& c : cases) {
    plot.Enumx = c.text;
    try {
      plot.EnumxExit();
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
    EXPECT_EQ(plot.numinx, 50);
    EXPECT_EQ(plot.Enumx, "50");
  }
  plot.Enumy = "1000";
  plot.EnumyExit();
  EXPECT_EQ(plot.numiny, 1000);
}

TEST(CurrentPlot, RowsCoverTheBoxAndExportAsDisplayed) {
  TCurrentPlot plot = ReadyPlot();
  plot.numinx = plot.numiny = 10;
  plot.CJcomp = TFieldComponent::Jy;
  plot.Make3DPlot();
  EXPECT_EQ(plot.Plot.NoOfLines(), 10);
  EXPECT_EQ(plot.Plot.Trapezes().size(), 81u);
  EXPECT_EQ(plot.Eymax, "0.1");
  EXPECT_EQ(plot.LabMax, "Max 0.1");
  std::ifstream in(std::string(QUELMAR_TEST_DATA) + "/fieldviews/current_matrix_jy.txt", std::ios::binary);
  std::ostringstream fixture;
  fixture << in.rdbuf();
  EXPECT_EQ(plot.MatrixExportText(), fixture.str());
}

// Currents computed before the structure was edited are still drawn, marked, but no file is
// written of them: the export refuses with the reason. Results that are the structure's, and a
// view of no stored results, export as displayed.
TEST(CurrentPlot, OutOfDateCurrentsAreNotExported) {
  const struct {
    bool available, valid, refused;
  } cases[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  for (const auto& c : cases) {
    ProjectResults.ResultsAvailable = c.available;
    TRunVerdictForTests::SetResultsValid(c.valid);
    TCurrentPlot plot = ReadyPlot();
    try {
      EXPECT_FALSE(plot.MatrixExportText().empty());
      EXPECT_FALSE(c.refused) << c.available << c.valid;
    } catch (const std::runtime_error& e) {
      EXPECT_TRUE(c.refused) << c.available << c.valid;
      EXPECT_STREQ(e.what(), ResultsOutOfDateText);
    }
  }
  ProjectResults.ResultsAvailable = false;
  TRunVerdictForTests::SetResultsValid(false);
}

TEST(CurrentPlot, PhaseAnimationReusesTheSamplesOfItsFirstFrame) {
  // Frame 0 stores the complex samples; the later frames of an animation turn the stored ones
  // (the run is emptied meanwhile, so a fresh evaluation would give 0). The total and a
  // drawing outside an animation always evaluate afresh.
  const struct {
    bool animating;
    TFieldComponent component;
    const char* minimum;
  } cases[] = {{true, TFieldComponent::Jy, "-0.1"},
               {false, TFieldComponent::Jy, "0"},
               {true, TFieldComponent::Total, "0"}};
  for (const auto& c : cases) {
    TCurrentPlot plot = ReadyPlot();
    plot.numinx = plot.numiny = 10;
    plot.CJcomp = c.component;
    plot.RadioAnimate = TFieldDisplay::OverPhase;
    plot.Fase = 0;
    plot.animating = true;
    TCurrentPlot::PhaseCacheWanted = true;
    plot.Make3DPlot();
    EXPECT_FALSE(TCurrentPlot::PhaseCacheWanted);
    TCurrentPlot::PhaseCacheFilled = true;
    TSolvedRunData empty = SquareRun();
    empty.PortJ = {{{{0, 0}}}};
    plot.Run = TSolvedRun(empty);
    plot.animating = c.animating;
    plot.Fase = 3.141592653589793;
    plot.Make3DPlot();
    EXPECT_EQ(plot.EyMin, c.minimum) << c.animating << int(c.component);
    TCurrentPlot::PhaseCacheFilled = false;
  }
}

TEST(CurrentPlot, TimeDisplayShowsTheMeanOverFrequencies) {
  TCurrentPlot plot = ReadyPlot();
  plot.numinx = plot.numiny = 10;
  plot.CJcomp = TFieldComponent::Jy;
  plot.RadioAnimate = TFieldDisplay::Time;
  plot.cbKaiserBeta = false;
  plot.ECurrentTime = "0";
  plot.Make3DPlot();
  EXPECT_EQ(plot.Eymax, "0.1"); // one frequency at t = 0: Re(0.1) / 1
}

} // namespace
} // namespace quelmar

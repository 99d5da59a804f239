// The contour plot's model: the field-window selectors and their validation, the parts a cell
// is cut into, the two passes and the range, the legend, the read-out and the text export.
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "fieldviews/contour_plot.h"

namespace quelmar {
namespace {

struct Rect {
  int x0, y0, x1, y1;
  std::uint32_t color;
};

class RecordingCanvas : public TContourCanvas {
public:
  void Clear(std::uint32_t color) override {
    cleared.push_back(color);
    rects.clear();
  }
  void FillRect(int x0, int y0, int x1, int y1, std::uint32_t color) override {
    rects.push_back({x0, y0, x1, y1, color});
  }
  std::vector<std::uint32_t> cleared;
  std::vector<Rect> rects;
};

// A 128 x 64 mm box (parts of 1 x 0.5 mm); level 1 holds two vertical cells: [0, 2] x [0, 1] mm
// (coefficient 2 + 1j) and [10, 10.5] x [4, 4.25] mm, narrower and shallower than a part
// (coefficient 4). Level 2 exists but holds no cell. SQRTvolume 1, one port, two slices on
// level 1 (layer 3 of a five-layer stack: layers 2 and 3 are 1 mm thick).
TSolvedRunData ContourRun() {
  TSolvedRunData d;
  d.BoxDimX = 128e-3;
  d.BoxDimZ = 64e-3;
  d.ListaJy = {{0, 2e-3, 0, 1e-3, 1, 2e-3, 1e-3, 3}, {10e-3, 10.5e-3, 4e-3, 4.25e-3, 1, 0.5e-3, 0.25e-3, 3}};
  d.VDimY[0] = 2;
  d.NumUnknowns = 4; // two slices
  d.NumConductorLevels = 2;
  d.Frequencies = {1};
  d.RawY = {{{0.02, 0}}};
  d.PortJ = {{{{2, 1}, {4, 0}, {0, 0}, {0, 0}}}};
  d.Ports.resize(1);
  d.NSubs = 5;
  d.HLayer = {0, 1e-3, 1e-3, 1e-3, 0, 0};
  d.NfFactorLayer = {0, 0.5, 0.5, 0.25, 0, 0};
  d.NfyLayer = {0, 1, 1, 2, 1, 1};
  return d;
}

TFmContourPlot ReadyPlot() {
  TFmContourPlot plot;
  plot.Run = TSolvedRun(ContourRun());
  plot.InitializeListOfPorts(1);
  plot.InsertFrequency(0, "1");
  plot.PrepareRefresh(1);
  return plot;
}

TEST(FieldWindow, SelectorsFollowTheRunAndFieldsAreValidated) {
  TFmContourPlot plot = ReadyPlot();
  EXPECT_EQ(plot.ComboPortItems, std::vector<std::string>{"1"});
  EXPECT_EQ(plot.CCLayerItems, (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(plot.CNyLayerItems, (std::vector<std::string>{"1", "2"})); // slices of level 1
  EXPECT_FALSE(plot.GTerminationEnabled);                              // one port: "Short" only
  EXPECT_EQ(plot.SelectedFrequency(), 0);

  plot.EFase = "45";
  plot.EFaseExit();
  EXPECT_DOUBLE_EQ(plot.Fase, 3.141592653589793 / 4);
  plot.EFase = "4 5 +";
  try {
    plot.EFaseExit();
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Phase: wrong format");
  }
  EXPECT_EQ(plot.EFase, "45"); // restored from the phase in force
  EXPECT_DOUBLE_EQ(plot.Fase, 3.141592653589793 / 4);

  for (const char* bad : {"1", "101", "x", ""}) {
    plot.ESteps = bad;
    EXPECT_THROW(plot.EStepsExit(), std::runtime_error) << bad;
    EXPECT_EQ(plot.numPhaseSteps, 36);
  }
  plot.ESteps = "100";
  plot.EStepsExit();
  EXPECT_EQ(plot.numPhaseSteps, 100);
}

// Each frequency entry draws the frequency it names in the window's run: a frequency a run in
// progress lists between two computed ones has no currents until that run hands over its own
// solved run, and the entries after it keep theirs.
TEST(FieldWindow, FrequencyEntriesDrawTheFrequencyTheyNameInTheRun) {
  TSolvedRunData d = ContourRun();
  d.Frequencies = {1, 2.5};
  d.RawY = {{{0.02, 0}}, {{0.03, 0}}};
  d.PortJ = {{{{2, 1}, {4, 0}, {0, 0}, {0, 0}}, {{6, 0}, {8, 0}, {0, 0}, {0, 0}}}};
  TFmContourPlot plot;
  plot.Run = TSolvedRun(d);
  plot.InitializeListOfPorts(1);
  plot.PrepareRefresh(1);
  ASSERT_EQ(plot.CFrequency.Items, (std::vector<std::string>{"1", "2.5"}));

  plot.InsertFrequency(1, "1.5"); // delivered by the next run, not in the window's run yet
  struct Case {
    int entry, frequency;
    double GHz;
  };
  for (const Case c : {Case{0, 0, 1}, Case{1, -1, 0}, Case{2, 1, 2.5}}) {
    SCOPED_TRACE(c.entry);
    plot.CFrequency.Index = c.entry;
    EXPECT_EQ(plot.SelectedFrequency(), c.frequency);
    EXPECT_EQ(plot.SelectedFrequencyGHz(), c.GHz);
  }
  plot.CFrequency.Index = 2; // 2.5 GHz: the two cells carry 6 and 8
  RecordingCanvas canvas;
  plot.FillPlot(256, 128, 0, canvas);
  EXPECT_DOUBLE_EQ(plot.Pmin, 6);
  EXPECT_DOUBLE_EQ(plot.Pmax, 8);

  // The run hands over its solved run: every entry has its frequency, the first is chosen.
  d.Frequencies = {1, 1.5, 2.5};
  d.RawY.insert(d.RawY.begin() + 1, {{0.025, 0}});
  d.PortJ[0].insert(d.PortJ[0].begin() + 1, {{3, 0}, {5, 0}, {0, 0}, {0, 0}});
  plot.Run = TSolvedRun(d);
  plot.PrepareRefresh(1);
  EXPECT_EQ(plot.CFrequency.RunIndex, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(plot.SelectedFrequency(), 0);
}

TEST(FieldWindow, StayOnTopTogglesAndReturnsToTheFirstChoices) {
  TFmContourPlot plot = ReadyPlot();
  plot.InsertFrequency(1, "2");
  plot.CFrequency.Index = 1;
  plot.CCLayerIndex = 1;
  plot.CCLayerChange(); // level 2: one slice
  plot.CJcomp = TFieldComponent::Jy;
  int notices = 0;
  plot.Changed = [&] { ++notices; };
  plot.StayOnTopClick();
  EXPECT_TRUE(plot.StayOnTop);
  EXPECT_EQ(plot.SelectedFrequency(), 0);
  EXPECT_EQ(plot.SelectedLevel(), 1);
  EXPECT_EQ(plot.CNyLayerItems, (std::vector<std::string>{"1", "2"})); // level 1's slices again
  EXPECT_EQ(plot.SelectedSlice(), 0);
  EXPECT_EQ(plot.CJcomp, TFieldComponent::Total);
  EXPECT_EQ(notices, 1); // the view shows the choices (it draws nothing on a notice)
  plot.StayOnTopClick();
  EXPECT_FALSE(plot.StayOnTop);
}

TEST(ContourPlot, PaintsEveryPartOfTheLevelInTheColourOfItsCentre) {
  TFmContourPlot plot = ReadyPlot();
  RecordingCanvas canvas;
  plot.FillPlot(256, 128, 0x123456, canvas);
  EXPECT_EQ(canvas.cleared, std::vector<std::uint32_t>{0x123456});
  // The first cell: 2 x 2 parts of 2 x 1 pixels; the small cell: one part.
  ASSERT_EQ(canvas.rects.size(), 5u);
  EXPECT_EQ(canvas.rects[0].x0, 0);
  EXPECT_EQ(canvas.rects[0].y0, 0);
  EXPECT_EQ(canvas.rects[0].x1, 2);
  EXPECT_EQ(canvas.rects[0].y1, 1);
  EXPECT_EQ(canvas.rects[1].y0, 1); // column by column: the second part lies below the first
  EXPECT_EQ(canvas.rects[4].x0, 20);
  EXPECT_EQ(canvas.rects[4].x1, 21);
  // Magnitudes |2 + j| and 4: the small cell is the maximum (red), the other the minimum.
  EXPECT_DOUBLE_EQ(plot.Pmax, 4);
  EXPECT_DOUBLE_EQ(plot.Pmin, std::sqrt(5.0));
  EXPECT_EQ(canvas.rects[4].color, FieldColor(4, plot.Pmin, plot.Pmax));
  EXPECT_EQ(canvas.rects[0].color, FieldColor(std::sqrt(5.0), plot.Pmin, plot.Pmax));
  EXPECT_EQ(plot.Eymax, "4");
  EXPECT_EQ(plot.Labmin, plot.EyMin);
}

TEST(ContourPlot, EmptyLevelKeepsTheStartRangeAndFixedRangeSkipsTheRangePass) {
  TFmContourPlot plot = ReadyPlot();
  RecordingCanvas canvas;
  plot.CCLayerIndex = 1; // level 2: no cells
  plot.FillPlot(256, 128, 0, canvas);
  EXPECT_TRUE(canvas.rects.empty());
  EXPECT_EQ(plot.LabMax, "1E-020");
  EXPECT_EQ(plot.Labmin, "1E020");

  plot.CCLayerIndex = 0;
  plot.CBSetRange = true;
  plot.Eymax = "2";
  plot.EyMin = "0";
  plot.FillPlot(256, 128, 0, canvas);
  EXPECT_EQ(plot.Pmax, 2);
  EXPECT_EQ(canvas.rects[4].color, FieldColor(4, 0, 2)); // above the range: fades, no clamp
  EXPECT_EQ(plot.Eymax, "2");
}

TEST(ContourPlot, LegendRunsFromMaximumToMinimum) {
  const std::vector<TLegendBand> bands = LegendBands(2, 1);
  ASSERT_EQ(bands.size(), 100u);
  EXPECT_EQ(bands.front().Value, 2);
  EXPECT_EQ(bands.back().Value, 1);
  EXPECT_EQ(bands.front().Color & 0xFF, 255u); // red at the top
  for (const TLegendBand& b : LegendBands(3, 3))
    EXPECT_EQ(b.Color, 0xFFFFFFu); // a constant field is white
  EXPECT_EQ(LegendNumber(1234.5678), "1235");
  EXPECT_EQ(LegendNumber(1.5e-12), "1.5E-0012"); // at most four exponent digits
}

TEST(ContourPlot, ReadOutNamesCurrentOrSenseLayerField) {
  TFmContourPlot plot = ReadyPlot();
  RecordingCanvas canvas;
  plot.FillPlot(256, 128, 0, canvas);
  EXPECT_EQ(plot.ReadOut(1, 1, 256, 128), "Current magnitude: 2.236 A/mq ");
  EXPECT_EQ(plot.ReadOut(200, 100, 256, 128), "Current magnitude: 0 A/mq ");
  TSolvedRunData d = ContourRun();
  d.SenseLayerOn = true;
  d.SenseLayerResistivity = 2;
  plot.Run = TSolvedRun(d);
  EXPECT_EQ(plot.ReadOut(1, 1, 256, 128), "E-Field magnitude: 4.472 V/m ");
  plot.CbShowValues = false;
  EXPECT_EQ(plot.ReadOut(1, 1, 256, 128), "");
}

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(QUELMAR_TEST_DATA) + "/fieldviews/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ContourPlot, ExportWritesEveryPaintedPartAsFixedWidthNumbers) {
  TFmContourPlot plot = ReadyPlot();
  plot.CNyLayerIndex = 1; // slice 2: the second coefficient block, y inside layer 3
  TSolvedRunData d = ContourRun();
  d.PortJ = {{{{0, 0}, {0, 0}, {-0.5, 0.25}, {1e-7, 0}}}};
  plot.Run = TSolvedRun(d);
  plot.ExVoltage = 2;
  EXPECT_EQ(plot.ExportText(256, 128), Fixture("contour_export_total.txt"));
  plot.CJcomp = TFieldComponent::Jx; // only Jx evaluated: the vertical cells write zeros
  EXPECT_EQ(plot.ExportText(256, 128), Fixture("contour_export_jx.txt"));
  EXPECT_FALSE(plot.ExportingCurrents);
}

} // namespace
} // namespace quelmar

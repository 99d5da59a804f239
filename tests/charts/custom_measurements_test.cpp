/*
 * Checks how rectangular charts follow the user-written measurement definitions: what they list,
 * what stays chosen when the list shrinks, and which text they evaluate. The fixture connects the
 * browser's UpdateMeasurements hook to the measurement editor, so definitions can travel from the
 * editor to the charts. Browser and editor are globals, so TearDown has to undo what SetUp put
 * into them.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/graphic_settings.h"
#include "charts/plot_form.h"
#include "netdata/data_browser.h"
#include "netdata/meas_editor_window.h"

#include "../app/config_dir_fixture.h"
#include "chart_fixture.h"

namespace quelmar {
namespace {

// A chart window without a screen. Definitions handed to the document go straight into a real
// TPlotForm1, which the tests inspect.
class Chart : public TPlotFormDocument {
public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  void SetCustomMeasurements(const std::vector<std::string>& d) override { form.SetCustomMeasurements(d); }
  TPlotForm1& Form() override { return form; }
  void Refresh() override {}
  std::string caption;
  TPlotForm1 form;
};

class CustomMeasurementsTest : public ChartTest {
protected:
  void SetUp() override {
    ChartTest::SetUp();
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot,
                                       [](TDocumentKind) { return std::make_unique<Chart>(); });
    FmDataBrowser.UpdateMeasurements = [] { FmMeasEditor.UpdateMeasurements(); };
    // Six definitions behind nine built-in kinds make 15 entries, the definitions at positions 9
    // to 14.
    FmMeasEditor.ListCustomMeas = {"A:ReS1_1", "B:ImS1_1", "C:1", "D:2", "E:3", "F:4"};
  }
  void TearDown() override {
    FmDataBrowser.FormDestroy();
    FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, nullptr);
    FmDataBrowser.UpdateMeasurements = nullptr;
    // A fresh editor drops the definitions and the selection, which would otherwise carry over
    // into the next test.
    FmMeasEditor = TFmMeasEditor{};
    ChartTest::TearDown();
  }
  static TPlotForm1& Form(std::size_t k) {
    return static_cast<Chart&>(*FmDataBrowser.List(TDocumentKind::RectPlot)[k]).form;
  }
  ScopedConfigDir config;
};

TEST_F(CustomMeasurementsTest, ChartsListTheDefinitionsAndKeepTheirChoiceWhileItExists) {
  FmDataBrowser.AddRectangularNetworkPlot1Click();
  FmDataBrowser.AddRectangularNetworkPlot1Click();
  // Every chart the browser makes lists the built-in kinds and then the definitions.
  EXPECT_EQ(Form(1).MeasurementItems.size(), 15u);
  EXPECT_EQ(Form(1).MeasurementItems[9], "A:ReS1_1");
  Form(0).ComboTypeMatrix = 14; // the sixth definition
  Form(1).ComboTypeMatrix = MeasVSWR;
  FmMeasEditor.ListSelection = {0, 1};
  FmMeasEditor.BDeleteClick();
  // Nothing reaches the charts before OK.
  EXPECT_EQ(Form(0).MeasurementItems.size(), 15u);
  EXPECT_TRUE(FmMeasEditor.BOkClick());
  // The choice is a position in the list. With two definitions gone the last position is 12, so 14
  // falls back to MeasS, while a built-in kind keeps its place.
  EXPECT_EQ(Form(0).ComboTypeMatrix, MeasS);
  EXPECT_EQ(Form(1).ComboTypeMatrix, MeasVSWR);
  EXPECT_EQ(Form(0).MeasurementItems.size(), 13u);
  FmMeasEditor.BClearClick();
  EXPECT_TRUE(FmMeasEditor.BOkClick());
  EXPECT_EQ(Form(1).MeasurementItems.size(), 9u);
}

TEST_F(CustomMeasurementsTest, AChartEvaluatesTheDefinitionItLists) {
  // A two-port source whose S11 is 0.2: Y = (1 - s) / (1 + s) / 50 on both ports, no coupling.
  MatrixList list;
  for (int k = 0; k < 2; ++k) {
    OwnedComplexMatrix y(2, 2);
    y[0][0] = y[1][1] = AdmittanceOfReflection({0.2, 0});
    list.push_back(std::move(y));
  }
  AppendDataSet(std::move(list), {1, 2}, 2, "TWO.Y2P");
  FmDataBrowser.AddRectangularNetworkPlot1Click();
  TPlotForm1& f = Form(0);
  f.DataSourceItems = {"Current EM Simulation", "TWO.Y2P"};
  f.CDataSource = 1;
  f.CDataSourceChange();
  // The editor's list changes without OK: the chart still evaluates what it shows.
  FmMeasEditor.ListCustomMeas = {"X:ReS1_1*10"};
  f.ComboTypeMatrix = FirstCustomMeasurement; // "A:ReS1_1"
  f.SetSettingToTrace();
  f.PlotData();
  ASSERT_EQ(f.Traces[0].Y.size(), 2u);
  // The listed ReS1_1 gives 0.2; the editor's newer ReS1_1*10 would give 2.
  EXPECT_NEAR(f.Traces[0].Y[0], 0.2, 1e-12);
}

} // namespace
} // namespace quelmar

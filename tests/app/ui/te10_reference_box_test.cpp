// The x-y chart's "Reference to TE10 Zo" on the desktop program's wiring: hidden and ticked
// until a waveguide calibration is enabled at a port, shown then, and unticking it gives the
// calibrated S parameters without the TE10 reference.
#include <QApplication>
#include <QCheckBox>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../config_dir_fixture.h"
#include "app/frame_host.h"
#include "app/ui/desktop_program.h"
#include "charts/ui/charts_windows.h"
#include "charts/ui/plot_document.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/waveguide_window.h"
#include "platform/number_text.h"
#include "program_services_scope.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "solver/simulation_driver.h"
#include "ui_fixture.h"

namespace quelmar {
namespace {

class Te10ReferenceBoxTest : public UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    ClearProjectModified();
    CreateDesktopWindows(frame_, PlanStartup({}, true), {InstallChartsWindows});
    InstallDesktopWiring();
  }
  void TearDown() override {
    static TProgramProjectServices withoutDialogs;
    InstallProgramProjectServices(&withoutDialogs);
    RunServices.Presentation = nullptr;
    ClearProjectModified();
    UiTest::TearDown();
  }
  PlotWindow* FirstChart() {
    for (const auto& w : FmDataBrowser.List(TDocumentKind::RectPlot))
      if (auto* chart = dynamic_cast<PlotDocument*>(w.get())) return chart->Window();
    return nullptr;
  }

  ScopedConfigDir config_;
  PrivateTempFolder folder_;
  WindowFrame frame_;
};

TEST_F(Te10ReferenceBoxTest, ShownOnceACalibrationIsEnabledAndUntickingChangesTheTrace) {
  const std::string project = folder_.Path() + "/microstrip_through.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                             project);
  ASSERT_TRUE(ToolBOpenClick(project));
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  QApplication::processEvents();
  PlotWindow* chart = FirstChart();
  ASSERT_NE(chart, nullptr);
  auto* te10 = chart->findChild<QCheckBox*>("CbTE10");
  ASSERT_NE(te10, nullptr);
  EXPECT_EQ(te10->text(), "Reference to TE10 Zo");
  EXPECT_TRUE(te10->isHidden());
  EXPECT_TRUE(te10->isChecked());

  // An error box at every computed frequency, enabled at port 1, for a guide above cut-off.
  const std::string cal = folder_.Path() + "/Cal.y2p";
  {
    std::ofstream out(cal, std::ios::binary);
    out << "# GHZ Y RI R 1\r\n";
    for (const double f : FrequencyList) {
      out << RealText23(f);
      for (const double v : {-0.004, 0.001, 0.006, -0.002, 0.006, -0.002, -0.011, 0.003})
        out << " " << RealText23(v);
      out << "\r\n";
    }
  }
  FmWaveguide.awg = 0.05;
  std::string error;
  FmWaveguide.LoadCalFile(cal, error);
  ASSERT_EQ(error, "");
  FmWaveguide.EnableCalibrationatPort1Click();
  ASSERT_TRUE(FmWaveguide.CalibrationOK());
  QApplication::processEvents();
  EXPECT_FALSE(te10->isHidden());
  EXPECT_TRUE(te10->isEnabled());

  TPlotForm1& m = chart->Model();
  ASSERT_EQ(m.CDataSource, 0);
  // The raw results: the calibration and its TE10 reference alone make the difference.
  if (auto* deEmb = chart->findChild<QCheckBox*>("CkDeEmb"); deEmb->isChecked()) deEmb->click();
  const std::vector<double> referred = m.Traces.at(0).Y;
  ASSERT_EQ(referred.size(), FrequencyList.size());
  te10->click();
  EXPECT_FALSE(m.CbTE10);
  const std::vector<double> plain = m.Traces.at(0).Y;
  ASSERT_EQ(plain.size(), referred.size());
  EXPECT_NE(plain, referred);
  te10->click();
  EXPECT_TRUE(m.CbTE10);

  // Without a calibrated port the box goes again.
  FmWaveguide.EnableCalibrationatPort1Click();
  QApplication::processEvents();
  EXPECT_TRUE(te10->isHidden());
}

} // namespace
} // namespace quelmar

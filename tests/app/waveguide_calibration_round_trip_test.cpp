// A computed two-port calibrated at port 1 through a waveguide error box: saved, reopened and
// exported again gives the same file; a calibration file gone missing leaves the project
// uncalibrated with a line in the log, while the project keeps naming it.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "app/program_project_services.h"
#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "frame_fixture.h"
#include "layout/shape.h"
#include "netdata/network_store.h"
#include "netdata/touchstone_export.h"
#include "netdata/waveguide_window.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "program_services_scope.h"
#include "project/export_environment.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/recent_files.h"
#include "project/substrate_window.h"
#include "solver/settings_section.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class WaveguideRoundTrip : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    ProjectFileName = Folder() + "previous.kvx";
    ClearProjectModified();
    FmEditShape.SetPanelSize(505, 410);
    services_.SaveName = Folder() + "wg.kvx";
    scope_.emplace(services_);
  }
  void TearDown() override {
    scope_.reset();
    FrameTest::TearDown();
  }
  SaveNameServices<TProgramProjectServices> services_;
  std::optional<ProgramServicesScope> scope_;
  std::string Folder() const {
    const std::string path = folder_.Path();
    return path.back() == '/' ? path : path + "/";
  }
  // The S parameters of the current simulation, calibrated as the window says.
  std::string Export(const std::string& name) {
    const std::string path = Folder() + name;
    ExportTouchstone(path, false, false, false, static_cast<int>(ExportKind::S), ProjectSolverData.awg, true,
                     ProjectExportEnvironment());
    return Bytes(path);
  }
  bool Reopen(const std::string& saved) {
    if (!FmMainWindow.RunCommand("New1")) return false;
    const auto recent = std::find(UsedFilesList.begin(), UsedFilesList.end(), saved);
    if (recent == UsedFilesList.end()) return false;
    dialogs_.Clear();
    dialogs_.QueueAnswer(mrOk); // load the stored results
    return FmMainWindow.RunCommandItem("Reopen1", static_cast<int>(recent - UsedFilesList.begin()));
  }
};

TEST_F(WaveguideRoundTrip, SavedCalibrationComesBackAndMissingOneIsLogged) {
  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  auto strip = std::make_unique<TMyShape>();
  strip->Posx = 0;
  strip->Posy = 0.45e-3;
  strip->Dimx = 1e-3;
  strip->Dimz = 0.1e-3;
  strip->AssignItsRect();
  strip->DLayer = CurrentDLayer;
  strip->FracLambdax = strip->FracLambdaz = 0.05e-3;
  ListaOggetti.push_back(std::move(strip));
  FmEditShape.DrawShapes(true);
  TMyShape& s = *ListaOggetti.back();
  for (int x : {5, s.Width - 5}) {
    FmEditShape.ToolBAddPortClick();
    ASSERT_TRUE(FmEditShape.AddPort(s, x, s.Height / 2));
  }
  DataForm.EStep.UserEdit("1");
  DataForm.EStepExit();
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_EQ(FrequencyList.size(), 1u);
  const std::string uncalibrated = Export("plain.s2p");

  // A calibration file at the simulation's frequency, enabled at port 1.
  const std::string cal = Folder() + "Cal.y2p";
  {
    std::ofstream out(cal, std::ios::binary);
    out << "# GHZ Y RI R 1\r\n" << RealText23(FrequencyList[0]);
    for (const double v : {-0.004, 0.001, 0.006, -0.002, 0.006, -0.002, -0.011, 0.003})
      out << " " << RealText23(v);
    out << "\r\n";
  }
  std::string error;
  FmWaveguide.LoadCalFile(cal, error);
  ASSERT_EQ(error, "");
  FmWaveguide.EnableCalibrationatPort1Click();
  ASSERT_TRUE(FmWaveguide.CalibrationOK());
  const std::string calibrated = Export("first.s2p");
  ASSERT_NE(calibrated, uncalibrated);
  ASSERT_TRUE(FmMainWindow.RunCommand("Save1"));
  const std::string saved = Folder() + "wg.kvx";
  // The calibration file is the project's calibration, not one of its data sources.
  const std::string project = Bytes(saved);
  EXPECT_NE(project.find("//CMDLOADWGCALIBRATION=" + cal + "\r\n"), std::string::npos);
  EXPECT_NE(project.find("//CMDENABLECAL1=ok\r\n"), std::string::npos);
  EXPECT_EQ(project.find("//CMDLOADDATA="), std::string::npos);

  ASSERT_TRUE(Reopen(saved));
  EXPECT_TRUE(FmWaveguide.CbCalibration && FmWaveguide.LbCal1Visible && !FmWaveguide.LbCal2Visible);
  EXPECT_EQ(Export("again.s2p"), calibrated);

  // The file is gone: opened uncalibrated, told in the log, and still named by the project.
  std::filesystem::remove(cal);
  FmEvents.Memo1.Lines.Clear();
  ASSERT_TRUE(Reopen(saved));
  EXPECT_FALSE(FmWaveguide.CbCalibration || FmWaveguide.LbCal1Visible);
  EXPECT_NE(
      FmEvents.Memo1.Lines.IndexOf("Unable to find file " + cal +
                                   ": Command \"//CMDLOADWGCALIBRATION=\" [load calibration file] Ignored"),
      -1);
  EXPECT_EQ(Export("missing.s2p"), uncalibrated);
  ASSERT_TRUE(FmMainWindow.RunCommand("Save1"));
  EXPECT_NE(Bytes(saved).find("//CMDLOADWGCALIBRATION=" + cal + "\r\n"), std::string::npos);
}

} // namespace
} // namespace quelmar

// A user's road through the editor: a new project, a strip across the box, an edge port at each
// end placed by clicks, one frequency, computed and saved; the project reopened from the recent
// list brings its results back and computes to the same admittances.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_host.h"
#include "app/program_project_services.h"
#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "frame_fixture.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "program_services_scope.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/recent_files.h"
#include "project/substrate_window.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// The recent list asks in its own words, not in Open's.
constexpr const char* kResultsQuestion = "A previously computed data file, linked to the structure being "
                                         "opened, does exist:Load results from file?";

std::vector<double> FirstY() {
  std::vector<double> y;
  const OwnedComplexMatrix& Y = ListRawMatrices.at(0);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c)
      y.insert(y.end(), {Y[r][c].Re, Y[r][c].Im});
  return y;
}

void ExpectSameY(const std::vector<double>& a, const std::vector<double>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i)
    EXPECT_NEAR(a[i], b[i], 1e-12 * (std::abs(a[i]) + 1e-6)) << "entry " << i;
}

// The program's services with the Save As name a test gives and, when a test says so, its own
// scripts marked to run, counted when run.
struct StripServices : SaveNameServices<TProgramProjectServices> {
  std::optional<std::vector<std::string>> AutoRun;
  int Runs = 0;
  std::vector<std::string> AutoRunScripts() override {
    return AutoRun ? *AutoRun : TProgramProjectServices::AutoRunScripts();
  }
  void RunScript(const std::string&) override { ++Runs; }
};

class PortsRoundTripTest : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    ProjectFileName = Folder() + "previous.kvx"; // the last folder used: New names its project there
    ClearProjectModified();
    FmEditShape.SetPanelSize(505, 410);
    services_.SaveName = Folder() + "strip.kvx";
    scope_.emplace(services_);
  }
  void TearDown() override {
    scope_.reset();
    FrameTest::TearDown();
  }
  StripServices services_;
  std::optional<ProgramServicesScope> scope_;
  std::string Folder() const {
    const std::string path = folder_.Path();
    return path.back() == '/' ? path : path + "/";
  }
};

TEST_F(PortsRoundTripTest, NewStripWithTwoPortsComputesSavesAndReopens) {
  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  EXPECT_EQ(ProjectFileName, Folder() + "Untitled.KVX");
  // A 100 um strip across the 1 mm box on the top of the substrate.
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
  ASSERT_EQ(s.PortL, 0);
  ASSERT_EQ(s.PortR, 1);
  DataForm.EStep.UserEdit("1");
  DataForm.EStepExit();
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  const std::vector<double> computed = FirstY();
  // A lossless reciprocal two-port: Y12 = Y21.
  EXPECT_NEAR(computed[2], computed[4], 1e-9 * std::abs(computed[2]) + 1e-12);
  ASSERT_TRUE(FmMainWindow.RunCommand("Save1"));
  const std::string saved = Folder() + "strip.kvx";
  ASSERT_EQ(ProjectFileName, saved);

  // Another project in between, then the saved one from the recent list.
  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  ASSERT_TRUE(ListaPorte.empty());
  EXPECT_FALSE(ProjectModified());
  const auto recent = std::find(UsedFilesList.begin(), UsedFilesList.end(), saved);
  ASSERT_NE(recent, UsedFilesList.end());
  dialogs_.Clear();
  dialogs_.QueueAnswer(mrOk);
  ASSERT_TRUE(FmMainWindow.RunCommandItem("Reopen1", static_cast<int>(recent - UsedFilesList.begin())));
  EXPECT_EQ(ProjectFileName, saved);
  EXPECT_EQ(FmEditShape.StatusPanel1, "Edit Mode");
  const std::vector<std::string> texts = dialogs_.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), kResultsQuestion), texts.end());
  ASSERT_EQ(ListaPorte.size(), 2u);
  ASSERT_FALSE(ListRawMatrices.empty());
  ExpectSameY(FirstY(), computed);

  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ExpectSameY(FirstY(), computed);
}

// Reopening with unsaved work and Cancel keeps the project, offers its own auto-run scripts
// again (default No) and shows the edit mode.
TEST_F(PortsRoundTripTest, ReopenCancelledKeepsTheProjectAndAsksAboutItsScripts) {
  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  UpdateListUsedFiles(Folder() + "other.kvx");
  MarkProjectModified();
  services_.AutoRun = std::vector<std::string>{"tune.pas"};
  dialogs_.Clear();
  dialogs_.QueueAnswer(mrCancel);
  FmEditShape.StatusPanel1 = "Simulation Mode";
  FmEditShape.VoceMenuOnClick(static_cast<int>(UsedFilesList.size()) - 1);
  EXPECT_EQ(dialogs_.Texts(), (std::vector<std::string>{"The current work has not been saved: Save now?",
                                                        "Execute script tune.pas"}));
  EXPECT_EQ(services_.Runs, 0);
  EXPECT_EQ(ProjectFileName, Folder() + "Untitled.KVX");
  EXPECT_TRUE(ProjectModified());
  EXPECT_EQ(FmEditShape.StatusPanel1, "Edit Mode");
}

} // namespace
} // namespace quelmar

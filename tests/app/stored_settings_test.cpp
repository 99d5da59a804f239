// Whatever the project file keeps, changed by the user, marks the project modified, so that Open,
// New and Exit ask before the change is lost; a change that is no part of the results keeps them.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/frame_host.h"
#include "design/adaptive_sweep.h"
#include "design/optimizer_window.h"
#include "frame_fixture.h"
#include "layout/port.h"
#include "layout/port_excitation.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/waveguide_window.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/closing_flow.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "project/substrate_window.h"
#include "project/variable_models.h"
#include "run_verdict.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// Each test works on its own copy of the example project, opened as the desktop's Open does it, so
// saving never writes to the shared example.
class StoredSettings : public FrameTest {
protected:
  void SetUp() override {
    FrameTest::SetUp();
    project_ = Folder() + "p.kvx";
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                               project_);
    ASSERT_TRUE(ToolBOpenClick(project_));
  }
  // FmDataBrowser outlives a single test, so the sources a test added are taken out here, before
  // the base fixture is torn down.
  void TearDown() override {
    FmDataBrowser.RemoveAllDataSources();
    FrameTest::TearDown();
  }
  // Ends in exactly one slash whichever way the fixture gives the path, so callers append a bare
  // file name.
  std::string Folder() const {
    const std::string path = folder_.Path();
    return path.back() == '/' ? path : path + "/";
  }
  // A two-port Touchstone file over the project's six frequencies.
  std::string TwoPort(const std::string& name) const {
    // The header declares frequencies in GHz and Y parameters as real and imaginary pairs,
    // referred to 50 ohm.
    std::string text = "# GHZ Y RI R 50\r\n";
    for (int f = 1; f <= 6; ++f) {
      text += RealText23(f);
      // Eight numbers are the four complex entries of a 2x2 matrix: 0.01 for i = 0 up to 0.08 for
      // i = 7, the same at each frequency.
      for (int i = 0; i < 8; ++i)
        text += " " + RealText23(0.01 * (i + 1));
      text += "\r\n";
    }
    EXPECT_EQ(SaveFileAtomically(Folder() + name, text), 0);
    return Folder() + name;
  }
  // Answers in place of a file dialog and ignores the argument it is given. The path is captured
  // by value, so the chooser stays usable after the caller's string is gone.
  static TFileChooser Pick(const std::string& path) {
    return [path](const std::string&) { return std::optional<std::string>(path); };
  }
  // Builds the project's text in memory, so a change can be compared without saving.
  static std::string FileText() { return ProjectFileText(ProgramProjectServices(), false); }
  std::string project_;
};

TEST_F(StoredSettings, EveryChangeOfWhatTheFileKeepsMarksTheProjectModified) {
  const std::string calibration = TwoPort("cal.y2p"), source = TwoPort("source.s2p");
  struct Case {
    const char* name;
    std::function<void()> change;
    bool keepsResults = true;
    std::function<void()> before = {};
  };
  // The rows run in order on one open project and nothing is undone between them. Each change must
  // therefore differ from the state the rows before it left, which is why switches are set to the
  // opposite of their current value and counts to one more.
  const Case cases[] = {
      {"calibration file", [&] { FmWaveguide.CbCalibrationClick(Pick(calibration)); }},
      {"calibration at port 1", [] { FmWaveguide.EnableCalibrationatPort1Click(); }},
      {"calibration at port 2", [] { FmWaveguide.EnableCalibrationatPort2Click(); }},
      {"waveguide width",
       [] {
         FmWaveguide.Ewidth.UserEdit("12");
         FmWaveguide.EwidthExit();
       }},
      {"short distance",
       [] {
         FmWaveguide.Ed.UserEdit("3");
         FmWaveguide.EdExit();
       }},
      {"EM computation saved", [] { DataForm.CkSaveMatrixClick(!DataForm.CkSaveMatrix); }},
      {"Zentrix invoked", [] { DataForm.CbAutoZentrixClick(!DataForm.CbAutoZentrix); }},
      {"suggested modes", [] { DataForm.CbAlwaysUseSuggmodesClick(!DataForm.cbAlwaysUseSuggmodes); }},
      {"Zentrix tolerance",
       [] {
         FmInterpolate.ErelErr = "0.01";
         FmInterpolate.ErelErrEdited();
       }},
      {"Zentrix passes", [] { FmInterpolate.SetEMaxIterToFit(FmInterpolate.EMaxIterToFit + 1); }},
      {"Zentrix fitting points", [] { FmInterpolate.SetEnumInterpPInSF(FmInterpolate.EnumInterpPInSF + 1); }},
      {"fast Zentrix", [] { FmInterpolate.SetCbFaster(!FmInterpolate.CbFaster); }},
      {"optimizer goal", [] { OptimizerWindow.BaddGoalClick(); }},
      {"optimizer method", [] { OptimizerWindow.EditStored([] { FmOptimizer.KindOfOptimization = 1; }); }},
      {"port excitation", [] { SetPortExcitation(*ListaPorte[0], "2", "45"); }},
      {"data source added", [&] { FmDataBrowser.AddDataSource1Click(Pick(source)); }},
      {"data source removed",
       [this] {
         // The last child is the source the previous row added, so this row depends on that one.
         // The queued Yes answers the removal's question.
         FmDataBrowser.Selected = FmDataBrowser.Fixed(TFixedNode::ExtDataFiles).Children.back().get();
         dialogs_.QueueAnswer(mrYes);
         FmDataBrowser.RemoveDataSource1Click();
       }},
      {"wideband mesh limit",
       [] {
         // The one row expected to invalidate the results. Its preparation switches CBAutoDel on
         // ahead of the snapshot, so that the limit alone accounts for the difference in the text.
         DataForm.ELimit.UserEdit("40");
         DataForm.ELimitChange();
       },
       false, [] { DataForm.SetCBAutoDel(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs before the modified flag is cleared and the text is taken, so the preparation cannot
    // pass for the change under test.
    if (c.before) c.before();
    ClearProjectModified();
    // No computation is run: the results are declared present and valid by hand, and
    // ResultsValid() after the change then shows whether it dropped them.
    ProjectResults.ResultsAvailable = true;
    TRunVerdictForTests::SetResultsValid(true);
    const std::string before = FileText();
    c.change();
    EXPECT_NE(FileText(), before); // the project file keeps it
    EXPECT_TRUE(ProjectModified());
    EXPECT_EQ(ResultsValid(), c.keepsResults);
  }
}

// The calibration ticked at a port: Open and Exit ask before it is lost, and the save keeps it.
TEST_F(StoredSettings, OpenAndExitAskBeforeACalibrationIsLost) {
  // The calibration file is chosen and saved first, which leaves the tick at port 1 as the only
  // unsaved change.
  FmWaveguide.CbCalibrationClick(Pick(TwoPort("cal.y2p")));
  ASSERT_TRUE(Save2Click());
  FmWaveguide.EnableCalibrationatPort1Click();
  const std::pair<std::string, std::function<bool()>> roads[] = {
      {"The current work has not been saved: Save now?", [this] { return ToolBOpenClick(project_); }},
      {SaveBeforeCloseQuestion, [] { return FrameFormClose(); }}};
  for (const auto& [question, road] : roads) {
    SCOPED_TRACE(question);
    dialogs_.Clear();
    // Cancel makes each road return false and leaves the change unsaved, so the second road meets
    // the same state as the first.
    dialogs_.QueueAnswer(mrCancel);
    EXPECT_FALSE(road());
    ASSERT_FALSE(dialogs_.Texts().empty());
    EXPECT_EQ(dialogs_.Texts().front(), question);
  }
  ASSERT_TRUE(Save2Click());
  std::string saved;
  ASSERT_EQ(ReadFileBytes(project_, saved), 0);
  EXPECT_NE(saved.find("//CMDENABLECAL1=ok\r\n"), std::string::npos);
}

} // namespace
} // namespace quelmar

/*
 * Drives the circuit window through the handlers its form would call: a test sets the text or a
 * field, calls the matching change handler itself, then runs, saves or picks, and reads the
 * outcome from the window, the data store, the data browser and the disk. The store, the browser,
 * the dialog service and the current folder belong to the whole process, so the fixture sets them
 * up and puts them back around each test. Dialogs are recorded instead of shown, so an answer has
 * to be queued before the command that asks for it.
 */
#include "netdata/circuit_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

// Runs in a fresh folder (a new circuit writes its results in the current folder) with
// recorded dialogs and an empty store.
class CircuitWindowTest : public ::testing::Test {
protected:
  // The caption matters: an unsaved circuit takes its result names from it, here Circuit1.y1p, and
  // its proposed netlist name, Circuit1.net.
  void SetUp() override {
    previous_ = SetDialogService(&dialogs);
    CreateResultLists();
    dir = scratch.Dir();
    old_ = fs::current_path();
    fs::current_path(dir);
    w.Caption = "Circuit1";
  }
  // Leaves the scratch folder before the members are destroyed, so the process does not stand in
  // it when scratch goes. The previous dialog service has to come back because dialogs dies with
  // the fixture.
  void TearDown() override {
    fs::current_path(old_);
    FmDataBrowser.RemoveAllDataSources();
    CreateResultLists();
    SetDialogService(previous_);
  }
  // Binary mode keeps carriage returns, which the save test compares byte for byte.
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  HeadlessDialogs dialogs;
  DialogService* previous_ = nullptr;
  TempFolder scratch;
  fs::path dir, old_;
  TFmCircuitDialog w;
};

// Five points from 1 to 3 GHz make four intervals, so the step is (3 - 1) / 4 = 0.5 GHz.
TEST_F(CircuitWindowTest, SweepFieldsSetTheStepAndIgnoreTextsThatDoNotEvaluate) {
  EXPECT_EQ(w.LabfStep, "Step: 1 GHz");
  w.EfStart.UserEdit("1");
  w.EfStartChange();
  w.EfStop.UserEdit("3");
  w.EfStopChange();
  w.EnumPoints.UserEdit("5");
  w.EnumPointsChange();
  EXPECT_EQ(w.LabfStep, "Step 0.5 GHz");
  EXPECT_EQ(w.cdeltaf, 0.5);
  // An unfinished expression and a bare letter leave the last good numbers in force, without a
  // message, so half-typed input does no harm to the sweep.
  w.EfStop.UserEdit("3+");
  w.EfStopChange();
  w.EnumPoints.UserEdit("x");
  w.EnumPointsChange();
  EXPECT_EQ(w.cfmax, 3);
  EXPECT_EQ(w.cnstep, 5);
  EXPECT_EQ(w.LabfStep, "Step 0.5 GHz");
  EXPECT_TRUE(dialogs.Texts().empty());
}

// 100 ohm to ground behind one port: S11 = 1/3, so Y = 0.01 S at both points (1 and 2 GHz).
TEST_F(CircuitWindowTest, RunStoresARegisteredSourceAndAFileWithAUniqueName) {
  // The sweep fields are untouched, so the window's initial range of two points, 1 and 2 GHz,
  // applies.
  w.SetText("; divider\nP 1\nR 1 0 100");
  w.BRunClick();
  ASSERT_TRUE(dialogs.Texts().empty()) << dialogs.Texts()[0];
  // The store holds the name in upper case, while the browser and the file keep the caption's
  // case.
  ASSERT_EQ(DataSourceNames(), std::vector<std::string>({"CIRCUIT1.Y1P"}));
  EXPECT_EQ(ExtDataSources[0].PortCount, 1);
  EXPECT_EQ(ExtDataSources[0].Frequencies, std::vector<double>({1.0, 2.0}));
  EXPECT_NEAR(ExtDataSources[0].Matrices[1][0][0].Re, 0.01, 1e-15);
  EXPECT_EQ(FmDataBrowser.SourceNames(), std::vector<std::string>({"Circuit1.y1p"}));
  const std::string file = Read(dir / "Circuit1.y1p");
  EXPECT_NE(file.find("# GHZ y RI R 1"), std::string::npos) << file;
  EXPECT_NE(w.Lines().back().find("; successfully completed @ "), std::string::npos);
  EXPECT_NE(w.Lines().back().find("results available in the External Data List Circuit1.y1p"),
            std::string::npos);

  // The name is taken now, so a 1 is appended to the whole base name: Circuit1 becomes Circuit11,
  // not Circuit2.
  w.BRunClick(); // the completion comment does not disturb the second run
  EXPECT_EQ(DataSourceNames(), std::vector<std::string>({"CIRCUIT1.Y1P", "CIRCUIT11.Y1P"}));
  EXPECT_TRUE(fs::exists(dir / "Circuit11.y1p"));
}

TEST_F(CircuitWindowTest, RefusedRunsStoreNothing) {
  const struct {
    std::string text, points, message;
  } cases[] = {
      {"P 1\nR 1 0 50k", "2", "Wrong Component Value at line 1"},
      {"R 1 0 50", "2", "No ports specified!"},
      {"P 1\nC 1 0 1 pF", "2", "Evaluation aborted: Zero capacitance: not allowed"},
      {"P 1\nR 1 0 50", "0", "The number of points must be at least 1"},
  };
  // One window serves all cases, so each pass sets the text and both fields again and clears the
  // recorded dialogs; otherwise the texts and the beep count would add up.
  for (const auto& c : cases) {
    dialogs.Clear();
    w.SetText(c.text);
    // Only the capacitor case starts at 0 GHz, where the solver refuses a capacitor; the others
    // must fail for their own reason.
    w.EfStart.UserEdit(c.message.find("capacitance") != std::string::npos ? "0" : "1");
    w.EfStartChange();
    w.EnumPoints.UserEdit(c.points);
    w.EnumPointsChange();
    w.BRunClick();
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>({c.message}));
    EXPECT_EQ(dialogs.BeepCount(), 1);
    EXPECT_TRUE(ExtDataSources.empty());
    // A refused run has to leave the Run button usable again.
    EXPECT_TRUE(w.BRunEnabled);
  }
}

TEST_F(CircuitWindowTest, SaveAsksOnceThenWritesItsOwnFileAndConfirmsOverwrites) {
  std::string node;
  w.SetNodeText = [&](const std::string& t) { node = t; };
  w.SetText("P 1\nR 1 0 50");
  EXPECT_TRUE(w.circuitModified);
  int asked = 0;
  const std::string first = (dir / "amp.net").string();
  // Stands in for the file dialog and counts its calls; the first call must be offered the caption
  // with .net added.
  auto choose = [&](const std::string& initial) -> std::optional<std::string> {
    ++asked;
    EXPECT_EQ(initial, asked == 1 ? "Circuit1.net" : first);
    return first;
  };
  w.Save1Click(choose);
  EXPECT_EQ(asked, 1);
  // Lines are written with CR LF, the last one included, although the text in the window has plain
  // line feeds and no final one.
  EXPECT_EQ(Read(first), "P 1\r\nR 1 0 50\r\n");
  EXPECT_FALSE(w.circuitModified);
  EXPECT_EQ(node, "amp");
  EXPECT_EQ(w.Caption, first);

  w.SetText("P 1\nR 1 0 75");
  w.Save1Click(choose); // its own file: no dialog, no question
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Read(first), "P 1\r\nR 1 0 75\r\n");

  // Save As onto another existing file needs OK.
  const std::string other = (dir / "other.net").string();
  // The temporary stream closes at the end of this statement, so the content is on disk before
  // Save As looks at the file.
  std::ofstream(other) << "keep";
  dialogs.QueueAnswer(mrCancel);
  w.SaveAAs1Click([&](const std::string&) { return std::optional<std::string>(other); });
  EXPECT_EQ(Read(other), "keep");
  EXPECT_EQ(dialogs.Texts().back(), "File " + other + " does exist: overwrite? ");
  EXPECT_EQ(w.fileName, first);

  // Reading reverses the save: CR LF turns back into line feeds and the final line end is dropped.
  // The caption is the path without its extension here, whereas after a save it is the full path.
  TFmCircuitDialog opened;
  opened.SetNodeText = [&](const std::string& t) { node = t; };
  opened.Open(first);
  EXPECT_EQ(opened.CircuitDescription, "P 1\nR 1 0 75");
  EXPECT_EQ(opened.Caption, (dir / "amp").string());
  EXPECT_FALSE(opened.circuitModified); // the text is the file's
  opened.BRunClick();                   // results lie beside the netlist, named after it
  EXPECT_TRUE(fs::exists(dir / "amp.y1p"));
  EXPECT_TRUE(opened.circuitModified); // the run's line is an edit
}

// The last argument of SourcePicked is the port count and sets how many nodes the line lists: 2
// gives "1 2", 1 gives "1". The command chosen before the pick decides the first letter, X for a
// subcircuit and N for a negated one.
TEST_F(CircuitWindowTest, AClickedSourceBecomesASubcircuitLineOnlyWhileSelecting) {
  w.SetText("P 1");
  FmDataBrowser.TreeViewClick(); // nothing selected: nothing happens
  w.SourcePicked(0, "AMP.S2P", 2);
  EXPECT_EQ(w.Lines().size(), 1u);
  w.AddSubcircuit1Click();
  EXPECT_EQ(dialogs.Texts().back(),
            "Please, click on the desired Subcircuit from the Data Browser \"Ext. Data Files\" folder");
  w.SourcePicked(0, "AMP.S2P", 2);
  EXPECT_EQ(w.Lines().back(), "X 1 2  subckt AMP.S2P");
  w.AddNegatemultiport1Click();
  w.PopupMenu1Popup(); // opening the pop-up menu ends the selection
  w.SourcePicked(0, "AMP.S2P", 2);
  EXPECT_EQ(w.Lines().size(), 2u);
  w.AddNegatemultiport1Click();
  w.SourcePicked(0, "B.S1P", 1);
  EXPECT_EQ(w.Lines().back(), "N 1  subckt B.S1P");
}

} // namespace
} // namespace quelmar

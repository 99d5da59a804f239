// What opening a project does to the editor's commands: the waveguide calibration is offered
// exactly for a two-port (otherwise its window goes), and the commands that show results are off
// until a run gives them something to show, whatever the previous project had; the title names
// the project. The same for Reopen, a project named on the command line and a batch's open.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/automation_open_project.h"
#include "app/program_project_services.h"
#include "design/batch_planner.h"
#include "editor/edit_shape_window.h"
#include "frame_fixture.h"
#include "layout/port.h"
#include "layout/state.h"
#include "netdata/waveguide_window.h"
#include "platform/files.h"
#include "program_services_scope.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/recent_files.h"
#include "project_load_roads.h"
#include "solver_settings/dielectric_stack.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

class OpenCommandStates : public FrameTest {
protected:
  void TearDown() override {
    FmWaveguide.HideWindow = nullptr;
    FrameTest::TearDown();
  }
  std::string Folder() const {
    const std::string path = folder_.Path();
    return path.back() == '/' ? path : path + "/";
  }
  // The roads into an open: the Open command, the command line and the recent-files entry.
  static bool Open(const std::string& file) { return ToolBOpenClick(file); }
  static bool CommandLine(const std::string& file) { return FrameRunCommandLine({file}) == 0; }
  static bool Reopen(const std::string& file) {
    const auto at = std::find(UsedFilesList.begin(), UsedFilesList.end(), file);
    if (at == UsedFilesList.end()) return false;
    FmEditShape.VoceMenuOnClick(static_cast<int>(at - UsedFilesList.begin()));
    return ProjectFileName == file;
  }
  // Every road into an open, with its name; each returns whether the file became the project.
  static std::vector<std::pair<const char*, std::function<bool(const std::string&)>>> EveryRoad() {
    const auto doubleClick = [](const std::string& file) {
      FmBatchPlanner.fileList = {file};
      FmBatchPlanner.Selected = {0};
      TBatchHost host;
      FmBatchPlanner.fileListDblClick(host);
      return ProjectFileName == file;
    };
    const auto reopen = [](const std::string& file) {
      UpdateListUsedFiles(file); // opened before it was damaged
      return Reopen(file);
    };
    return {
        {"open", Open},
        {"reopen", reopen},
        {"command line", CommandLine},
        {"unattended run",
         [](const std::string& file) {
           return FrameRunCommandLine({file, "/R"}) == 0;
         }},
        {"batch", [](const std::string& file) { return TBatchHost().OpenFile(file); }},
        {"batch entry", doubleClick},
        {"script", OpenByScript},
        {"automation host", [](const std::string& file) { return TOpenProject().OpenProject(file); }},
    };
  }
};

TEST_F(OpenCommandStates, TwoPortsOfferTheCalibrationAndResultCommandsWaitForARun) {
  const std::string two = Folder() + "two.kvx", one = Folder() + "one.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", two);
  // The one-port: the two-port with its second port deleted, saved under another name.
  ASSERT_TRUE(ToolBOpenClick(two));
  ASSERT_EQ(ListaPorte.size(), 2u);
  FmEditShape.DeletePort(1);
  SaveNameServices<TProgramProjectServices> saveAs;
  saveAs.SaveName = one;
  ASSERT_TRUE(ToolBSaveClick(saveAs));

  int hidden = 0;
  FmWaveguide.HideWindow = [&hidden] { ++hidden; };
  const char* const resultCommands[] = {
      "Graph1",        "N3DGraph1", "Animationwindow1", "DeembeddingLineparameters1",
      "ToolBCurrents", "ToolBAnim", "ToolBDeEmb"};
  const auto batch = [](const std::string& file) { return TBatchHost().OpenFile(file); };
  struct Case {
    const std::string& file;
    std::function<bool(const std::string&)> open;
    bool calibrationBefore;
    bool calibrationAfter;
    int windowHidden;
    bool resultCommandsOff = true; // a batch computes right after its open
  };
  // Each open starts from the state the other project would leave.
  const Case cases[] = {{two, Open, false, true, 0},        {one, Open, true, false, 1},
                        {two, Reopen, false, true, 0},      {one, Reopen, true, false, 1},
                        {two, CommandLine, false, true, 0}, {two, batch, false, true, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    hidden = 0;
    FmEditShape.Control("TBWvGCal").Enabled = c.calibrationBefore;
    for (const char* name : resultCommands)
      FmEditShape.Control(name).Enabled = true; // a run of the previous project
    FmMainWindow.TrayHint = "Orlix: Done";
    ASSERT_TRUE(c.open(c.file));
    EXPECT_EQ(FmMainWindow.TrayHint, " ORLIX: " + std::filesystem::path(c.file).filename().string());
    EXPECT_EQ(FmEditShape.Control("TBWvGCal").Enabled, c.calibrationAfter);
    EXPECT_EQ(hidden, c.windowHidden);
    for (const char* name : resultCommands)
      if (c.resultCommandsOff) {
        EXPECT_FALSE(FmEditShape.Control(name).Enabled) << name;
      }
  }
}

// The status bar and the editor's "2.5D Mode" item name the mode the opened file says, from the
// moment it opens: a 2.5D project after the new program's, a 3D one after it, and back.
TEST_F(OpenCommandStates, TheStatusBarNamesTheModeOfTheOpenedProject) {
  const std::string flat = Folder() + "flat.kvx", full = Folder() + "full.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", flat);
  std::string text;
  ASSERT_EQ(ReadFileBytes(flat, text), 0);
  const std::size_t at = text.find("//2.5D_PROJECT=\r\n");
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(SaveFileAtomically(full, text.substr(0, at) + text.substr(at + 17)), 0);
  const std::pair<const std::string&, bool> opens[] = {{flat, true}, {full, false}, {flat, true}};
  for (const auto& [file, mode25D] : opens) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(ToolBOpenClick(file));
    EXPECT_EQ(Mode25D, mode25D);
    EXPECT_EQ(FmEditShape.StatusPanel2, mode25D ? "2.5D Mode" : "3D Mode");
    EXPECT_EQ(FmEditShape.Control("N25DMode1").Checked, mode25D);
  }
}

// An open that rebuilds the stored results runs the solver driver, which titles the window as a
// run ("Orlix: Done"): every road into the project ends with the title naming its file.
TEST_F(OpenCommandStates, OpenThatRebuildsStoredResultsEndsTitledWithTheFile) {
  const std::string two = Folder() + "two.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", two);
  ASSERT_TRUE(ToolBOpenClick(two));
  DataForm.CkSaveMatrix = true; // the results file is what the rebuild reads
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_TRUE(Save2Click());
  ASSERT_TRUE(std::filesystem::exists(Folder() + "two.dat"));

  const std::pair<const char*, std::function<bool(const std::string&)>> roads[] = {
      {"open", Open}, {"reopen", Reopen}, {"command line", CommandLine}};
  for (const auto& [road, openBy] : roads) {
    SCOPED_TRACE(road);
    ProjectResults.ResultsAvailable = false;
    FmMainWindow.TrayHint = "";
    dialogs_.QueueAnswer(mrOk); // load the stored results (the command line asks nothing)
    ASSERT_TRUE(openBy(two));
    EXPECT_TRUE(ProjectResults.ResultsAvailable);
    EXPECT_EQ(FmMainWindow.TrayHint, " ORLIX: two.kvx");
    EXPECT_EQ(ProjectView.ApplicationTitle, " ORLIX: two.kvx");
    dialogs_.Clear();
  }
}

// A file that fails to read (an expression that cannot be evaluated at the first frequency, a
// slip in one, a file cut short inside or after its layers, inside a line, before the 2.5D key) is
// opened on no road: the error names the line (a cut file the line where it ends and the first
// line it lacks), the earlier project stays as it was, its unsaved work still marked, and the save
// writes it under its own name, never over the refused file.
TEST_F(OpenCommandStates, AFileThatFailsToReadIsOpenedOnNoRoad) {
  const std::string earlier = Folder() + "earlier.kvx", damaged = Folder() + "p.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                             earlier);
  std::string good;
  ASSERT_EQ(ReadFileBytes(earlier, good), 0);
  const auto with = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string eps2 = "eps2= 1.02000000000000E+0001";
  const auto cut = [&good](const std::string& at, std::size_t extra = 0) {
    EXPECT_NE(good.find(at), std::string::npos) << at;
    return good.substr(0, good.find(at) + extra);
  };
  // The line named is the file's last (the example's line numbers), then the first line it lacks.
  const auto cutMessage = [&damaged](const std::string& where) {
    return "Error encountered while reading " + damaged + ": the file ends " + where +
           ": it was cut short, as by an interrupted copy or a full disk";
  };
  const struct {
    const char* name;
    std::string text;
    std::string message;
  } files[] = {
      {"undefined at the first frequency", with(eps2, "eps2= 10.2+0*ln(f-3.5e9)"),
       "Invalid floating point operation in line 91 of " + damaged + ": EPS2= 10.2+0*ln(f-3.5e9)"},
      {"a slip", with(eps2, "eps2= 10.2)"),
       "Missing brackets in expression in line 91 of " + damaged + ": EPS2= 10.2)"},
      {"cut short inside the layers", cut("mu4="), cutMessage("at line 103, before its \"mu4=\" line")},
      {"cut short after the layers", cut("//WAVEGUIDEWIDTH="),
       cutMessage("at line 114, before its \"//WAVEGUIDEWIDTH=\" line")},
      {"cut short after /DEMBL=", cut("/DEMBR="), cutMessage("at line 120, before its \"//Options=\" line")},
      {"cut short inside //Options=", cut("//Options= 2097680", 13),
       cutMessage("inside line 128 (\"//Options= 20\"), before its \"//VIEWOPTIONS=\" line")},
      {"cut short before the 2.5D key", cut("//2.5D_PROJECT="),
       cutMessage("at line 135, before its \"//PORT_EX_AMPLITUDE[1]=\" line")},
  };
  for (const auto& file : files) {
    ASSERT_EQ(SaveFileAtomically(damaged, file.text), 0);
    for (const auto& [road, openBy] : EveryRoad()) {
      SCOPED_TRACE(std::string(file.name) + ", " + road);
      ASSERT_TRUE(ToolBOpenClick(earlier));
      MarkProjectModified(); // unsaved work of the earlier project
      const std::string before = ProjectFileText();
      dialogs_.Clear();
      dialogs_.QueueAnswer(mrNo); // not saved before the open
      EXPECT_FALSE(openBy(damaged));
      const std::vector<std::string> shown = dialogs_.Texts();
      EXPECT_NE(std::find(shown.begin(), shown.end(), file.message), shown.end());
      EXPECT_EQ(ProjectFileName, earlier);
      EXPECT_TRUE(ProjectModified());
      EXPECT_EQ(ProjectFileText(), before);
      dialogs_.Clear();
      ASSERT_TRUE(Save2Click());
      std::string after;
      ASSERT_EQ(ReadFileBytes(damaged, after), 0);
      EXPECT_EQ(after, file.text);
    }
  }
}

// A refused file read to its last line, every setting of its section other than the open
// project's, leaves each of them as the project has it: opened over a project with those settings
// off and over one with them on at other values, on every road, the save writes the earlier
// project byte for byte, and the expression parser keeps its variables and expression.
TEST_F(OpenCommandStates, ARefusedFileLeavesEverySettingOfTheOpenProject) {
  std::string good;
  ASSERT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", good),
            0);
  // The example's settings section with some of its lines replaced.
  const auto with = [&good](const std::vector<std::pair<std::string, std::string>>& lines) {
    std::string text = good;
    for (const auto& [from, to] : lines) {
      const std::size_t at = text.find(from + "\r\n", text.find("* starting section"));
      EXPECT_NE(at, std::string::npos) << from;
      if (at != std::string::npos) text.replace(at, from.size() + 2, to.empty() ? "" : to + "\r\n");
    }
    return text;
  };
  const std::string sweep = "FMIN= 1.00000000000000E+0000", planeL = "/DEMBL= 2.00000000000000E-0003",
                    planeR = "/DEMBR= 2.00000000000000E-0003", boxH = "//HSTDBOXSIZE= 0.00000000000000E+0000",
                    boxV = "//VSTDBOXSIZE= 0.00000000000000E+0000", eps2 = "eps2= 1.02000000000000E+0001",
                    h2 = "h2= 6.35000000000000E-0004", gridX = "/GRIDX=32", gridY = "/GRIDY=32",
                    options = "//Options= 2097680", view = "//VIEWOPTIONS= 0",
                    mode = "//2.5D_PROJECT=", amplitude1 = "//PORT_EX_AMPLITUDE[1]=1",
                    phase1 = "//PORT_EX_PHASE[1]=0", amplitude2 = "//PORT_EX_AMPLITUDE[2]=1",
                    phase2 = "//PORT_EX_PHASE[2]=0";
  // Options: de-embedding (16), wideband mesh suppressed (32), asymptotic approximation (128),
  // fit in a grid (512), the calibration box's user-defined size (8192) or automatic choice
  // (4096), always the suggested modes (2097152).
  const std::string refused = with({
      {sweep, "FMIN= 2.00000000000000E+0000"},
      {eps2, "eps2= 4.40000000000000E+0000"},
      {h2, "h2= 1.27000000000000E-0003"},
      {boxH, "//HSTDBOXSIZE= 1.23000000000000E-0002"},
      {boxV, "//VSTDBOXSIZE= 2.34000000000000E-0002"},
      {planeL, "/DEMBL= 1.00000000000000E-0003"},
      {planeR, "/DEMBR= 1.50000000000000E-0003"},
      {gridX, "/GRIDX=40\r\n/BANDMAX=300\r\n/NMAXAPP=7\r\n/MMAXAPP=9\r\n/FASYMP= 5.00000000000000E+0000"},
      {gridY, "/GRIDY=50"},
      {options, "//Options= 2106032"},
      {view, "//VIEWOPTIONS= 31\r\n//AUTORESIZE=\r\n//ADDSENSELAYERTOP="},
      {amplitude1, "//PORT_EX_AMPLITUDE[1]=2"},
      {phase1, "//PORT_EX_PHASE[1]=45"},
      {amplitude2, "//PORT_EX_AMPLITUDE[2]=3"},
      {phase2, "//PORT_EX_PHASE[2]=90\r\nBOGUS=1"},
  });
  const std::string off = with({{options, "//Options= 2097168"}, {mode, ""}});
  const std::string on = with({
      {boxH, "//HSTDBOXSIZE= 1.11000000000000E-0002"},
      {boxV, "//VSTDBOXSIZE= 2.22000000000000E-0002"},
      {planeL, "/DEMBL= 2.50000000000000E-0003"},
      {planeR, "/DEMBR= 5.00000000000000E-0004"},
      {gridX, "/GRIDX=24\r\n/BANDMAX=200\r\n/FASYMP= 3.00000000000000E+0000"},
      {gridY, "/GRIDY=28"},
      {options, "//Options= 2101936"},
      {amplitude1, "//PORT_EX_AMPLITUDE[1]=0.5"},
      {phase1, "//PORT_EX_PHASE[1]=10"},
      {amplitude2, "//PORT_EX_AMPLITUDE[2]=4"},
      {phase2, "//PORT_EX_PHASE[2]=20"},
  });
  const std::string damaged = Folder() + "p.kvx";
  const std::string message = "file " + damaged + ": wrong format; Unknown parameter BOGUS=";
  for (const auto& [name, earlierText] : {std::pair{"settings off", off}, std::pair{"settings on", on}}) {
    const std::string earlier = Folder() + "earlier.kvx";
    for (const auto& [road, openBy] : EveryRoad()) {
      SCOPED_TRACE(std::string(name) + ", " + road);
      ASSERT_EQ(SaveFileAtomically(earlier, earlierText), 0);
      ASSERT_EQ(SaveFileAtomically(damaged, refused), 0);
      ASSERT_TRUE(ToolBOpenClick(earlier));
      MarkProjectModified(); // unsaved work of the earlier project
      const std::string before = ProjectFileText();
      const std::uint64_t variables = ExprParser.Generation();
      const std::string expression = ExprParser.Expression();
      const bool autoResize = AutoResizeRects; // kept by the preferences, not by the project file
      dialogs_.Clear();
      dialogs_.QueueAnswer(mrNo); // not saved before the open
      EXPECT_FALSE(openBy(damaged));
      const std::vector<std::string> shown = dialogs_.Texts();
      EXPECT_NE(std::find(shown.begin(), shown.end(), message), shown.end());
      EXPECT_EQ(ProjectFileName, earlier);
      EXPECT_EQ(ProjectFileText(), before);
      EXPECT_EQ(ExprParser.Generation(), variables);
      EXPECT_EQ(ExprParser.Expression(), expression);
      EXPECT_EQ(AutoResizeRects, autoResize);
      dialogs_.Clear();
      ASSERT_TRUE(Save2Click());
      std::string after;
      ASSERT_EQ(ReadFileBytes(earlier, after), 0);
      EXPECT_EQ(after, before);
      ASSERT_EQ(ReadFileBytes(damaged, after), 0);
      EXPECT_EQ(after, refused);
    }
  }
}

// A project opened after a run of another whose layer is an expression of f evaluates its own
// quantities only: the earlier project's expression, undefined at the frequency that run ended
// at, is no longer the project's. It raises no "Error in handling variables" on any road and
// leaves nothing in the new project's layers.
TEST_F(OpenCommandStates, AnOpenEvaluatesNoLayerExpressionOfTheProjectBefore) {
  std::string example;
  ASSERT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", example),
            0);
  const auto with = [&example](const std::string& from, const std::string& to) {
    std::string text = example;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  const std::string earlier = Folder() + "earlier.kvx", next = Folder() + "next.kvx";
  // Undefined from 4.5 GHz on: the sweep of 1 to 6 GHz ends at 5 GHz.
  ASSERT_EQ(SaveFileAtomically(earlier, with("eps2= 1.02000000000000E+0001", "eps2= 10.2+0*sqrt(4.5e9-f)")),
            0);
  // A variable ("name=value", not optimised, no bounds, not tuned): an open evaluates the variables
  // and every quantity given by an expression.
  const std::string table = "//Table of variables and optimization\r\n";
  ASSERT_EQ(SaveFileAtomically(next, with(table + "0\r\n", table + "1\r\nw=0.6\r\nN\r\n\r\n\r\nN\r\n")), 0);
  for (const auto& [road, openBy] : EveryRoad()) {
    SCOPED_TRACE(road);
    ASSERT_TRUE(ToolBOpenClick(earlier));
    ASSERT_FALSE(EpsExpr[2].empty());
    FrameComputation1Click();
    ClearProjectModified();
    dialogs_.Clear();
    EXPECT_TRUE(openBy(next));
    for (const std::string& text : dialogs_.Texts())
      EXPECT_EQ(text.find("Error in handling variables"), std::string::npos) << text;
    EXPECT_EQ(ProjectFileName, next);
    EXPECT_EQ(EpsExpr[2], "");
    EXPECT_EQ(EpsLayer[2].Re, 10.2);
  }
}

// What the editor showed of the project before goes with it: the cells "Test Mesh x" drew over the
// layout, and the status bar's read-out of a shape, on every road into another project and New; a
// computation, which meshes and draws the structure again, takes the cells off too.
TEST_F(OpenCommandStates, TheMeshCellsAndTheShapeReadOutGoWithTheLayoutDrawnBefore) {
  const std::string two = Folder() + "two.kvx", other = Folder() + "other.kvx";
  for (const std::string& file : {two, other})
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                               file);
  const std::string readOut = "x= 1 mm z= 2 mm [Dimensions 3 4]";
  auto roads = EveryRoad();
  roads.emplace_back("new", [](const std::string&) { return FmEditShape.New1Click(); });
  roads.emplace_back("computation",
                     [](const std::string&) { return FrameComputation1Click() == TComputationOutcome::Ran; });
  for (const auto& [road, openBy] : roads) {
    SCOPED_TRACE(road);
    ASSERT_TRUE(ToolBOpenClick(two));
    FmEditShape.Test1Click();
    FmEditShape.StatusPanel0 = readOut;
    ASSERT_TRUE(FmEditShape.MeshOverlayShown);
    ClearProjectModified();
    dialogs_.Clear();
    EXPECT_TRUE(openBy(other));
    EXPECT_FALSE(FmEditShape.MeshOverlayShown);
    EXPECT_TRUE(FmEditShape.MeshOverlay.empty());
    if (std::string(road) != "computation") {
      EXPECT_EQ(FmEditShape.StatusPanel0, "");
    }
  }
}

} // namespace
} // namespace quelmar

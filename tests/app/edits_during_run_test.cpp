// While a run goes, the windows stay live but nothing may change what it computes: every road
// that edits the structure, the stack or the sweep is tried on the through line from the run's
// message pump (some with a tool switched on before the run), and each is refused or without
// effect. The run's Touchstone files, and those the
// save places, are byte for byte those of the same run left alone.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/frame_host.h"
#include "cadexchange/cad_translation.h"
#include "cadexchange/exchange_dialogs.h"
#include "design/optimizer_window.h"
#include "design/parametric_window.h"
#include "editor/circle_window.h"
#include "editor/edit_shape_window.h"
#include "editor/polygon_tool.h"
#include "editor/shape_tools.h"
#include "editor/translate_window.h"
#include "frame_host_fixture.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/events.h"
#include "project/closing_flow.h"
#include "project/computation_command.h"
#include "project/layer_stack.h"
#include "project/mesh_options.h"
#include "project/project_commands.h"
#include "project/substrate_window.h"
#include "project/variable_models.h"
#include "scripthost/program_interface.h"
#include "scripting/script_engine.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

using Files = std::map<std::string, std::string>; // file name -> bytes

// The Touchstone files a run wrote (under the names they wait for), with their bytes.
Files RunFiles(const TRunResult& result) {
  Files files;
  const auto read = [&files](const TRunOutputFile& f) {
    if (f.Hidden.empty()) return;
    std::ifstream in(f.Hidden, std::ios::binary);
    files[std::filesystem::path(f.Final).filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const TRunOutputFile& f : result.outputs.Staged)
    read(f);
  for (const TRunOutputFile& f : result.outputs.Standards)
    read(f);
  return files;
}

// The Touchstone files beside a saved project.
Files SavedTouchstone(const std::string& project) {
  Files files;
  for (const auto& [name, bytes] : ReadFolder(std::filesystem::path(project).parent_path().string(), false)) {
    const std::string ext = std::filesystem::path(name).extension().string();
    if (ext.size() == 4 && (ext[1] == 'y' || ext[1] == 'Y') && ext[3] == 'p') files[name] = bytes;
  }
  return files;
}

// A script run as the script window runs one: whether it ended without an error.
bool ScriptSucceeds(const std::string& source) {
  ScriptEngine engine;
  RegisterProgramInterface(engine);
  return engine.Compile(source, {}) && engine.Execute() == ScriptRunResult::Success;
}

// The frame's host, computing one frequency after another: every frequency on this thread,
// between the message pumps the edits are tried from.
class OneAtATimeHost : public TFrameHost {
public:
  TRunResult RunEmSimulation(const TRunInput& input) override {
    TRunInput run = input;
    run.sweep.workerLimit = 1;
    return TFrameHost::RunEmSimulation(run);
  }
};

class EditsDuringRunTest : public FrameHostTest {
protected:
  void TearDown() override {
    SetProcessMessagesHook(nullptr);
    FmEditShape.ShowBoxDialog = nullptr;
    FmEditShape.ShowShapeDialog = nullptr;
    FmEditShape.ShowMeshOptionsDialog = nullptr;
    FmEditShape.ShowMaterialDialog = nullptr;
    FrameHostTest::TearDown();
  }
  std::string CopyThroughInto(const std::string& folder) {
    std::filesystem::create_directories(folder_.Path() + "/" + folder);
    const std::string target = folder_.Path() + "/" + folder + "/p.kvx";
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                               target);
    return target;
  }
  // Opens a copy, runs `before` on it, computes it with `edit` tried once from the run's message
  // pump, and keeps what the run wrote.
  Files Compute(const std::string& folder, std::function<void()> edit,
                const std::function<void()>& before = {}) {
    project_ = CopyThroughInto(folder);
    EXPECT_EQ(FrameRunCommandLine({project_}), 0);
    if (before) before();
    SetProcessMessagesHook([&edit] {
      if (!SimulationRunning() || !edit) return;
      const std::function<void()> once = std::move(edit);
      edit = nullptr;
      once();
    });
    OneAtATimeHost host;
    EXPECT_EQ(Computation1ClickStaged(host), TComputationOutcome::Ran);
    SetProcessMessagesHook(nullptr);
    EXPECT_FALSE(edit) << "the run pumped no message";
    return host.RunResult ? RunFiles(*host.RunResult) : Files{};
  }
  std::string project_;
};

TEST_F(EditsDuringRunTest, EveryEditingRoadIsRefusedWhileARunGoes) {
  const Files alone = Compute("alone", nullptr);
  ASSERT_TRUE(Save2Click());
  const Files aloneSaved = SavedTouchstone(project_);
  ASSERT_EQ(alone.size(), 4u); // Yp.Y2p, the two standards and the de-embedded export
  ASSERT_EQ(aloneSaved.size(), 4u);

  const auto selectLine = [] { TFmEditShape::SetShapeSelected(*ListaOggetti.at(0), true); };
  int shown = 0; // dialogs that opened
  struct Road {
    const char* name;
    std::function<void()> edit;
    std::function<void()> before = {}; // on the opened project, before the run
    std::function<void()> after = {};  // puts the editor's tools back once the road was checked
  };
  TMyShape* line = nullptr; // the through line, once the road's copy is open
  const auto theLine = [&line] { line = ListaOggetti.at(0).get(); };
  const std::vector<Road> roads = {
      {"Settings > Box dimensions",
       [&] {
         FmEditShape.ShowBoxDialog = [&](TDLGBoxDim& d) {
           ++shown;
           d.Ea.SetText("12");
           return static_cast<int>(mrOk);
         };
         FmEditShape.ToolBSizeClick();
       }},
      {"substrate window: stop frequency",
       [] {
         DataForm.EStop.UserEdit("8");
         DataForm.EStopChange();
         DataForm.EStopExit();
       }},
      {"substrate window: layer permittivity",
       [&] {
         DataFormServices.ShowLayerDialog = [&](TOKRightDlg& d) {
           ++shown;
           d.Eer1 = "4.4";
           return static_cast<int>(mrOk);
         };
         DataForm.ModifyLayer(2);
       }},
      {"substrate window: points",
       [] {
         DataForm.EStep.UserEdit("3");
         DataForm.EStepExit();
       }},
      {"mesh options",
       [&] {
         selectLine();
         FmEditShape.ShowMeshOptionsDialog = [&](TFmMeshOption& d) {
           ++shown;
           d.Ex = d.Ez = "0.1";
           return static_cast<int>(mrOk);
         };
         FmEditShape.MeshOptions1Click();
       }},
      {"keys: Delete and a move",
       [&] {
         selectLine();
         FmEditShape.FormKeyDown(39, TFmEditShape::ssCtrl);
         FmEditShape.FormKeyDown(46, 0);
       }},
      {"pop-up: Dimension and Position",
       [&] {
         selectLine();
         FmEditShape.ShowShapeDialog = [&](TDLGBoxDim& d) {
           ++shown;
           d.Ea.SetText("5");
           return static_cast<int>(mrOk);
         };
         FmEditShape.xdimension1Click();
       }},
      {"pop-up: material",
       [&] {
         selectLine();
         FmEditShape.ShowMaterialDialog = [&](TResistDlg1&) {
           ++shown;
           return static_cast<int>(mrOk);
         };
         FmEditShape.Resistivity1Click();
       }},
      {"script: a variable, an open and a nested computation",
       [] {
         EXPECT_FALSE(ScriptSucceeds("begin SetVariableToValue('w', 2); end."));
         EXPECT_FALSE(ScriptSucceeds("begin BrowseFile; end."));
         EXPECT_FALSE(ScriptSucceeds("begin Analyze; end."));
       }},
      {"New, Open and Reopen",
       [] {
         FmMainWindow.RunCommand("New1");
         FmMainWindow.RunCommand("Open1");
         FmEditShape.VoceMenuOnClick(0);
       }},
      {"canvas: a drag with Drag Mode switched on before the run",
       [&] {
         FmEditShape.OnClickDw({line}, true, false, 5, 2);
         FmEditShape.Image1DragOver(line->Left + 60, line->Top + 20);
         FmEditShape.EndDrag();
       },
       [&] {
         theLine();
         FmEditShape.DragMode1Click();
       },
       [] { FmEditShape.DragMode1Click(); }},
      {"canvas: a port tool armed before the run",
       [&] { FmEditShape.OnClickDw({line}, true, false, line->Width / 2, line->Height / 2); },
       [&] {
         theLine();
         FmEditShape.ToolBAddInternalHPortClick();
       },
       [] { FmEditShape.DisarmPortTools(); }},
      {"Action: Add Curved Cond. with Set Center",
       [&] {
         FmCircleDLG.ShowModal = [&](TFmCircleDLG& d) {
           ++shown;
           d.SetSetCenter(true);
           return static_cast<int>(mrOk);
         };
         ToolBCurveClick(FmEditShape);
       },
       {},
       [] { FmCircleDLG.ShowModal = nullptr; }},
      {"pop-up: Translate/Copy/Move All Objects in layer",
       [&] {
         FmDialogTransl.ShowModal = [&](TFmDialogTransl& d) {
           ++shown;
           d.ModalResult = mrOk;
           return static_cast<int>(mrOk);
         };
         TranslateCopyMoveAllObjectsinlayer1Click(FmEditShape);
       },
       {},
       [] { FmDialogTransl.ShowModal = nullptr; }},
      {"pop-up: Close Polygon (ESC) of a polygon begun before the run",
       [] { ToolBPolygonClick(FmEditShape); },
       [] {
         FmEditShape.PolygonByMouse = true;
         FmEditShape.ListaPunti = {{10, 10}, {60, 10}, {60, 40}};
       },
       [] {
         FmEditShape.PolygonByMouse = false;
         FmEditShape.ListaPunti.clear();
       }},
  };
  for (std::size_t r = 0; r < roads.size(); ++r) {
    SCOPED_TRACE(roads[r].name);
    shown = 0;
    const Files during = Compute("road" + std::to_string(r), roads[r].edit, roads[r].before);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(during, alone);
    // The project is the one computed, and its results are its own.
    EXPECT_DOUBLE_EQ(BoxDimX, 10e-3);
    EXPECT_DOUBLE_EQ(FMaxGHz, 6);
    EXPECT_EQ(NStep, 6);
    EXPECT_DOUBLE_EQ(EpsLayer[2].Re, 10.2);
    EXPECT_EQ(ListaOggetti.size(), 1u);
    EXPECT_EQ(ListaPorte.size(), 2u);
    EXPECT_DOUBLE_EQ(ListaOggetti.at(0)->Posx, 0);
    EXPECT_DOUBLE_EQ(ListaOggetti.at(0)->Dimx, 10e-3);
    EXPECT_FALSE(ResultsOutOfDate());
    EXPECT_TRUE(std::filesystem::path(ProjectFileName).parent_path().filename() ==
                "road" + std::to_string(r));
    ASSERT_TRUE(Save2Click());
    EXPECT_EQ(SavedTouchstone(project_), aloneSaved);
    TFmEditShape::SetShapeSelected(*ListaOggetti.at(0), false);
    if (roads[r].after) roads[r].after();
  }
}

// An edit of the program's structure that no command refused (a window that let it through)
// reaches neither the run, which computes the structure it took at its start, nor the saved
// project, which does not take the run's results for its own.
TEST_F(EditsDuringRunTest, AStructureChangedUnderTheRunKeepsItsResultsApart) {
  const Files alone = Compute("alone", nullptr);
  ASSERT_EQ(alone.size(), 4u);
  const Files during = Compute("changed", [] {
    // The box widened past the line's end, whose port goes as the redraw finds it off its wall.
    BoxDimX = 12e-3;
    DeletePort(ListaOggetti, ListaPorte, 1);
    MarkProjectModified(StaleResults);
  });
  EXPECT_EQ(during, alone);
  EXPECT_TRUE(ResultsOutOfDate());
  ASSERT_TRUE(Save2Click());
  std::ifstream saved(project_);
  const std::string text{std::istreambuf_iterator<char>(saved), {}};
  EXPECT_EQ(text.find("/F="), std::string::npos) << "the saved project names the run's frequencies";
}

// The roads beside a run that must not let its results pass for another structure's: started
// during the run, a parametric analysis or an optimization is refused with one message, an import
// as the editor's commands are, and a
// close asks the save question (Cancel keeps everything going; No stops the run and closes once it
// has ended, leaving nothing hidden; Yes the same, saving the project first), and
// neither stop asks what to do with the matrix it cut. After the run, the mode switch of the Settings menu,
// an import and an edit mark the results out of date, and the save then writes none of the run's files and
// leaves nothing hidden beside the project.
TEST_F(EditsDuringRunTest, RoadsAroundARunAreRefusedOrLeaveTheResultsOutOfDate) {
  const Files alone = Compute("alone", nullptr);
  ASSERT_TRUE(Save2Click());
  const Files aloneSaved = SavedTouchstone(project_);
  const auto names = [](const std::string& folder) {
    std::set<std::string> all;
    for (const auto& entry : ReadFolder(folder, true))
      all.insert(entry.first);
    return all;
  };
  const std::set<std::string> aloneNames = names(folder_.Path() + "/alone");
  ASSERT_EQ(aloneSaved.size(), 4u);

  enum class Outcome { Refused, OutOfDate, Closed, SavedAndClosed };
  struct Road {
    const char* name;
    std::function<void()> during, after;
    Outcome outcome;
    std::string message; // asked once; "" for none
  };
  const std::vector<std::string> sheet = FmVariables.ValueListEditor1;
  // One closed polyline on layer "Metal", added to the layout when the import takes it.
  const std::string dxf = folder_.Path() + "/strip.dxf";
  std::ofstream(dxf, std::ios::binary) << "0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nPOLYLINE\r\n8\r\nMetal\r\n"
                                          "66\r\n1\r\n70\r\n1\r\n0\r\nVERTEX\r\n10\r\n1\r\n20\r\n1\r\n"
                                          "0\r\nVERTEX\r\n10\r\n2\r\n20\r\n1\r\n0\r\nVERTEX\r\n10\r\n2\r\n"
                                          "20\r\n2\r\n0\r\nSEQEND\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n";
  const auto keepLayout = [](TFmImportDLG& d) {
    d.CBDiscardPrevious = false;
    return static_cast<int>(mrOk);
  };
  const std::vector<Road> roads = {
      {"Tools > Parametric Analysis during a run",
       [] {
         FmParametric.SetList = {"Set 0:w=0.9;"};
         FmParametric.BRunParametricSClick();
       },
       nullptr, Outcome::Refused, ParametricWhileRunningText},
      {"Tools > Optimizer during a run", [] { OptimizerWindow.BOptimizeClick(); }, nullptr, Outcome::Refused,
       OptimizationWhileRunningText},
      // The run's results are unsaved work from its start: the question comes before the run has
      // marked the project changed.
      {"File > Exit during a run, Cancel",
       [this] {
         EXPECT_FALSE(ProjectModified());
         dialogs_.QueueAnswer(mrCancel);
         EXPECT_FALSE(FrameFormClose());
         EXPECT_EQ(CloseWaitsForRun(), TFmMainWindow::TCloseWait::None);
       },
       nullptr, Outcome::Refused, SaveBeforeCloseQuestion},
      {"File > Exit during a run, No",
       [this] {
         dialogs_.QueueAnswer(mrNo);
         EXPECT_FALSE(FrameFormClose()); // the window stays until the run has ended
         EXPECT_EQ(CloseWaitsForRun(), TFmMainWindow::TCloseWait::WhileComputing);
         EXPECT_FALSE(FrameFormClose()); // asked again meanwhile: stopping already
       },
       [] {
         EXPECT_EQ(CloseWaitsForRun(), TFmMainWindow::TCloseWait::Ready);
         EXPECT_TRUE(FrameFormClose());
         closing = false; // the rows below go on in the same program
       },
       Outcome::Closed, SaveBeforeCloseQuestion},
      {"File > Exit during a run, Yes",
       [this] {
         services_.SaveName = project_; // Save As on its own name
         dialogs_.QueueAnswer(mrYes);
         EXPECT_FALSE(FrameFormClose());
         EXPECT_EQ(CloseWaitsForRun(), TFmMainWindow::TCloseWait::WhileComputing);
       },
       [this] {
         EXPECT_EQ(CloseWaitsForRun(), TFmMainWindow::TCloseWait::Ready);
         EXPECT_TRUE(FrameFormClose());
         services_.SaveName.reset();
         closing = false;
       },
       Outcome::SavedAndClosed, SaveBeforeCloseQuestion},
      {"Settings > 2.5 D Mode after a run", nullptr,
       [this] {
         ASSERT_TRUE(Mode25D);
         dialogs_.QueueAnswer(mrCancel); // no slicing
         FmEditShape.N25DMode1Click();
         EXPECT_FALSE(Mode25D);
         EXPECT_FALSE(DataForm.CbTwoAndHalf());
         EXPECT_EQ(FmEditShape.StatusPanel2, "3D Mode");
         EXPECT_FALSE(FmEditShape.Control("N25DMode1").Checked);
       },
       Outcome::OutOfDate, ""},
      // Refused as the editor's commands are: a beep, no dialog, nothing read.
      {"File > Import during a run",
       [&] {
         int shown = 0;
         FmImportDLG.ShowModal = [&](TFmImportDLG& d) {
           ++shown;
           return keepLayout(d);
         };
         const int beeps = dialogs_.BeepCount();
         ImportDXFFile(dxf);
         EXPECT_FALSE(ImportGDSFile(folder_.Path() + "/chip.gds", true));
         FmImportDLG.ShowModal = nullptr;
         EXPECT_EQ(dialogs_.BeepCount(), beeps + 2);
         EXPECT_EQ(shown, 0);
         EXPECT_EQ(ListaOggetti.size(), 1u);
       },
       nullptr, Outcome::Refused, ""},
      {"File > Import after a run", nullptr,
       [&] {
         FmImportDLG.ShowModal = keepLayout;
         ImportDXFFile(dxf);
         FmImportDLG.ShowModal = nullptr;
         ClearDXFImage();
         EXPECT_EQ(ListaOggetti.size(), 2u);
       },
       Outcome::OutOfDate, ""},
      {"a key move after a run", nullptr,
       [] {
         TFmEditShape::SetShapeSelected(*ListaOggetti.at(0), true);
         FmEditShape.FormKeyDown(40, TFmEditShape::ssCtrl);
         TFmEditShape::SetShapeSelected(*ListaOggetti.at(0), false);
       },
       Outcome::OutOfDate, ""},
  };
  for (std::size_t r = 0; r < roads.size(); ++r) {
    const Road& road = roads[r];
    SCOPED_TRACE(road.name);
    const std::string folder = folder_.Path() + "/road" + std::to_string(r);
    dialogs_.Clear();
    const Files during = Compute("road" + std::to_string(r), road.during);
    if (road.after) road.after();
    const std::vector<std::string> texts = dialogs_.Texts();
    if (!road.message.empty()) {
      EXPECT_EQ(std::count(texts.begin(), texts.end(), road.message), 1);
    }
    // A close decided during the run stops it without asking what to do with its last matrix.
    EXPECT_EQ(std::count_if(
                  texts.begin(), texts.end(),
                  [](const std::string& t) { return t.rfind("The MoM Matrix may be incomplete", 0) == 0; }),
              0);
    EXPECT_EQ(FmVariables.ValueListEditor1, sheet);
    EXPECT_FALSE(ParametricRunning || Optimizing);
    switch (road.outcome) {
    case Outcome::Refused:
      EXPECT_EQ(during, alone);
      EXPECT_FALSE(ResultsOutOfDate());
      ASSERT_TRUE(Save2Click());
      EXPECT_EQ(SavedTouchstone(project_), aloneSaved);
      EXPECT_EQ(names(folder), aloneNames);
      break;
    case Outcome::OutOfDate: {
      EXPECT_EQ(during, alone);
      EXPECT_TRUE(ResultsOutOfDate());
      EXPECT_FALSE(ResultsValid()); // the next computation asks nothing and computes every frequency
      EXPECT_TRUE(ProjectModified());
      ASSERT_TRUE(Save2Click());
      std::set<std::string> placed;
      for (const auto& file : SavedTouchstone(project_))
        placed.insert(file.first);
      EXPECT_EQ(placed, std::set<std::string>{});
      std::ifstream saved(project_);
      const std::string text{std::istreambuf_iterator<char>(saved), {}};
      EXPECT_EQ(text.find("/F="), std::string::npos);
      for (const std::string& name : names(folder))
        EXPECT_NE(name.front(), '.') << name;
      break;
    }
    case Outcome::Closed:
      EXPECT_EQ(names(folder), std::set<std::string>{"p.kvx"});
      break;
    case Outcome::SavedAndClosed:
      // Stopped in its first frequency: the project is saved without results, nothing hidden.
      EXPECT_FALSE(ProjectModified());
      EXPECT_EQ(names(folder), std::set<std::string>{"p.kvx"});
      break;
    }
  }
}

} // namespace
} // namespace quelmar

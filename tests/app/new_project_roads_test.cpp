// File > New after a project whose stack reads project variables: the new project keeps the stack
// with the variables it reads, and nothing else of the previous project's variables. Its saved
// file opens on every road of a program started afresh.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "design/batch_planner.h"
#include "editor/edit_shape_window.h"
#include "frame_host_fixture.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/files.h"
#include "project/project_commands.h"
#include "project/variable_models.h"
#include "replaced_text.h"
#include "solver_settings/dielectric_stack.h"
#include "solver_settings/expression.h"

namespace quelmar {
namespace {

class NewProjectRoads : public FrameHostTest {
protected:
  void SetUp() override {
    FrameHostTest::SetUp();
    FmEditShape.SetPanelSize(505, 410);
    FmBatchPlanner = TFmBatchPlanner{};
  }
  void TearDown() override {
    FmBatchPlanner = TFmBatchPlanner{};
    FrameHostTest::TearDown();
  }
  std::string Path(const std::string& name) const {
    const std::string path = folder_.Path();
    return (path.back() == '/' ? path : path + "/") + name;
  }
  // The through line, one frequency, as `text` changes it.
  std::string Project(const std::string& name, const std::function<std::string(std::string)>& change) {
    std::string text;
    EXPECT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx", text),
              0);
    text = change(Replaced(text, "NSTEP=6", "NSTEP=1"));
    const std::string project = Path(name);
    std::ofstream(project, std::ios::binary) << text;
    return project;
  }
  // What a program started afresh holds of variables and stack: nothing of this process's.
  static void StartAfresh() {
    ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
    ResetLayerStack();
    ClearVariableModels();
    ExprParser.ClearVariables();
  }
};

// A project whose substrate is "eps2= er", er read through "base", and a variable "w" the stack
// does not read; opened, then File > New, a strip with two ports drawn, Save As. The new project
// keeps the stack and the two rows it reads, in order, and drops "w" from the sheet and from the
// parser. Its file opens in a program started afresh on every road: the desktop's Open, "/R"
// (which computes it with er = 9.8) and a batch entry.
// The documents a project names but could not open (a data source, a script, a media file gone
// from its folder) are that project's: New names none of them, as it names none of those it
// opened.
TEST_F(NewProjectRoads, ANewProjectNamesNoneOfThePreviousProjectsMissingDocuments) {
  const std::string previous = Project("previous.kvx", [](std::string text) {
    return Replaced(
        text, "//VER=",
        "//CMDLOADDATA=gone.s2p\r\n//CMDLOADSCRIPT=gone.pas\r\n//CMDLOADMULTIMEDIADOC=gone.avi\r\n"
        "//VER=");
  });
  ASSERT_TRUE(ToolBOpenClick(previous));
  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  const std::string made = Path("made.kvx");
  services_.SaveName = made;
  ASSERT_TRUE(FmMainWindow.RunCommand("Save2"));
  std::string saved;
  ASSERT_EQ(ReadFileBytes(made, saved), 0);
  for (const char* name : {"gone.s2p", "gone.pas", "gone.avi"})
    EXPECT_EQ(saved.find(name), std::string::npos) << name;
}

TEST_F(NewProjectRoads, ANewProjectKeepsTheVariablesItsStackReadsAndOpensOnEveryRoad) {
  const std::string previous = Project("previous.kvx", [](std::string text) {
    text = Replaced(text, "//Table of variables and optimization\r\n0\r\n",
                    "//Table of variables and optimization\r\n3\r\nbase=9\r\nN\r\n\r\n\r\nN\r\n"
                    "er=base+0.8\r\nN\r\n\r\n\r\nN\r\nw=0.6\r\nY\r\n0.5\r\n0.7\r\nN\r\n");
    return Replaced(text, "eps2= 1.02000000000000E+0001", "eps2= er");
  });
  ASSERT_EQ(FrameRunCommandLine({previous}), 0);
  ASSERT_EQ(EpsLayer[2].Re, 9.8);
  ASSERT_TRUE(ExprParser.VariableExists("w"));

  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  EXPECT_EQ(EpsExpr[2], " er");
  EXPECT_EQ(FmVariables.ValueListEditor1, (std::vector<std::string>{"base=9", "er=base+0.8"}));
  EXPECT_FALSE(ExprParser.VariableExists("w")) << "the previous project's variable stays in the parser";
  EXPECT_DOUBLE_EQ(EvaluateExpression("er"), 9.8);
  // A strip across the box with a port at each end.
  auto strip = std::make_unique<TMyShape>();
  strip->Posx = 0, strip->Posy = 3.7e-3, strip->Dimx = 1e-2, strip->Dimz = 0.6e-3;
  strip->AssignItsRect();
  strip->DLayer = CurrentDLayer;
  strip->FracLambdax = strip->FracLambdaz = 0.4e-3;
  ListaOggetti.push_back(std::move(strip));
  FmEditShape.DrawShapes(true);
  TMyShape& s = *ListaOggetti.back();
  for (int x : {3, s.Width - 3}) {
    FmEditShape.ToolBAddPortClick();
    ASSERT_TRUE(FmEditShape.AddPort(s, x, s.Height / 2));
  }
  const std::string made = Path("made.kvx");
  services_.SaveName = made;
  ASSERT_TRUE(FmMainWindow.RunCommand("Save2"));
  std::string saved;
  ASSERT_EQ(ReadFileBytes(made, saved), 0);
  EXPECT_NE(saved.find("\r\neps2= er\r\n"), std::string::npos);
  EXPECT_NE(saved.find("//Table of variables and optimization\r\n2\r\nbase=9\r\n"), std::string::npos);

  // Desktop Open.
  StartAfresh();
  dialogs_.Clear();
  EXPECT_TRUE(ToolBOpenClick(made));
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{});
  EXPECT_EQ(ListaPorte.size(), 2u);
  EXPECT_EQ(EpsLayer[2].Re, 9.8);
  // "/R": opened, computed and saved.
  StartAfresh();
  EXPECT_EQ(FrameRunCommandLine({made, "/R"}), 0);
  EXPECT_EQ(EpsLayer[2].Re, 9.8);
  EXPECT_EQ(NamedResultFiles(made).count("Ymade.Y2p"), 1u);
  // A batch entry.
  StartAfresh();
  FmBatchPlanner.fileList = {made};
  FmBatchPlanner.BRunClick();
  for (const std::string& line : FmBatchPlanner.Memo1)
    EXPECT_EQ(line.find("made.kvx;"), std::string::npos) << line; // "Unable to read ...; skipped"
  EXPECT_EQ(ProjectFileName, made);
  EXPECT_EQ(EpsLayer[2].Re, 9.8);
}

} // namespace
} // namespace quelmar

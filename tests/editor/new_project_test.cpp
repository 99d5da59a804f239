// The New command against recorded questions: what a Cancel or a save that did not happen keeps,
// and what New resets and keeps after No.
#include <functional>

#include "editor_fixture.h"
#include "layer_stack_edit.h"
#include "platform/message_log.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/result_window_commands.h"
#include "project/substrate_window.h"
#include "solver/asymptotic_matrices.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

constexpr const char* kSaveQuestion = "The current work has not been saved: Save now?";

// The windows around the project as New reaches them: what it asks is counted and put in order.
class NewProjectServices : public TProjectServices {
public:
  explicit NewProjectServices(std::vector<std::string>& order) : order_(order) {}
  void SaveModifiedDocuments() override { order_.push_back("documents"); }
  void ResetProjectWindows() override { order_.push_back("windows"); }
  std::optional<std::string> ChooseSaveName(const std::string&) override {
    ++SaveDialogs;
    return std::nullopt;
  }
  void AddNewProjectRenderedView() override { ++RenderedViews; }
  int SaveDialogs = 0, RenderedViews = 0;

private:
  std::vector<std::string>& order_;
};

class NewProjectTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    ResetSubstrateWindow();
    ResultWindows.AnimationInvalidated = [this] { order_.push_back("animation"); };
    ProgramFolder = "/opt/q/";
    // A previous project: 3 mm x 2 mm, the sense layer on (seven layers), a strip with a port,
    // a coarse grid, unsaved.
    BoxDimX = 3e-3, BoxDimZ = 2e-3;
    FmEditShape.AddSenseLayerForAntennacalculation1Click();
    AddRect(0, 0, 3e-3, 0.5e-3, 2).PortL = 0;
    ListaPorte.push_back(std::make_unique<TEdgePort>());
    GridX = GridZ = 10;
    FitInGrid = FitInGridChoice = false;
    ProjectFileName = "/home/u/filter.kvx";
    MarkProjectModified();
    dialogs_.Clear();
  }
  void TearDown() override {
    ResultWindows.AnimationInvalidated = nullptr;
    EditorTest::TearDown();
  }
  void ExpectProjectKept() {
    EXPECT_EQ(ListaOggetti.size(), 2u);
    EXPECT_EQ(ListaPorte.size(), 1u);
    EXPECT_EQ(GridX, 10);
    EXPECT_TRUE(SenseLayerOn);
    EXPECT_TRUE(ProjectModified());
    EXPECT_EQ(ProjectFileName, "/home/u/filter.kvx");
    EXPECT_EQ(order_, std::vector<std::string>{"documents"}); // still offered for saving
  }
  std::vector<std::string> order_;
  NewProjectServices services_{order_};
};

TEST_F(NewProjectTest, CancelKeepsTheProject) {
  dialogs_.QueueAnswer(mrCancel);
  FmEditShape.New1Click(services_);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{kSaveQuestion});
  ExpectProjectKept();
}

// "Yes" saves a named project under its name, without a file dialog; when that save fails (here
// its folder does not exist) nothing was saved, so nothing is lost.
TEST_F(NewProjectTest, ASaveThatDidNotHappenKeepsTheProject) {
  ProjectFileName = "/nonexistent-folder/filter.kvx";
  dialogs_.QueueAnswer(mrYes);
  FmEditShape.New1Click(services_);
  EXPECT_EQ(services_.SaveDialogs, 0);
  EXPECT_EQ(ProjectFileName, "/nonexistent-folder/filter.kvx");
  ProjectFileName = "/home/u/filter.kvx";
  ExpectProjectKept();
}

TEST_F(NewProjectTest, NoResetsTheProjectButKeepsBoxAndStack) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = 10; });
  CellsPerWavelength = 10;
  LengthUnit = 1e-3;
  EditLayerStack([&](TLayerStack& ls) {
    for (int i = 1; i <= ls.NSubs; ++i)
      ls.EpsLayer[static_cast<std::size_t>(i)].Re = i == 3 ? 9.8 : 1;
  });
  FmEvents.Memo1.Lines.Add("a remark of the old project");
  dialogs_.QueueAnswer(mrNo);
  FmEditShape.New1Click(services_);

  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{kSaveQuestion});
  EXPECT_EQ(order_, (std::vector<std::string>{"documents", "animation", "windows"}));
  EXPECT_TRUE(ListaOggetti.empty());
  EXPECT_TRUE(ListaPorte.empty());
  EXPECT_FALSE(SenseLayerOn);
  EXPECT_EQ(NSubs, 5);
  EXPECT_EQ(FmEditShape.TabControl1Tabs.size(), 2u);
  EXPECT_EQ(BoxDimX, 3e-3);
  EXPECT_EQ(BoxDimZ, 2e-3);
  EXPECT_EQ(GridX, 32);
  EXPECT_EQ(GridZ, 32);
  EXPECT_TRUE(FitInGrid);
  EXPECT_TRUE(FitInGridChoice);
  EXPECT_EQ(GridForm1.EGridx.Text, "32");
  EXPECT_EQ(FmMeshOption.Erx, "32");
  // c / (10 GHz x 10 cells x 9.8) = 305.9107 um, in mm and not rounded.
  EXPECT_EQ(FmMeshOption.Ex, "0.305910714285714");
  EXPECT_EQ(FmMeshOption.Ez, FmMeshOption.Ex);
  EXPECT_EQ(FmEvents.Memo1.Lines.Count(), 0);
  EXPECT_EQ(FileVersion, 15);
  // The new project lives in the folder of the last one, never in the program's folder.
  EXPECT_EQ(ProjectFileName, "/home/u/Untitled.KVX");
  EXPECT_EQ(FmEditShape.Caption, "/home/u/Untitled.KVX");
  EXPECT_EQ(ProjectView.ApplicationTitle, " ORLIX : /home/u/Untitled.KVX");
  EXPECT_EQ(DataFileName, "/home/u/Untitled.dat");
  EXPECT_EQ(DataForm.EOutFileName, "YUntitled");
  EXPECT_EQ(FmEditShape.Undo.Count(), 0);
  EXPECT_FALSE(FmEditShape.Control("Undo1").Enabled);
}

// A new project, after New or at the program's start, has no snapshot: its first rectangle leaves
// Undo off, the second turns it on.
TEST_F(NewProjectTest, UndoComesWithTheSecondShapeOfANewProject) {
  const TempFolder config;
  setenv("QUELMAR_CONFIG_DIR", config.Path().c_str(), 1);
  const std::pair<const char*, std::function<void()>> starts[] = {{"New",
                                                                   [this] {
                                                                     dialogs_.QueueAnswer(mrNo);
                                                                     FmEditShape.New1Click(services_);
                                                                   }},
                                                                  {"the program's start", [] {
                                                                     ListaOggetti.clear();
                                                                     ListaPorte.clear();
                                                                     FmEditShape.FormCreate();
                                                                     FmEditShape.LoadStartupPreferences();
                                                                   }}};
  for (const auto& [name, start] : starts) {
    SCOPED_TRACE(name);
    start();
    FmEditShape.SetPanelSize(505, 410);
    for (const int at : {100, 300}) {
      FmEditShape.ToolBConductorClick();
      for (const int d : {0, 60}) {
        FmEditShape.Image1MouseMove(at + d, at / 2 + d);
        FmEditShape.Image1Click();
      }
      EXPECT_EQ(FmEditShape.Control("Undo1").Enabled, at == 300);
    }
    EXPECT_EQ(ListaOggetti.size(), 2u);
  }
  unsetenv("QUELMAR_CONFIG_DIR");
}

// Asymptotic information of the previous project is dropped before the new one is marked
// unchanged: a fresh untitled project has nothing to save.
TEST_F(NewProjectTest, NewProjectIsUnchangedAfterDroppingAsymptoticInformation) {
  FmEditShape.AddSenseLayerForAntennacalculation1Click(); // off: only the sheet's level is in use
  ProjectTailCache.AsymptoticAvailable = true;
  MarkProjectModified();
  dialogs_.Clear();
  dialogs_.QueueAnswer(mrNo);
  FmEditShape.New1Click(services_);
  EXPECT_FALSE(AsymptoticAvailable);
  EXPECT_FALSE(ProjectModified());
}

// A project that named the sense layer on a five-layer stack (its file's key without the two
// layers): New drops the flag without a word, and keeps the stack as New keeps any.
TEST_F(NewProjectTest, NewAfterASenseLayerKeyOnFiveLayersAsksNothing) {
  dialogs_.QueueAnswer(mrNo);
  ASSERT_TRUE(FmEditShape.New1Click(services_));
  ASSERT_EQ(NSubs, 5);
  SenseLayerOn = true; // as the project reader sets it from the key
  ProjectView.SenseLayerMenuRemove = true;
  dialogs_.Clear();
  dialogs_.QueueAnswer(mrNo); // removing the first project's sense layer marked the stack changed
  ASSERT_TRUE(FmEditShape.New1Click(services_));
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{kSaveQuestion});
  EXPECT_FALSE(SenseLayerOn);
  EXPECT_EQ(SenseLayerMenuCaption(), "Add Sense Layer for Antenna Calculation");
  EXPECT_FALSE(FmEditShape.Control("ToolBAddSenseLayer").Checked);
  EXPECT_EQ(NSubs, 5);
  EXPECT_EQ(FmEditShape.TabControl1Tabs.size(), 2u);
}

} // namespace
} // namespace quelmar
namespace quelmar {
namespace {

TEST_F(NewProjectTest, RenderedViewFollowsThePreference) {
  for (bool wanted : {false, true}) {
    services_.RenderedViews = 0;
    FmPreferences.CbAllocateRendering = wanted;
    MarkProjectModified();
    dialogs_.QueueAnswer(mrNo);
    ASSERT_TRUE(FmEditShape.New1Click(services_));
    EXPECT_EQ(services_.RenderedViews, wanted ? 1 : 0);
  }
  FmPreferences.CbAllocateRendering = false;
}

} // namespace
} // namespace quelmar

// What the core wiring connects for the headless and the desktop program alike.
#include <gtest/gtest.h>

#include "app/core_wiring.h"
#include "cadexchange/cad_translation.h"
#include "cadexchange/dxf_drawing.h"
#include "design/acoustic_material.h"
#include "design/batch_planner.h"
#include "design/parametric_window.h"
#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/source_choice.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/deembed_standards.h"
#include "project/export_environment.h"
#include "project/preferences.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/result_window_commands.h"
#include "solver/network_parameters.h"
#include "solver/settings_section.h"
#include "solver/simulation_driver.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// The preferences' solver choice decides the solver of every system (no active bricks here).
TEST(CoreWiring, PreferredSolverReachesTheSolve) {
  InstallCoreWiring();
  const TFrequencyState mainStructure;
  const TStructureCells cells;
  FmPreferences.RadioSolver.ItemIndex = 1; // "Gauss Solver"
  EXPECT_TRUE(UseGaussSolver(mainStructure, cells));
  FmPreferences.RadioSolver.ItemIndex = 0; // "Cholesky Solver"
  EXPECT_FALSE(UseGaussSolver(mainStructure, cells));
}

// While a batch or a parametric run goes on, every new log line is also the last line of that
// run's summary; outside a run, and into the other run's summary, nothing is copied.
TEST(CoreWiring, LogLinesReachTheSummaryOfTheRunningBatchOrParametricRun) {
  InstallCoreWiring();
  const struct {
    const char* run;
    bool& running;
    std::vector<std::string>& summary;
    std::vector<std::string>& other;
  } cases[] = {
      {"batch", BatchRunning, FmBatchPlanner.Memo1, FmParametric.Memo1},
      {"parametric", ParametricRunning, FmParametric.Memo1, FmBatchPlanner.Memo1},
  };
  for (const auto& c : cases) {
    const std::size_t summaryLines = c.summary.size(), otherLines = c.other.size();
    LogAdd("before the run");
    c.running = true;
    LogAdd(std::string("during the ") + c.run + " run");
    FmEvents.ClearWindow1Click(); // an empty log has no line to copy
    c.running = false;
    LogAdd("after the run");
    EXPECT_EQ(c.summary.size(), summaryLines + 1) << c.run;
    EXPECT_EQ(c.summary.back(), std::string("during the ") + c.run + " run");
    EXPECT_EQ(c.other.size(), otherLines) << c.run;
  }
}

// The project's data-source load commands follow the browser: added sources are saved, removed
// ones are not loaded again.
TEST(CoreWiring, ProjectDataSourcesFollowTheBrowser) {
  InstallCoreWiring();
  ProjectSolverData.CalFile = "cal.y2p";
  for (const char* name : {"a.s2p", "cal.y2p", "b.s2p"}) {
    AppendDataSet({}, {}, 2, name);
    FmDataBrowser.AddSourceOnList(name);
  }
  EXPECT_EQ(ProjectSolverData.DataSourceFiles, (std::vector<std::string>{"a.s2p", "b.s2p"}));
  FmDataBrowser.Selected = FmDataBrowser.Fixed(TFixedNode::ExtDataFiles).Children.front().get();
  FmDataBrowser.NoRemovalPrompt = true;
  FmDataBrowser.RemoveDataSource1Click();
  FmDataBrowser.NoRemovalPrompt = false;
  EXPECT_EQ(ProjectSolverData.DataSourceFiles, (std::vector<std::string>{"b.s2p"}));
  FmDataBrowser.RemoveAllDataSources();
  EXPECT_TRUE(ProjectSolverData.DataSourceFiles.empty());
  ProjectSolverData.CalFile.clear();
}

// A material the project names is loaded into a window of its own and linked, so a run (with or
// without windows) rewrites its variables; the project names the files of the windows there are,
// and New or Open offers the unsaved ones for saving.
TEST(CoreWiring, ProjectMaterialsAreLoadedLinkedAndFollowTheBrowser) {
  InstallCoreWiring();
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  TempFolder temp;
  const std::string file = temp.Path() + "quartz.amt";
  {
    TFmAcousticMat saved;
    saved.ENameChange("Quartz");
    saved.SaveToFile(file);
  }
  ProgramProjectServices().SectionHost()->LoadAcousticMaterial(file);
  ASSERT_EQ(FmDataBrowser.List(TDocumentKind::AcousticMaterial).size(), 1u);
  TFmAcousticMat& material = *AcousticMaterialOf(FmDataBrowser.First(TDocumentKind::AcousticMaterial));
  EXPECT_EQ(material.filename, file);
  EXPECT_TRUE(dialogs.Texts().empty()); // linked without the information box
  RunServices.Environment->UpdateAcousticMaterials(1.5);
  std::string error;
  EXPECT_EQ(ExprParser.VariableExists("EQuartz") ? EvaluateExpression("EQuartz") : 0.0,
            AcousticStackImpedance(material.GridMaterials, 1.5, 2, error).real());
  EXPECT_THROW(ProgramProjectServices().SectionHost()->LoadAcousticMaterial(temp.Path() + "missing.amt"),
               std::runtime_error);
  EXPECT_EQ(FmDataBrowser.List(TDocumentKind::AcousticMaterial).size(), 1u);

  FmDataBrowser.AddDocument(TDocumentKind::AcousticMaterial);
  EXPECT_EQ(ProjectSolverData.AcousticMaterialFiles, (std::vector<std::string>{file, "ZnO.amt"}));
  material.modified = true;
  ProgramProjectServices().SaveModifiedDocuments();
  EXPECT_EQ(dialogs.Texts(), (std::vector<std::string>{"Material definition Acoustic Material/Analysis 1 not "
                                                       "saved; save now?"}));
  FmDataBrowser.Selected = FmDataBrowser.NodeOf(FmDataBrowser.First(TDocumentKind::AcousticMaterial));
  FmDataBrowser.DeleteGraph1Click();
  EXPECT_EQ(ProjectSolverData.AcousticMaterialFiles, (std::vector<std::string>{"ZnO.amt"}));
  EXPECT_FALSE(ExprParser.VariableExists("EQuartz"));
  FmDataBrowser.RemoveAllGraphics();
  EXPECT_TRUE(ProjectSolverData.AcousticMaterialFiles.empty());
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar

namespace quelmar {
namespace {

// Every road that de-embeds takes the project's "Correct calibration near resonance" and its
// automatic sides: the post-processing windows and the builder the other roads call.
TEST(CoreWiring, DeembeddingRoadsTakeTheProjectsCorrectionSetting) {
  InstallCoreWiring();
  for (const bool correct : {false, true}) {
    ProjectSolverData.cbCorrect = correct;
    AutoDeEmb = {true, false, correct, false};
    const ExportEnvironment roads[] = {ProjectExportEnvironment(), NetdataServices.ExportEnvironmentNow()};
    for (const ExportEnvironment& env : roads) {
      EXPECT_EQ(env.CorrectNearResonance, correct);
      EXPECT_EQ(env.AutoDeEmb, AutoDeEmb);
    }
  }
  ProjectSolverData.cbCorrect = false;
  AutoDeEmb = {};
}

// New and Open drop the DXF background with the rest of the project's windows, however often
// the program is wired.
TEST(CoreWiring, NewAndOpenDropTheDxfBackground) {
  InstallCoreWiring();
  InstallCoreWiring();
  DXFImage = std::make_unique<DXF_Object>();
  DXFImageLoaded = true;
  ProgramProjectServices().ResetProjectWindows();
  EXPECT_EQ(DXFImage, nullptr);
  EXPECT_FALSE(DXFImageLoaded);
}

} // namespace
} // namespace quelmar

namespace quelmar {
namespace {

// A chart that counts what the frame asks of it.
class CountingChart : public TDocumentWindow {
public:
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  void ShowDocument() override { ++shown; }
  void PlotCurrentSimulationTraces() override { ++replots; }
  std::string caption;
  int shown = 0, replots = 0;
};

// The result-window commands list the browser's charts, and a port edit makes them replot.
TEST(CoreWiring, ChartsAreListedForTheResultCommandsAndReplotAfterAPortEdit) {
  InstallCoreWiring();
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, [](TDocumentKind) {
    return std::unique_ptr<TDocumentWindow>(std::make_unique<CountingChart>());
  });
  std::vector<CountingChart*> charts;
  for (int i = 0; i < 2; ++i)
    charts.push_back(dynamic_cast<CountingChart*>(FmDataBrowser.AddRectangularNetworkPlot1Click()));
  ASSERT_TRUE(charts[0] && charts[1]);
  ASSERT_TRUE(Graph1Available());
  for (CountingChart* c : charts)
    c->shown = 0; // a new chart shows itself
  Graph1Click();
  RefreshPlots(false); // what the port dialog's OK calls
  for (CountingChart* c : charts) {
    EXPECT_EQ(c->shown, 1);
    EXPECT_EQ(c->replots, 1);
  }
  FmDataBrowser.FormDestroy();
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, nullptr);
}

} // namespace
} // namespace quelmar

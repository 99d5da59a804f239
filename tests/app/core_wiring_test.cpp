// What the core wiring connects for the headless and the desktop program alike.
#include <gtest/gtest.h>

#include "app/core_wiring.h"
#include "design/acoustic_material.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "project/preferences.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "solver/expression.h"
#include "solver/network_parameters.h"
#include "solver/settings_section.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// The preferences' solver choice decides the solver of every system (no active bricks here).
TEST(CoreWiring, PreferredSolverReachesTheSolve) {
  InstallCoreWiring();
  ActiveBrickPresent = false;
  const TFrequencyState mainStructure;
  FmPreferences.RadioSolver.ItemIndex = 1; // "Gauss Solver"
  EXPECT_TRUE(UseGaussSolver(mainStructure));
  FmPreferences.RadioSolver.ItemIndex = 0; // "Cholesky Solver"
  EXPECT_FALSE(UseGaussSolver(mainStructure));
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
  ProjectServices.SectionHost()->LoadAcousticMaterial(file);
  ASSERT_EQ(FmDataBrowser.List(TDocumentKind::AcousticMaterial).size(), 1u);
  TFmAcousticMat& material = *AcousticMaterialOf(FmDataBrowser.First(TDocumentKind::AcousticMaterial));
  EXPECT_EQ(material.filename, file);
  EXPECT_TRUE(dialogs.Texts().empty()); // linked without the information box
  RunServices.Environment->UpdateAcousticMaterials(1.5);
  std::string error;
  EXPECT_EQ(ExprParser.VariableExists("EQuartz") ? EvaluateExpression("EQuartz") : 0.0,
            AcousticStackImpedance(material.GridMaterials, 1.5, 2, error).real());
  EXPECT_THROW(ProjectServices.SectionHost()->LoadAcousticMaterial(temp.Path() + "missing.amt"),
               std::runtime_error);
  EXPECT_EQ(FmDataBrowser.List(TDocumentKind::AcousticMaterial).size(), 1u);

  FmDataBrowser.AddDocument(TDocumentKind::AcousticMaterial);
  EXPECT_EQ(ProjectSolverData.AcousticMaterialFiles, (std::vector<std::string>{file, "ZnO.amt"}));
  material.modified = true;
  ProjectServices.SaveModifiedDocuments();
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

// Test environment of the save and open flows: a fresh temporary folder (also the config
// folder), project globals reset to a new untitled project, headless services.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include "layer_stack_edit.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/pascal_text.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/recent_files.h"
#include "project/solver_section_link.h"
#include "project/substrate_window.h"
#include "solver/current_file.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"
#include "test_project.h"

namespace quelmar::testing_project {

// Services handed to the open and save flows in place of the program's: the dialogs answer what
// the test set, and every call is recorded, with the name of the file it names.
class RecordingServices : public TProjectServices {
public:
  std::optional<std::string> SaveName, OpenName; // what the file dialogs answer
  std::vector<std::string> AutoRun;              // the scripts marked to run on opening
  std::vector<std::string> Calls;

  int Count(const std::string& call) const {
    return static_cast<int>(std::count(Calls.begin(), Calls.end(), call));
  }

  std::optional<std::string> ChooseSaveName(const std::string&) override {
    return Note("ChooseSaveName"), SaveName;
  }
  std::optional<std::string> ChooseOpenName(const std::string&) override {
    return Note("ChooseOpenName"), OpenName;
  }
  bool AnimationPending() override { return Note("AnimationPending"), false; }
  bool SaveGraphicSettings(const std::string& f) override { return Note("SaveGraphicSettings", f), true; }
  void LoadGraphicSettings(const std::string& f) override { Note("LoadGraphicSettings", f); }
  bool SaveMacroModel(const std::string& f) override { return Note("SaveMacroModel", f), true; }
  bool SaveDescription(const std::string& f) override { return Note("SaveDescription", f), true; }
  void LoadDescription(const std::string& f) override { Note("LoadDescription", f); }
  void ClearDescription() override { Note("ClearDescription"); }
  void RunResultsFromFile() override { Note("RunResultsFromFile"); }
  bool EmbeddedMode() override { return Note("EmbeddedMode"), false; }
  void SaveModifiedDocuments() override { Note("SaveModifiedDocuments"); }
  void ResetProjectWindows() override { Note("ResetProjectWindows"); }
  void LayoutLoaded() override { Note("LayoutLoaded"); }
  void DisableResultCommands() override { Note("DisableResultCommands"); }
  SolverSectionHost* SectionHost() override { return Note("SectionHost"), nullptr; }
  void CollectInterpolationSettings(SolverSectionData&) override { Note("CollectInterpolationSettings"); }
  void ShowInterpolationSettings(const SolverSectionData&) override { Note("ShowInterpolationSettings"); }
  void UpdateVariables() override {
    Note("UpdateVariables");
    TProjectServices::UpdateVariables();
  }
  void UpdateShapesOnVariables() override { Note("UpdateShapesOnVariables"); }
  std::vector<std::string> AutoRunScripts() override { return Note("AutoRunScripts"), AutoRun; }
  void RunScript(const std::string& f) override { Note("RunScript", f); }

private:
  void Note(const std::string& call, const std::string& file = std::string()) {
    Calls.push_back(file.empty() ? call : call + " " + ExtractFileName(file));
  }
};

class ProjectFilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = temp_.Path();
    setenv("QUELMAR_CONFIG_DIR", (dir_ + "config").c_str(), 1);
    InitSolverDefaults();
    ResetLayoutState();
    LayerNames.assign(5, "");
    ProjectFileName = kUntitledProject;
    DataFileName = dir_ + "Untitled.dat";
    FileErrorText.clear();
    SetDialogService(&dialogs_);
    SetUnattended(false);
    FmEvents.Memo1.Lines.Clear();
    UsedFilesList.clear();
    Reopen1.clear();
    DataForm = TDataForm{};
    DataForm.EOutFileName = "YUntitled";
    ProjectSolverData = {};
    ProjectResults.ResultsAvailable = false;
    ProjectRunOutputs = {};
  }
  void TearDown() override {
    SetDialogService(nullptr);
    SetUnattended(false);
    ListaOggetti.clear();
    ListaPorte.clear();
  }

  std::string Path(const std::string& name) const { return dir_ + name; }

  static std::string Read(const std::string& path) {
    std::string bytes;
    EXPECT_EQ(ReadFileBytes(path, bytes), 0) << path;
    return bytes;
  }
  static void Write(const std::string& path, const std::string& bytes) {
    ASSERT_EQ(SaveFileAtomically(path, bytes), 0) << path;
  }

  // A complete rich project file as the program writes it, with layer expressions in the
  // solver-settings section.
  static std::string RichProjectFile(const std::string& /*name*/) {
    ProjectGeometry g = RichGeometry();
    EditLayerStack([&](TLayerStack& ls) {
      ls.NSubs = g.Header.NSubs;
      ls.EpsExpr[2] = "ER";
      ls.EpsLayer[2] = {9.8, 0};
      ls.HExpr[3] = "H1";
      ls.HLayer[3] = 0.000635;
    });
    PascalTextWriter w;
    WriteProjectGeometry(w, g.Header, g.Shapes, g.Ports, g.Table, g.LayerNames);
    TProjectServices headless;
    // The section names the excitation of each of the project's ports, as the program writes it.
    std::swap(ListaPorte, g.Ports);
    WriteProjectSolverSection(w, headless);
    std::swap(ListaPorte, g.Ports);
    return w.Take();
  }

  TempFolder temp_;
  std::string dir_;
  HeadlessDialogs dialogs_;
  RecordingServices services_;
};

} // namespace quelmar::testing_project

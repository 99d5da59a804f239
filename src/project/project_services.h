// What saving, opening and starting a project ask of the windows and subsystems around them,
// as small interfaces by concern: the file dialogs, the side files whose owners live elsewhere,
// the windows around a project, the variable sheet and the project's scripts. Each default is
// the headless program's answer (a file dialog is cancelled, a side file is not written, a
// window has nothing to reset), so the core runs and is tested without them. The application's
// composition implements them over its subsystems and hands the object in; questions and
// messages go through the platform's dialogs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quelmar {

class SolverSectionHost;
struct SolverSectionData;

// File dialogs with the filter "Electromagnetic Shape(*.kvx)|*.KVX"; nothing = cancelled.
class TProjectFileDialogs {
public:
  virtual ~TProjectFileDialogs() = default;
  virtual std::optional<std::string> ChooseSaveName(const std::string& /*initialName*/) { return {}; }
  virtual std::optional<std::string> ChooseOpenName(const std::string& /*initialName*/) { return {}; }
};

// The files other subsystems keep beside the project. Each Save returns whether the file was
// written; without an owner nothing is written or read.
class TProjectSideFiles {
public:
  virtual ~TProjectSideFiles() = default;
  // The animation frames not yet stored.
  virtual bool AnimationPending() { return false; }
  virtual bool SaveAnimation(const std::string& /*aviName*/) { return false; }
  virtual bool SaveGraphicSettings(const std::string& /*gosName*/) { return false; }
  virtual void LoadGraphicSettings(const std::string& /*gosName*/) {}
  virtual bool SaveMacroModel(const std::string& /*mmdName*/) { return false; }
  // Whether this program keeps the solver's asymptotic information with a project at all; the
  // ".~mp" is neither written nor read without it. Save and Load set FileErrorText on failure.
  virtual bool KeepsAsymptoticInfo() { return false; }
  virtual void SaveAsymptoticInfo(const std::string& /*mpName*/) {}
  virtual void LoadAsymptoticInfo(const std::string& mpName);
  virtual bool SaveDescription(const std::string& /*desName*/) { return false; }
  virtual void LoadDescription(const std::string& /*desName*/) {}
  // New and Open: the previous project's description goes, so it is never saved under the next.
  virtual void ClearDescription() {}
  // Mesh, build the de-embedding standards and rebuild the results from the stored currents.
  virtual void RunResultsFromFile() {}
};

// An acoustic material linked to the project's parser: its ".amt" file and the variables its link
// defines.
struct TAcousticMaterialLink {
  std::string File;
  std::vector<std::string> Variables;
};

// The windows around a project.
class TProjectWindows {
public:
  virtual ~TProjectWindows() = default;
  // Serving an automation host.
  virtual bool EmbeddedMode() { return false; }
  // Opening and New: unsaved circuits, SPICE models and materials are offered for saving; the
  // windows, data sources, traces, backgrounds, undo history, tuner panels and differential
  // ports of the previous project are removed; the layout around the new one is rebuilt (layer
  // tabs, undo snapshot, canvas, optimiser ports).
  virtual void SaveModifiedDocuments() {}
  virtual void ResetProjectWindows() {}
  virtual void LayoutLoaded() {}
  // The commands that show results (charts, current plots, animation, feeding-line window) go
  // off until a run or a results rebuild gives them something to show.
  virtual void DisableResultCommands() {}
  // The application title (and the tray icon's hint, which follows it) changed to name the
  // project; every road that opens, saves or starts a project passes here.
  virtual void ShowApplicationTitle(const std::string& /*title*/) {}
  // A new project's rendered 3D view (the preference "Create a 3D view with rendering for new
  // projects"): added to the data browser, placed at the main window's top right.
  virtual void AddNewProjectRenderedView() {}
  // Load commands of the solver-settings section; nothing = a headless host.
  virtual SolverSectionHost* SectionHost() { return nullptr; }
  // The material windows' links, in list order.
  virtual std::vector<TAcousticMaterialLink> AcousticMaterialLinks() { return {}; }
  // The interpolation window's values in the solver section: collected before writing, shown
  // after reading.
  virtual void CollectInterpolationSettings(SolverSectionData&) {}
  virtual void ShowInterpolationSettings(const SolverSectionData&) {}
  // The computation command's hand-over to the adaptive sweep ("Run Zentrix simulation").
  virtual void StartAdaptiveSweep() {}
  // A GDSII file named on the command line, imported into the new project without a dialog;
  // false when nothing was imported (the reason is shown and logged).
  virtual bool ImportGDSFile(const std::string& gdsName);
};

// The variable sheet.
class TProjectVariables {
public:
  virtual ~TProjectVariables() = default;
  // Evaluates the sheet, then every expression-valued quantity; throw on errors.
  virtual void UpdateVariables();
  virtual void UpdateShapesOnVariables() {}
  // Whether a text names a project variable.
  virtual bool IncludesVariables(const std::string&) { return false; }
};

// The project's scripts.
class TProjectScripts {
public:
  virtual ~TProjectScripts() = default;
  // The scripts marked to run automatically, and running one of them.
  virtual std::vector<std::string> AutoRunScripts() { return {}; }
  virtual void RunScript(const std::string& /*pathName*/) {}
};

// Everything a project's open, save, New and the command line ask of the program around them.
class TProjectServices : public TProjectFileDialogs,
                         public TProjectSideFiles,
                         public TProjectWindows,
                         public TProjectVariables,
                         public TProjectScripts {};

// The program's services, for callers deep in the windows and scripts that are handed none: the
// object the application's composition installed, else the headless defaults.
TProjectServices& ProgramProjectServices();
// Installs the program's services (the composition's, at start-up) and returns those it replaces;
// null stands for the headless defaults. The object must outlive its use.
TProjectServices* InstallProgramProjectServices(TProjectServices* services);

// An error box with an OK button.
void ShowProjectError(const std::string& text);
// Sets ProjectView.ApplicationTitle and shows it.
void SetProjectApplicationTitle(const std::string& title, TProjectWindows& windows);
// Results exist (the current plots can be shown).
bool ProjectResultsExist();

} // namespace quelmar

// What saving and opening a project ask of the windows and subsystems around them: the file
// dialogs and the side files whose owners live elsewhere (animation, chart settings, macro
// model, asymptotic information, description, results rebuild, scripts). Each service is a hook
// the application installs; without one a file dialog is cancelled and a side-file service does
// nothing, so the core runs headless. Questions and messages go through the platform's dialogs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quelmar {

class SolverSectionHost;
struct SolverSectionData;

struct TProjectServices {
  // File dialogs with the filter "Electromagnetic Shape(*.kvx)|*.KVX"; nothing = cancelled.
  std::function<std::optional<std::string>(const std::string& initialName)> ChooseSaveName;
  std::function<std::optional<std::string>(const std::string& initialName)> ChooseOpenName;
  // Serving an automation host.
  std::function<bool()> EmbeddedMode;

  // Saving: the animation frames not yet stored, and the side files of other subsystems. Each
  // returns whether the file was written.
  std::function<bool()> AnimationPending;
  std::function<bool(const std::string& aviName)> SaveAnimation;
  std::function<bool(const std::string& gosName)> SaveGraphicSettings;
  std::function<bool(const std::string& mmdName)> SaveMacroModel;
  // Sets FileErrorText on failure.
  std::function<void(const std::string& mpName)> SaveAsymptoticInfo;
  std::function<bool(const std::string& desName)> SaveDescription;
  // Results exist (the current plots can be shown).
  std::function<bool()> ResultsExist;
  // A new project's rendered 3D view (the preference "Create a 3D view with rendering for new
  // projects"): added to the data browser, placed at the main window's top right.
  std::function<void()> AddNewProjectRenderedView;

  // Opening: unsaved circuits, SPICE models and materials are offered for saving; the windows,
  // data sources, traces, backgrounds, undo history, tuner panels and differential ports of
  // the previous project are removed; the layout around the new one is rebuilt (layer tabs,
  // undo snapshot, canvas, optimiser ports).
  std::function<void()> SaveModifiedDocuments;
  std::function<void()> ResetProjectWindows;
  std::function<void()> LayoutLoaded;
  // The commands that show results (charts, current plots, animation, feeding-line window) go
  // off until a run or a results rebuild gives them something to show.
  std::function<void()> DisableResultCommands;
  // Evaluates the variable sheet (without a hook: FmVariables.UpdateVariables), then every
  // expression-valued quantity; throw on errors.
  std::function<void()> UpdateVariables;
  std::function<void()> UpdateShapesOnVariables;
  // Whether a text names a project variable (the variable sheet answers; none without it).
  std::function<bool(const std::string&)> IncludesVariables;
  // Load commands of the solver-settings section; nothing = a headless host.
  std::function<SolverSectionHost*()> SectionHost;
  // Mesh, build the de-embedding standards and rebuild the results from the stored currents.
  std::function<void()> RunResultsFromFile;
  // Sets FileErrorText on failure.
  std::function<void(const std::string& mpName)> LoadAsymptoticInfo;
  std::function<void(const std::string& desName)> LoadDescription;
  // New and Open: the previous project's description goes, so it is never saved under the next.
  std::function<void()> ClearDescription;
  std::function<void(const std::string& gosName)> LoadGraphicSettings;
  // Scripts of the project marked to run automatically, and running one of them.
  std::function<std::vector<std::string>()> AutoRunScripts;
  std::function<void(const std::string& pathName)> RunScript;
  // The interpolation window's values in the solver section: collected before writing, shown
  // after reading.
  std::function<void(SolverSectionData&)> CollectInterpolationSettings;
  std::function<void(const SolverSectionData&)> ShowInterpolationSettings;
  // The computation command's hand-over to the adaptive sweep ("Run Zentrix simulation").
  std::function<void()> StartAdaptiveSweep;
  // A GDSII file named on the command line, imported into the new project without a dialog;
  // false when nothing was imported (the reason is shown and logged).
  std::function<bool(const std::string& gdsName)> ImportGDSFile;
};

extern TProjectServices ProjectServices;

// An error box with an OK button.
void ShowProjectError(const std::string& text);
bool IsEmbeddedMode();
bool ProjectResultsExist();

} // namespace quelmar

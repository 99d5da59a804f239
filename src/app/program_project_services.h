// The program's project services: one object over the subsystems, each part handed to the one
// that owns it (the editor's loaded layout and result commands (its base), the charts' settings, the design
// windows' materials, interpolation, variable sheet, tuner and macro model, the CAD background
// and GDSII import, the description, the solver's asymptotic information and results rebuild,
// the data browser's scripts). InstallCoreWiring installs it as the program's; the desktop
// program adds the file dialogs and the OpenGL views' parts on top.
#pragma once

#include "editor/editor_services.h"

namespace quelmar {

class TProgramProjectServices : public TEditorProjectServices {
public:
  bool SaveGraphicSettings(const std::string& gosName) override;
  void LoadGraphicSettings(const std::string& gosName) override;
  bool SaveMacroModel(const std::string& mmdName) override;
  bool KeepsAsymptoticInfo() override { return true; }
  void SaveAsymptoticInfo(const std::string& mpName) override;
  void LoadAsymptoticInfo(const std::string& mpName) override;
  bool SaveDescription(const std::string& desName) override;
  void LoadDescription(const std::string& desName) override;
  void ClearDescription() override;
  void RunResultsFromFile() override;

  bool EmbeddedMode() override;
  void SaveModifiedDocuments() override;
  void ResetProjectWindows() override;
  void LayoutLoaded() override;
  SolverSectionHost* SectionHost() override;
  std::vector<TAcousticMaterialLink> AcousticMaterialLinks() override;
  void CollectInterpolationSettings(SolverSectionData& data) override;
  void ShowInterpolationSettings(const SolverSectionData& data) override;
  void StartAdaptiveSweep() override;
  bool ImportGDSFile(const std::string& gdsName) override;
  void ShowApplicationTitle(const std::string& title) override;

  void UpdateVariables() override;
  void UpdateShapesOnVariables() override;
  bool IncludesVariables(const std::string& text) override;

  std::vector<std::string> AutoRunScripts() override;
  void RunScript(const std::string& pathName) override;
};

} // namespace quelmar

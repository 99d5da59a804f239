#include "project/solver_section_link.h"

#include "platform/pascal_text.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "solver/settings_section.h"
#include "solver_settings/solver_state.h"

#include <exception>

namespace quelmar {

void WriteProjectSolverSection(PascalTextWriter& w, const std::string& /*fileName*/) {
  DataForm.CollectSolverData(ProjectSolverData);
  WriteSolverSection(w, ProjectSolverData);
}

void ReadProjectSolverSection(PascalTextReader& r, const std::string& fileName, SolverSectionHost* host) {
  SolverSectionHost headless;
  try {
    ReadSolverSection(r, fileName, ProjectSolverData, host ? *host : headless);
  } catch (const std::exception& e) {
    // A layer value whose expression cannot be evaluated ends the section like any other fault.
    if (FileErrorText.empty()) FileErrorText = e.what();
  }
  SavedByVersion = ProjectSolverData.ProjectVersionText;
  DataForm.ShowSolverData(ProjectSolverData);
}

} // namespace quelmar

#include "project/solver_section_link.h"

#include "platform/pascal_text.h"
#include "project/project_state.h"
#include "solver/settings_section.h"

namespace quelmar {

void WriteProjectSolverSection(PascalTextWriter& w, const std::string& /*fileName*/) {
  WriteSolverSection(w, ProjectSolverData);
}

void ReadProjectSolverSection(PascalTextReader& r, const std::string& fileName, SolverSectionHost* host) {
  SolverSectionHost headless;
  ReadSolverSection(r, fileName, ProjectSolverData, host ? *host : headless);
  SavedByVersion = ProjectSolverData.ProjectVersionText;
}

} // namespace quelmar

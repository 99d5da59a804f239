#include "project/solver_section_link.h"

#include <sstream>

#include "platform/pascal_text.h"
#include "project/project_state.h"
#include "solver/settings_section.h"

namespace quelmar {

void WriteProjectSolverSection(PascalTextWriter& w, const std::string& fileName) {
  std::ostringstream section;
  WriteSolverSection(section, fileName, ProjectSolverData);
  w.Write(section.str());
}

void ReadProjectSolverSection(PascalTextReader& r, const std::string& fileName, SolverSectionHost* host) {
  // The section reader of the solver settings is not linked in yet: the lines stay unread and
  // the settings keep their values.
  (void)r;
  (void)fileName;
  (void)host;
  SavedByVersion = ProjectSolverData.ProjectVersionText;
}

} // namespace quelmar

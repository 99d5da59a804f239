#include "project/export_environment.h"

#include "project/deembed_standards.h"
#include "project/project_state.h"

namespace quelmar {

ExportEnvironment ProjectExportEnvironment() {
  ExportEnvironment env;
  env.AutoDeEmb = AutoDeEmb;
  env.CorrectNearResonance = ProjectSolverData.cbCorrect;
  return env;
}

} // namespace quelmar

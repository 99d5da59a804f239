#include "project/solver_section_link.h"

#include "platform/message_log.h"
#include "platform/pascal_text.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "solver/current_file.h"
#include "solver/settings_section.h"
#include "solver_settings/solver_state.h"

#include <exception>

namespace quelmar {

void WriteProjectSolverSection(PascalTextWriter& w, const std::string& /*fileName*/) {
  DataForm.CollectSolverData(ProjectSolverData);
  if (ProjectServices.CollectInterpolationSettings)
    ProjectServices.CollectInterpolationSettings(ProjectSolverData);
  WriteSolverSection(w, ProjectSolverData);
}

namespace {

// Without the windows that own side documents: their references are kept and a missing
// document is reported in the message log.
class LoggingSectionHost : public SolverSectionHost {
public:
  void LogEvent(const std::string& line) override { LogAdd(line); }
};

} // namespace

void ReadProjectSolverSection(PascalTextReader& r, const std::string& fileName, SolverSectionHost* host) {
  LoggingSectionHost headless;
  try {
    ReadSolverSection(r, fileName, ProjectSolverData, host ? *host : headless);
  } catch (const std::exception& e) {
    // A layer value whose expression cannot be evaluated ends the section like any other fault.
    if (FileErrorText.empty()) FileErrorText = e.what();
  }
  SavedByVersion = ProjectSolverData.ProjectVersionText;
  ResultsFileStamp = ProjectSolverData.ResultsStamp;
  DataForm.ShowSolverData(ProjectSolverData);
  if (ProjectServices.ShowInterpolationSettings) ProjectServices.ShowInterpolationSettings(ProjectSolverData);
}

} // namespace quelmar

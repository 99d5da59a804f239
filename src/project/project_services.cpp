#include "project/project_services.h"

#include "netdata/message_log.h"
#include "platform/dialogs.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TProjectServices ProjectServices;

void ShowProjectError(const std::string& text) {
  MessageDlg(text, mtError, {mbOK}, 0);
}

bool IsEmbeddedMode() {
  return ProjectServices.EmbeddedMode && ProjectServices.EmbeddedMode();
}
bool ProjectResultsExist() {
  return ProjectServices.ResultsExist ? ProjectServices.ResultsExist() : ResultsAvailable;
}

void ProjectLog(const std::string& line) {
  FmEvents.Memo1.Lines.Add(line);
}

} // namespace quelmar

#include "project/project_services.h"

#include "platform/dialogs.h"
#include "platform/message_log.h"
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
  return ProjectServices.ResultsExist ? ProjectServices.ResultsExist() : ProjectResults.ResultsAvailable;
}

} // namespace quelmar

#include "project/project_services.h"

#include "netdata/message_log.h"
#include "solver/state.h"

namespace quelmar {

TProjectServices ProjectServices;
TProjectRecord ProjectRecord;

TModalAnswer AskUser(const std::string& text, TMsgDlgType type, TDialogButtons buttons,
                     TModalAnswer unattended) {
  if (ProjectServices.Ask && !IsUnattended()) return ProjectServices.Ask(text, type, buttons, unattended);
  ProjectRecord.Questions.push_back(text);
  return unattended;
}

void ShowProjectMessage(const std::string& text, TMsgDlgType type) {
  ProjectRecord.Messages.push_back(text);
  if (ProjectServices.ShowMessage && !IsUnattended())
    ProjectServices.ShowMessage(text, type);
  else if (type == TMsgDlgType::mtError)
    FmEvents.Memo1.Lines.Add(text); // no one to see a box
}

void ProjectBeep() {
  ++ProjectRecord.Beeps;
  if (ProjectServices.Beep) ProjectServices.Beep();
}

bool IsUnattended() {
  return ProjectServices.Unattended && ProjectServices.Unattended();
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

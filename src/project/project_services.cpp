/*
 * Hands callers the program's service object and supplies the few service defaults that do more
 * than nothing. Requests go to the installed object, or to one shared headless instance while the
 * pointer is null.
 */
#include "project/project_services.h"

#include <utility>

#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/project_state.h"
#include "project/variable_models.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {
TProjectServices* installedServices = nullptr;
} // namespace

TProjectServices& ProgramProjectServices() {
  static TProjectServices headless;
  // The pointer is tested on each call, so a reference kept from before an install still names the
  // earlier object.
  return installedServices ? *installedServices : headless;
}

TProjectServices* InstallProgramProjectServices(TProjectServices* services) {
  return std::exchange(installedServices, services);
}

void TProjectSideFiles::LoadAsymptoticInfo(const std::string&) {
  FileErrorText = "asymptotic information cannot be loaded by this program";
}

bool TProjectWindows::ImportGDSFile(const std::string& gdsName) {
  LogAdd("Error: GDSII files cannot be imported by this program: " + gdsName);
  return false;
}

void TProjectVariables::UpdateVariables() {
  FmVariables.UpdateVariables();
}

void ShowProjectError(const std::string& text) {
  MessageDlg(text, mtError, {mbOK}, 0);
}

void SetProjectApplicationTitle(const std::string& title, TProjectWindows& windows) {
  // Stored first, so a window that reads ProjectView while handling the call finds the new title.
  ProjectView.ApplicationTitle = title;
  windows.ShowApplicationTitle(title);
}

bool ProjectResultsExist() {
  return ProjectResults.ResultsAvailable;
}

} // namespace quelmar

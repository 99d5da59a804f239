// quelmar-desktop: the program with its windows, started by the quelmar launcher (or directly).
// The command line is read before Qt sees it (Qt would take away options it knows); the core
// decides the road: with windows, or headless for "/R" and when there is no display, where no
// window may be created.
#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "app/ui/embedded_server.h"
#include "cadexchange/ui/cadexchange_windows.h"
#include "charts/ui/charts_windows.h"
#include "design/ui/design_windows.h"
#include "editor/ui/edit_form.h"
#include "fieldviews/ui/fieldviews_windows.h"
#include "glviews/ui/glviews_windows.h"
#include "netdata/ui/data_browser_window.h"
#include "project/command_line.h"
#include "project/ui/project_windows.h"
#include "scripthost/ui/script_window.h"

namespace {
// The window installation of every subsystem with windows, after the frame's own; one line per
// ui library (window_frame.h).
const std::vector<quelmar::WindowInstaller> kSubsystemWindows = {
    quelmar::InstallCadexchangeWindows, quelmar::InstallEditorWindows,     quelmar::InstallChartsWindows,
    quelmar::InstallNetdataWindows,     quelmar::InstallProjectWindows,    quelmar::InstallDesignWindows,
    quelmar::InstallScripthostWindows,  quelmar::InstallFieldviewsWindows, quelmar::InstallGlviewsWindows};
} // namespace

int main(int argc, char* argv[]) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string optionError;
  if (!quelmar::TakeThreadOption(arguments, optionError)) {
    std::fputs(optionError.c_str(), stderr);
    return 2;
  }
  const quelmar::StartupPlan plan =
      quelmar::PlanStartup(arguments, quelmar::DisplayAvailableFromEnvironment());
  // An automation host's server shows its windows only while the host lets the user edit.
  if (plan.EmbeddedMode) {
    if (!quelmar::EndWithParent()) return 2;
    return quelmar::RunEmbeddedServer(argc, argv, kSubsystemWindows);
  }
  if (plan.Road == quelmar::StartupRoad::Headless) {
    std::string errors;
    const int code = quelmar::RunHeadless(plan, errors);
    std::fputs(errors.c_str(), stderr);
    return code;
  }
  QApplication application(argc, argv);
  return quelmar::RunDesktop(application, plan, kSubsystemWindows);
}

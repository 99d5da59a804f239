// The desktop program's start-up and message loop: installs the Qt platform layers, installs
// and creates the long-lived windows of every subsystem in their order (window_frame.h), wires
// the core and the frame's commands, lays out the standing children, opens the files named on
// the command line once the loop runs and runs the event loop until the main window closes.
// Embedded (automation) runs keep the main window hidden and answer every question unattended.
#pragma once

#include <string>
#include <vector>

#include "app/program_layout_services.h"
#include "app/program_project_services.h"
#include "app/startup.h"
#include "frame/ui/window_frame.h"

class QApplication;

namespace quelmar {

// Installs the frame's own windows, then each subsystem's (`installers`), and makes them all
// for this plan (without running the loop); the frame owns them. The default arrangement
// follows once the main window has its final size.
void CreateDesktopWindows(WindowFrame& frame, const StartupPlan& plan,
                          const std::vector<WindowInstaller>& installers = {});

// The program's project services with windows: the project file dialogs and the OpenGL views'
// new-project view and animation on top of the core's.
class TDesktopProjectServices : public TProgramProjectServices {
public:
  std::optional<std::string> ChooseSaveName(const std::string& initialName) override;
  std::optional<std::string> ChooseOpenName(const std::string& initialName) override;
  bool AnimationPending() override;
  bool SaveAnimation(const std::string& aviName) override;
  void AddNewProjectRenderedView() override;
};

// The program's layout services with windows: help on the active window, and the results'
// freshness marked again after a burst of edits.
class TDesktopLayoutServices : public TProgramLayoutServices {
public:
  void ProjectChanged() override;
  void ShowHelpTopic(int topic) override;
};

// The core wiring, the frame's computation and open commands and the desktop's project and
// layout services.
void InstallDesktopWiring();

// The first activation, run once the event loop runs: the preferences file, then the command
// line (a project named alone opens in the windows); errors are shown, nothing leaves the loop.
// With arguments, `main` (when given) then arranges its windows as Window > Default does.
void PostCommandLine(const std::vector<std::string>& arguments, MainWindow* main = nullptr);

// The whole desktop road: windows (the frame's and those of `installers`), default
// arrangement, event loop. Returns the exit code.
int RunDesktop(QApplication& application, const StartupPlan& plan,
               const std::vector<WindowInstaller>& installers);

} // namespace quelmar

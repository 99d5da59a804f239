// The desktop program's start-up and message loop: installs the Qt platform layers, creates the
// long-lived windows in their order (those built so far), wires the core and the frame's
// commands, lays out the standing children, opens the files named on the command line once the
// loop runs and runs the event loop until the main window closes. Embedded (automation) runs keep the main
// window hidden and answer every question unattended.
#pragma once

#include <string>
#include <vector>

#include "app/startup.h"

class QApplication;
class QWidget;

namespace quelmar {

class MainWindow;

// The windows the desktop program made; each null until created.
struct DesktopWindows {
  MainWindow* Main = nullptr;
  class ProgressWindow* Progress = nullptr;
  class EventsWindow* Events = nullptr;
  QWidget* Preferences = nullptr;
};

// Creates the windows for this plan (without running the loop); the caller owns Main, which
// owns the others.
DesktopWindows CreateDesktopWindows(const StartupPlan& plan);

// The core wiring, the frame's computation and open commands and the project file dialog.
void InstallDesktopWiring();

// The first activation's command line, run once the event loop runs (a project named alone
// opens in the windows); errors are shown, nothing leaves the loop.
void PostCommandLine(const std::vector<std::string>& arguments);

// The whole desktop road: windows, default arrangement, event loop. Returns the exit code.
int RunDesktop(QApplication& application, const StartupPlan& plan);

} // namespace quelmar

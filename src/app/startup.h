// The decisions the program makes before any window exists: whether it serves an automation
// host (EmbeddedMode), whether it computes a project without windows ("/R"), whether the
// splash and the start-up information window are shown, and the application title. Pure
// functions of the command line, the environment and the config folder; nothing is shown here.
#pragma once

#include <csignal>

#include <string>
#include <vector>

#include "frame/main_window_model.h" // ApplicationTitle
#include "layout/state.h"            // EmbeddedMode: the desktop program sets it from the plan

namespace quelmar {

inline constexpr int SplashMilliseconds = 3000;
// Created by the start-up information window's "Do not show any more"; only its existence counts.
inline constexpr const char* StartupInfoMarkerFile = "DontShowAMsg.cfg";

// Exactly one argument, equal to "-EMBEDDING" in any mix of letter case. The arguments exclude
// the program name.
bool IsEmbeddingCommandLine(const std::vector<std::string>& arguments);
// A project file followed by "/R" (any letter case) somewhere after it: open, compute, save and
// exit, no windows.
bool IsBatchRunCommandLine(const std::vector<std::string>& arguments);

// How the process goes on: with windows, or without any (a "/R" run, or no display to open
// windows on).
enum class StartupRoad { Desktop, Headless };

struct StartupPlan {
  bool EmbeddedMode = false;
  bool BatchRun = false;
  StartupRoad Road = StartupRoad::Desktop;
  bool ShowSplash = false;
  bool ShowStartupInfo = false;
  bool ShowMainWindow = true;
  // Handed on unchanged to the editor's first activation, which opens files and runs "/R".
  std::vector<std::string> Arguments;
};

// The plan for these arguments; `displayAvailable` says whether windows can be opened at all.
// Looks the marker file up in the config folder.
StartupPlan PlanStartup(const std::vector<std::string>& arguments, bool displayAvailable);

// Whether the environment names a display (X11, Wayland) or a Qt platform plugin that needs none.
bool DisplayAvailableFromEnvironment();

// An automation server lives as long as the process that started it (a host, the session bus, a
// shell): kParentEndedSignal, which ends a server normally, is sent to this process when its
// parent ends, and stays so across an exec. A server the session bus started for the factory's
// name lives with the bus instead. False when the parent had ended already (the server should not
// start). The kernel sends it once to every thread started after the request, so it has a signal
// of its own: a second SIGTERM ends a server that no longer answers, a repeated parent's end must
// not.
inline constexpr int kParentEndedSignal = SIGUSR2;
bool EndWithParent();

// The headless road: a "/R" run computes the project through the core command line and returns
// its status; without "/R" there is nothing to do without windows, which is reported on `errors`
// with a non-zero exit code, and nothing is written.
int RunHeadless(const StartupPlan& plan, std::string& errors);

} // namespace quelmar

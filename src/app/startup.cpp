#include "app/startup.h"

#include "app/core_wiring.h"
#include "project/command_line.h"

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/config.h"

namespace quelmar {

namespace {
std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}
} // namespace

bool IsEmbeddingCommandLine(const std::vector<std::string>& arguments) {
  return arguments.size() == 1 && UpperAscii(arguments[0]) == "-EMBEDDING";
}

bool IsBatchRunCommandLine(const std::vector<std::string>& arguments) {
  for (std::size_t i = 1; i < arguments.size(); ++i)
    if (UpperAscii(arguments[i]) == "/R") return true;
  return false;
}

StartupPlan PlanStartup(const std::vector<std::string>& arguments, bool displayAvailable) {
  StartupPlan plan;
  plan.Arguments = arguments;
  plan.EmbeddedMode = IsEmbeddingCommandLine(arguments);
  plan.BatchRun = IsBatchRunCommandLine(arguments);
  plan.Road = (plan.BatchRun || !displayAvailable) ? StartupRoad::Headless : StartupRoad::Desktop;
  const bool user = !plan.EmbeddedMode && plan.Road == StartupRoad::Desktop;
  plan.ShowSplash = user;
  plan.ShowStartupInfo = user && !FindConfigFile(StartupInfoMarkerFile).has_value();
  plan.ShowMainWindow = user;
  return plan;
}

bool DisplayAvailableFromEnvironment() {
  return EnvironmentSet("DISPLAY") || EnvironmentSet("WAYLAND_DISPLAY") || EnvironmentSet("QT_QPA_PLATFORM");
}

bool EndWithParent() {
  // A server the session bus started has the bus's helper for a parent, which ends once the
  // server is up: the bus, not its helper, is what it lives with.
  if (EnvironmentSet("DBUS_STARTER_ADDRESS")) return true;
  const pid_t parent = ::getppid();
  if (::prctl(PR_SET_PDEATHSIG, kParentEndedSignal) != 0) return true;
  // A parent that ended before the request was made sent nothing: this process is someone
  // else's child by now.
  return ::getppid() == parent;
}

int RunHeadless(const StartupPlan& plan, std::string& errors) {
  if (!plan.BatchRun) {
    errors = "quelmar: no display to open windows on; to compute a project without one, give "
             "its file followed by /R.\n";
    return 2;
  }
  InstallCoreWiring();
  return RunCommandLine(plan.Arguments);
}

} // namespace quelmar

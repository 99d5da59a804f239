// The quelmar program. Loading Qt and the libraries behind it costs a third of a second of CPU
// at every start (several times that beside busy work), which a "/R" run never needs: this
// launcher is built without Qt, computes a headless run itself, and for windows replaces itself
// with quelmar-desktop from its own folder, passing the arguments on unchanged.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/config.h"
#include "project/command_line.h"

int main(int argc, char* argv[]) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  if (!quelmar::TakeThreadOption(arguments, error)) {
    std::fputs(error.c_str(), stderr);
    return 2;
  }
  const quelmar::StartupPlan plan =
      quelmar::PlanStartup(arguments, quelmar::DisplayAvailableFromEnvironment());
  // An automation host's server ("-EMBEDDING") needs Qt D-Bus: it runs in quelmar-desktop.
  if (plan.Road == quelmar::StartupRoad::Headless && !plan.EmbeddedMode) {
    const int code = quelmar::RunHeadless(plan, error);
    std::fputs(error.c_str(), stderr);
    return code;
  }
  // A server ends with whoever started it, also when that one cannot pass a SIGTERM on.
  if (plan.EmbeddedMode && !quelmar::EndWithParent()) return 2;
  // The desktop program beside this one, never one found through PATH or named by the arguments.
  // When the own folder is unknown, ExecutableFolder answers "./": that would start whatever
  // quelmar-desktop lies in the current folder, so the launcher refuses instead.
  const std::string folder = quelmar::ExecutableFolder();
  if (folder.empty() || folder.front() != '/') {
    std::fputs("quelmar: cannot find the program's own folder to start quelmar-desktop\n", stderr);
    return 2;
  }
  std::string desktop = folder + "quelmar-desktop";
  std::vector<char*> args{desktop.data()};
  for (int i = 1; i < argc; ++i)
    args.push_back(argv[i]);
  args.push_back(nullptr);
  execv(desktop.c_str(), args.data());
  std::fprintf(stderr, "quelmar: cannot start %s: %s\n", desktop.c_str(), std::strerror(errno));
  return 2;
}

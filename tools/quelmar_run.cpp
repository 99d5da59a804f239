// quelmar-run: the program's command line without a display. `quelmar-run project.kvx /R`
// opens the project, meshes it, builds the de-embedding standards, runs the sweep, writes the
// results and saves; every question takes its unattended answer, the message log goes to
// stderr, and the exit status is non-zero when anything asked for failed. "--threads=N" caps the
// threads the run computes on.
#include <cstdio>
#include <string>
#include <vector>

#include "app/core_wiring.h"
#include "project/command_line.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  if (!quelmar::TakeThreadOption(args, error)) {
    std::fputs(error.c_str(), stderr);
    return 2;
  }
  quelmar::InstallCoreWiring();
  return quelmar::RunCommandLine(args);
}

// quelmar-script: runs one user script without windows, with the same core wiring as the
// headless program. No question ever waits for an answer: each takes its unattended answer and
// is logged on stderr.
#include <iostream>
#include <string>
#include <vector>

#include "app/core_wiring.h"
#include "platform/dialogs.h"
#include "scripthost/script_runner.h"

int main(int argc, char* argv[]) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  quelmar::InstallCoreWiring();
  quelmar::SetUnattended(true);
  return quelmar::RunScriptCommand(args, std::cout, std::cerr);
}

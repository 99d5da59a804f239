// libFuzzer harness for the project file reader: the input is a whole ".kvx" file, read as the
// Open command reads it (tag, geometry part, solver-settings section) into a fresh headless
// program state, unattended, with the config folder (recent files) in a private temporary
// folder, the project file in a folder of its own there (the reader looks through the project's
// folder for an interrupted save: /tmp itself may hold thousands of names). The core wiring is
// installed as the headless program installs it, so that an opened layout is drawn (pixel bounds
// of every shape) as it is there. Built and run by scripts/fuzz; seeds in
// fuzz/seeds/project_reader_fuzz/.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/core_wiring.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/project_commands.h"
#include "project/project_named_results.h"
#include "project/recent_files.h"
#include "solver_settings/solver_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  static std::string projectFolder = "/tmp/";
  static const bool once = [] {
    char folder[] = "/tmp/quelmar_fuzz_config_XXXXXX";
    if (::mkdtemp(folder) != nullptr) {
      ::setenv("QUELMAR_CONFIG_DIR", folder, 1);
      // The folder (and the history file the reads write into it) goes with the process.
      static const std::string made = folder;
      std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(made, ec);
      });
      std::error_code ec;
      if (std::filesystem::create_directory(made + "/project", ec)) projectFolder = made + "/project/";
    }
    SetUnattended(true);
    InstallCoreWiring();
    return true;
  }();
  (void)once;
  const std::string name = projectFolder + "quelmar_fuzz_" + std::to_string(::getpid()) + ".kvx";
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  FmEvents.Memo1.Lines.Clear();
  InitSolverDefaults();
  ListaOggetti.clear();
  ListaPorte.clear();
  UsedFilesList.clear();
  OpenFile(name);
  // What a Save As over the file reads of it, without opening it.
  NamedResultsOfProjectFile(name);
  std::remove(name.c_str());
  return 0;
}

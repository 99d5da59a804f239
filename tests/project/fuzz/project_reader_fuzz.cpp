// libFuzzer harness for the project file reader: the input is a whole ".kvx" file, read as the
// Open command reads it (tag, geometry part, solver-settings section) into a fresh headless
// program state. Not part of the CTest build (clang's libFuzzer); build and run briefly under
// ASan/UBSan from the repository root:
//   S=src; clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I$S \
//     -I/usr/include/x86_64-linux-gnu/openblas-pthread tests/project/fuzz/project_reader_fuzz.cpp \
//     $S/project/*.cpp $S/solver/*.cpp $S/layout/*.cpp $S/netdata/*.cpp $S/numerics/*.cpp \
//     $S/platform/*.cpp -llapacke -lopenblas -o project_reader_fuzz
//   QUELMAR_CONFIG_DIR=/tmp/quelmar_fuzz_config ./project_reader_fuzz -max_total_time=60 -max_len=8192
//   corpus_dir
// (seed the corpus with tests/data/project/*.kvx).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "project/project_commands.h"
#include "project/recent_files.h"
#include "solver/state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  static const bool once = [] {
    SetUnattended(true);
    SetDialogLogSink(nullptr);
    return true;
  }();
  (void)once;
  const std::string name = "/tmp/quelmar_fuzz_" + std::to_string(::getpid()) + ".kvx";
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  InitSolverDefaults();
  ListaOggetti.clear();
  ListaPorte.clear();
  UsedFilesList.clear();
  OpenFile(name);
  std::remove(name.c_str());
  return 0;
}

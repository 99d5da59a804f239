// libFuzzer harness for the acoustic material file: the bytes are a ".amt" file that is loaded,
// linked, evaluated at one frequency and saved again. Errors reported as exceptions derived from
// std::exception are fine; anything else fails.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>

#include "design/acoustic_material.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "solver/solver_unit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  static HeadlessDialogs dialogs;
  static const bool installed = [] {
    SetDialogService(&dialogs);
    SetUnattended(true);
    InitSolverUnit();
    return true;
  }();
  (void)installed;
  // The file goes at the end of the input: its save need not reach the disk. The fsyncs of each
  // save took most of an input's time on a busy disk.
  const TDeferredSyncScope noSync;
  const std::string name = "/tmp/quelmar_fuzz_amt_" + std::to_string(::getpid());
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  {
    TFmAcousticMat material;
    try {
      material.LoadFromFile(name);
      material.BCreateClick(false);
      material.UpdateVariable(1.5);
      material.SaveToFile(name);
    } catch (const std::exception&) {
    }
  }
  std::remove(name.c_str());
  dialogs.Clear();
  return 0;
}

// libFuzzer harness for the macro-model reader: the first byte picks the project's port count
// (1 to 4), the rest is the ".mmd" file. A file the reader accepts is evaluated at the middle of
// its range and at one frequency, as the charts and the optimizer would. Refusals are
// Macro_read_exception; anything else fails.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "design/macro_model.h"
#include "design/macro_model_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  if (size == 0) return 0;
  const std::string name = "/tmp/quelmar_fuzz_mmd_" + std::to_string(::getpid());
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return 0;
  std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  try {
    TMacroModelData model = ReadMacroModelFile(name, 1 + data[0] % 4);
    TFmMacroModel w;
    w.cbLinear = data[0] & 0x10;
    w.model = std::move(model);
    w.macromodelAvailable = true;
    if (w.EvaluateMacroModel(0.5 * (w.model.lowbound + w.model.upbound))) {
      bool success = false;
      w.GetMacroModeledY(w.model.Fo * 1.1, success);
    }
  } catch (const Macro_read_exception&) {
  }
  std::remove(name.c_str());
  return 0;
}

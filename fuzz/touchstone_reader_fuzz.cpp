// libFuzzer harness for the Touchstone reader: the first byte picks the extension (port count
// and kind), the rest is the file. Built and run briefly under ASan/UBSan by scripts/fuzz.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "netdata/network_store.h"
#include "netdata/touchstone_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const extensions[] = {".s1p", ".s2p", ".y3p", ".z2p", ".s4p"};
  const std::string name =
      "/tmp/quelmar_fuzz_" + std::to_string(::getpid()) + extensions[size ? data[0] % 5 : 0];
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return 0;
  if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
  std::fclose(f);
  std::string error;
  quelmar::LoadNetMatrixFromFile(name, error);
  quelmar::CreateResultLists();
  std::remove(name.c_str());
  return 0;
}

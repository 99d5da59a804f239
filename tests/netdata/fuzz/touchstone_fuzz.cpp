// libFuzzer harness for the Touchstone reader: the first byte picks the extension (port count
// and kind), the rest is the file. Not part of the CTest build (clang's libFuzzer); build and
// run briefly under ASan/UBSan from the repository root:
//   S=src; clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I$S \
//     -I/usr/include/x86_64-linux-gnu/openblas-pthread tests/netdata/fuzz/touchstone_fuzz.cpp \
//     $S/netdata/{touchstone_reader,touchstone_text,network_store,net_conversions,net_reports,message_log}.cpp \
//     $S/numerics/{complex,complex_matrix_solve,complex_matrix_ops,complex_matrix_storage,geometry,scalar_helpers}.cpp \
//     $S/platform/{files,number_text,events}.cpp $S/layout/*.cpp $S/solver/state.cpp -o touchstone_fuzz
//   ./touchstone_fuzz -max_total_time=60 -max_len=2048 corpus_dir
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "netdata/network_store.h"
#include "netdata/touchstone_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const extensions[] = {".s1p", ".s2p", ".y3p", ".z2p", ".s4p"};
  const std::string name = "/tmp/quelmar_fuzz_" + std::to_string(::getpid()) + extensions[size ? data[0] % 5 : 0];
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

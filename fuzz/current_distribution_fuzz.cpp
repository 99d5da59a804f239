// The current-distribution reader (".dat" of a run's results) on arbitrary bytes: the first two
// bytes give the number of unknowns and the stamp the run expects, the rest is the file. Blocks
// are read one after another as a results-from-file run reads them, until one fails. Nothing is
// written beyond a block, and the read position moves by one block per block read. Any crash, sanitizer
// report or hang is a failure.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "solver/current_file.h"
#include "solver_settings/solver_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  if (size < 2) return 0;
  const int n = data[0] % 9;
  const int ports = data[0] / 9 % 4;
  CurrentFileCursor = TCurrentFileCursor{};
  CurrentFileCursor.ExpectedStamp = data[1];
  const std::string name = "/tmp/quelmar_fuzz_" + std::to_string(::getpid()) + ".dat";
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(data) + 2, static_cast<std::streamsize>(size - 2));
  ReadResultsStamp(name);

  CurrentFileHeaderPending = true;
  const Complesso untouched{1234.5, -6789.25};
  std::vector<Complesso> v(static_cast<std::size_t>(n) + 1);
  for (int block = 0; block < 64; ++block) {
    for (Complesso& c : v)
      c = untouched;
    const int before = block == 0 ? 2 : CurrentFileReadPos;
    std::string error;
    LoadCurrentDistribution(name, v.data(), error, n, ports);
    // Nothing beyond the block is ever written.
    if (!(v[static_cast<std::size_t>(n)] == untouched)) std::abort();
    if (!error.empty()) break;
    if (CurrentFileReadPos != before + n || CurrentFileHeaderPending) std::abort();
    if (n == 0) break;
  }
  std::remove(name.c_str());
  return 0;
}

// The asymptotic-information reader (".~mp") on arbitrary bytes: the first three bytes give the
// mesh it is read for (the order of the main matrices, the sizes of the four standards, which
// sides have ports, whether M3 is kept, packed or full storage), the rest is the file. A load ends
// with the matrices or with none, never a crash; a complete load holds the file's numbers.
// Any crash, sanitizer report or hang is a failure.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "layout/cells.h"
#include "layout/state.h"
#include "solver/asymptotic_file.h"
#include "solver_settings/solver_state.h"

namespace {

double At(const std::string& bytes, std::size_t record, int half) {
  double value = 0;
  std::memcpy(&value, bytes.data() + record * 16 + static_cast<std::size_t>(half) * 8, sizeof value);
  return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  if (size < 3) return 0;
  const int N = data[0] % 6;
  const int sides[4] = {data[1] & 3, (data[1] >> 2) & 3, (data[1] >> 4) & 3, (data[1] >> 6) & 3};
  for (int s = 0; s < 4; ++s)
    SideHasPorts[static_cast<std::size_t>(s)] = (data[2] >> s) & 1;
  ActiveBrickPresent = (data[2] >> 4) & 1;
  TTailCache cache;
  cache.PackAsymptoticMatrices = (data[2] >> 5) & 1;
  const std::string input(reinterpret_cast<const char*>(data) + 3, size - 3);
  const std::string name = "/tmp/quelmar_fuzz_" + std::to_string(::getpid()) + ".~mp";
  std::ofstream(name, std::ios::binary) << input;

  std::string error;
  LoadAsymptoticInfo(name, cache, N, sides[0], sides[1], sides[2], sides[3], error);
  if (error.empty() != cache.AsymptoticAvailable) std::abort();
  if (cache.AsymptoticAvailable) {
    // Every matrix kept holds the file's numbers (a zero's sign aside), whatever its storage.
    std::size_t record = 3;
    std::vector<Complesso> row;
    const auto check = [&](int index, int order, bool kept) {
      const AsymptoticMatrix& m = cache.AsymMatrices[static_cast<std::size_t>(index)];
      if (kept && m.Order() != order) std::abort();
      row.resize(static_cast<std::size_t>(order));
      for (int i = 0; i < order; ++i) {
        if (kept) m.CopyRow(i, row.data());
        for (int j = 0; j < order; ++j, ++record) {
          if (!kept) continue;
          const double file[2] = {At(input, record, 0), At(input, record, 1)};
          const double held[2] = {row[static_cast<std::size_t>(j)].Re, row[static_cast<std::size_t>(j)].Im};
          for (int k = 0; k < 2; ++k)
            if (!(file[k] == held[k] || (std::isnan(file[k]) && std::isnan(held[k])))) std::abort();
        }
      }
    };
    check(AsymMainM1, N, true);
    check(AsymMainM2, N, true);
    for (int s = 0; s < 4; ++s) {
      check(AsymLeftM1 + s, sides[s], SideHasPorts[static_cast<std::size_t>(s)]);
      check(AsymLeftM2 + s, sides[s], SideHasPorts[static_cast<std::size_t>(s)]);
    }
    if (ActiveBrickPresent) check(AsymMainM3, N, true);
  }
  std::remove(name.c_str());
  return 0;
}

// The read-back of the de-embedding standards (the Touchstone files a run wrote, read one
// frequency per call as the sweep advances) on arbitrary bytes: the first byte gives the port
// count, the rest is the file. The frequencies are read twice, from the file kept in memory and
// from the file itself each time: both give the same matrices, line counts and error texts, and
// neither crashes. Any crash, sanitizer report, hang or difference is a failure.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "netdata/touchstone.h"
#include "numerics/complex_matrix.h"
#include "solver_settings/solver_state.h"

namespace {

// Per frequency read: the matrix (when the read delivered one), the error text, the line count.
struct Pass {
  std::vector<std::vector<double>> numbers;
  std::vector<std::string> errors;
  std::vector<int> lines;
};

// A read that delivers its matrix: no error, or only the warning of another frequency.
bool Delivered(const std::string& error) {
  return error.empty() || error.find("may have not been") != std::string::npos;
}

Pass ReadAll(const std::string& base, int n, bool kept) {
  using namespace quelmar;
  UseNetworkDataReadCache = kept;
  OwnedComplexMatrix m(n, n);
  Pass pass;
  int lineCounter = 0;
  for (int k = 0; k < 8; ++k) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        m.Get()[i][j] = Complesso{0, 0};
    FileErrorText.clear();
    ReadNetworkDataFile(base, k > 0, 'y', m.Get(), n, 1.0 + k, true, lineCounter);
    pass.errors.push_back(FileErrorText);
    pass.lines.push_back(lineCounter);
    std::vector<double>& numbers = pass.numbers.emplace_back();
    if (!Delivered(FileErrorText)) break; // what M holds then is no result
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        numbers.push_back(m.Get()[i][j].Re);
        numbers.push_back(m.Get()[i][j].Im);
      }
  }
  return pass;
}

bool Same(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].size() != b[k].size()) return false;
    for (std::size_t i = 0; i < a[k].size(); ++i)
      if (!(a[k][i] == b[k][i] || (std::isnan(a[k][i]) && std::isnan(b[k][i])))) return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  if (size < 1) return 0;
  const int n = 1 + data[0] % 4;
  const std::string base = "/tmp/quelmar_fuzz_" + std::to_string(::getpid()) + "_std";
  const std::string name = TouchstoneFileName(base, 'y', n, true);
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
  const Pass kept = ReadAll(base, n, true);
  const Pass direct = ReadAll(base, n, false);
  if (kept.errors != direct.errors || kept.lines != direct.lines || !Same(kept.numbers, direct.numbers))
    std::abort();
  std::remove(name.c_str());
  return 0;
}

// The netlist parser on arbitrary text: parse, prepare the topology and solve at one frequency
// (a one-port data source "A.Y1P" in the store for subcircuit lines). Any outcome but a crash,
// a sanitizer report or a hang is fine.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "netdata/circuit_solver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quelmar;
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n')
      lines.emplace_back();
    else
      lines.back() += c;
  }
  static const TCircuitSources sources = [] {
    TCircuitSources all(1);
    TDataSource& a = all[0];
    for (int k = 0; k < 2; ++k) {
      OwnedComplexMatrix y(1, 1);
      y[0][0] = {0.02, 0.001 * k};
      a.Matrices.push_back(std::move(y));
    }
    a.Frequencies = {0.5, 2.0};
    a.PortCount = 1;
    a.FileName = "A.Y1P";
    return all;
  }();
  std::string error;
  TDeviceList list = ParseNetlist(lines, error);
  if (!error.empty()) return 0;
  PrepareCircuitTopology(list, error);
  if (!error.empty()) return 0;
  int n = 0;
  for (double f : {0.0, 1.0}) {
    OwnedComplexMatrix S = SolveCircuitAtFrequency(list, f, n, error, sources);
    (void)S;
  }
  return 0;
}

// Netlists solved in the circuit tests: parse, prepare and solve in one call, and a small store
// of external sources the tests fill themselves.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "netdata/circuit_solver.h"

namespace quelmar {

struct TestSources {
  TCircuitSources Sources;
  const TCircuitSources& View() const { return Sources; }
  // A one-port admittance y(f) sampled at the given frequencies [GHz].
  template <class F> void AddOnePort(const std::string& name, const std::vector<double>& fs, F y) {
    MatrixList list;
    for (double f : fs) {
      OwnedComplexMatrix m(1, 1);
      const std::complex<double> v = y(f);
      m[0][0] = {v.real(), v.imag()};
      list.push_back(std::move(m));
    }
    Sources.push_back({std::move(list), fs, 1, name});
  }
};

struct Solved {
  std::string Error;
  OwnedComplexMatrix S;
  int Ports = 0;
  std::complex<double> operator()(int i, int k) const { return {S[i][k].Re, S[i][k].Im}; }
};

inline Solved SolveNetlist(const std::vector<std::string>& lines, double f, const TCircuitSources& src,
                           CircuitSolvePath path = CircuitSolvePath::Fast) {
  Solved r;
  TDeviceList list = ParseNetlist(lines, r.Error);
  if (!r.Error.empty()) return r;
  PrepareCircuitTopology(list, r.Error);
  if (!r.Error.empty()) return r;
  r.S = SolveCircuitAtFrequency(list, f, r.Ports, r.Error, src, path);
  return r;
}

inline Solved SolveNetlist(const std::vector<std::string>& lines, double f,
                           CircuitSolvePath path = CircuitSolvePath::Fast) {
  static const TestSources none;
  return SolveNetlist(lines, f, none.View(), path);
}

} // namespace quelmar

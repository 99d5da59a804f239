// The network-data store as a sweep sees it, kept in memory: the raw Y of `ports` ports and each
// side's de-embedding matrices per frequency, in ascending order, each copied as it arrives (the
// run reuses its own matrices). A frequency within 1e-5 (relative) of a stored one is that point,
// as in the real store. No current vectors; exporting does nothing. Tests derive from it to record
// or fail what they watch.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "numerics/complex_matrix.h"
#include "solver/simulation_driver.h"

namespace quelmar {

class CopyingRunStore : public TRunStore {
public:
  bool FrequencyIndexExists(double f, int& index) override {
    for (index = 0; index < static_cast<int>(freqs.size()); ++index) {
      const double g = freqs[static_cast<std::size_t>(index)];
      if (std::abs(f - g) <= 1e-5 * std::max(std::abs(f), std::abs(g))) return true;
      if (g > f) return false;
    }
    return false;
  }
  void InsertResultMatrix(double f, int index, PComplexMatrix Y, int n) override {
    freqs.insert(freqs.begin() + index, f);
    raw.insert(raw.begin() + index, OwnedComplexMatrix::CopyOf(Y, n, n));
  }
  void InsertDeembedMatrix(double, int index, PComplexMatrix Yd, int n, int side) override {
    auto& list = standards[static_cast<std::size_t>(side)];
    list.insert(list.begin() + std::min<std::size_t>(static_cast<std::size_t>(index), list.size()),
                OwnedComplexMatrix::CopyOf(Yd, n, n));
  }
  int FrequencyCount() const override { return static_cast<int>(freqs.size()); }
  double Frequency(int i) const override { return freqs[static_cast<std::size_t>(i)]; }
  const OwnedComplexMatrix* RawMatrix(int i) const override { return &raw[static_cast<std::size_t>(i)]; }
  int DeembedMatrixCount(int side) const override {
    return static_cast<int>(standards[static_cast<std::size_t>(side)].size());
  }
  const OwnedComplexMatrix* DeembedMatrix(int side, int i) const override {
    return &standards[static_cast<std::size_t>(side)][static_cast<std::size_t>(i)];
  }
  int CurrentVectorCount(int) const override { return 0; }
  PComplexArray CurrentVector(int, int) const override { return nullptr; }
  bool DeembedAvailable() const override { return !withheld && !standards[0].empty(); }
  void WithholdDeembedding(bool w, const std::string& /*reason*/) override { withheld = w; }
  void ClearCalibratedMatrices() override {}
  void ExportDeembedded(const std::string&, const TRunExportStructure&) override {}
  void KeepSolvedRun(TSolvedRun run) override { solved = std::move(run); }

  int ports = 2;
  std::vector<double> freqs;
  std::vector<OwnedComplexMatrix> raw;
  std::array<std::vector<OwnedComplexMatrix>, 4> standards; // left, right, top, bottom
  TSolvedRun solved;                                        // what the last run handed over
  bool withheld = false; // the last run's verdict: its de-embedding failed the checks
};

} // namespace quelmar

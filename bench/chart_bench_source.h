// The data source of the chart benchmarks: external data set 1, a lossy 4-port whose
// admittances vary smoothly with frequency (a coupled-line section), swept over 0.1..10 GHz.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "netdata/network_store.h"

namespace quelmar {

inline void FillChartBenchSource(int points) {
  CreateResultLists();
  MatrixList list;
  std::vector<double> freqs;
  for (int k = 0; k < points; ++k) {
    const double f = 0.1 + 9.9 * k / std::max(points - 1, 1); // [GHz]
    OwnedComplexMatrix y(4, 4);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        const double phase = 0.7 * f * (1 + std::abs(i - j));
        const double mag = (i == j ? 0.03 : 0.01 / (1 + std::abs(i - j)));
        y[i][j] = {mag * std::cos(phase) + (i == j ? 0.005 : 0), mag * std::sin(phase)};
      }
    list.push_back(std::move(y));
    freqs.push_back(f);
  }
  AppendDataSet(std::move(list), std::move(freqs), 4, "COUPLER.Y4P");
}

} // namespace quelmar

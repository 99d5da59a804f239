// Matrices for the workers of a sweep that will put large frequencies side by side, allocated
// ahead on a thread of idle priority while the first passes compute on every core. A fresh page
// costs far more than its clearing (on some virtual machines the host backs it only then), and
// the pages of every worker's Z at once held the first round up; taken ahead, they fill the cores
// the first passes leave idle (their solves and standards) instead, and what is still missing
// when the workers start is allocated then on every core, before any of them computes.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "numerics/complex_matrix.h"

namespace quelmar {

// One worker's matrices: its Z, and a standard's for each side that has one.
struct TWorkerMatrices {
  OwnedComplexMatrix main;
  std::array<OwnedComplexMatrix, 4> sides;
};

class TWorkerStorageAhead {
public:
  TWorkerStorageAhead() = default;
  TWorkerStorageAhead(const TWorkerStorageAhead&) = delete;
  TWorkerStorageAhead& operator=(const TWorkerStorageAhead&) = delete;
  ~TWorkerStorageAhead() { Stop(); }

  // Starts allocating `count` sets of matrices, cleared: Z of order n and side s's of order
  // sideOrders[s] (0: none). A set that cannot be allocated ends the preparing; the workers then
  // allocate their own.
  void Start(int count, int n, const std::array<int, 4>& sideOrders);
  // The workers are starting: the preparing ends and the sets still missing of `sets` are
  // allocated here on the run's threads (a worker that allocated its own beside the others
  // computing held the whole first round up). Nothing when no preparing was started, or when it
  // ran out of memory.
  void Complete(int sets);
  // A ready set; none when every set was taken or none could be allocated (the worker then
  // allocates its own).
  std::optional<TWorkerMatrices> Take();
  // Ends the preparing (a set not yet cleared is dropped) and frees the sets not taken.
  void Stop();

private:
  std::mutex m_;
  std::vector<TWorkerMatrices> ready_;
  bool failed_ = false; // a set could not be allocated
  int n_ = 0;
  std::array<int, 4> sideOrders_{};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

} // namespace quelmar

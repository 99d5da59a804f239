// Matrices for the workers of a sweep that will put large frequencies side by side, allocated
// ahead on a thread of idle priority while the first passes compute on every core. A fresh page
// costs far more than its clearing (on some virtual machines the host backs it only then), and
// the pages of every worker's Z at once held the first round up; taken ahead, they fill the cores
// the first passes leave idle (their solves and standards) instead.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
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

// How long the worker that waits for the set under way waits before it allocates its own.
inline constexpr std::chrono::milliseconds kSetPatience{250};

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
  // No set is started any more (the workers are starting: sets made beside them would only add
  // to the memory).
  void StopStarting() { stop_ = true; }
  // A ready set, or for one caller the one under way once it is ready; none otherwise.
  std::optional<TWorkerMatrices> Take();
  // Ends the preparing (the set being allocated is finished first) and frees the sets not taken.
  void Stop();

private:
  std::mutex m_;
  std::condition_variable changed_;
  std::vector<TWorkerMatrices> ready_;
  bool making_ = false;  // the thread may still add a set
  bool awaited_ = false; // a worker waits (or waited) for the set under way
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

} // namespace quelmar

#include "numerics/panel_products.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <mutex>

#include "numerics/blas_threads.h"
#include "numerics/task_pool.h"

namespace quelmar {

namespace {

// The threads the panels run on, kept between calls: a factorisation makes hundreds of calls, and
// starting threads for each cost more than the products of the smaller ones. One caller at a time
// uses them; another runs its panels itself (the bits are the same). A child process forked while
// they existed has none of them, and starts its own.
struct ProductThreads {
  std::mutex use;
  std::unique_ptr<TTaskPool> pool;
  pid_t owner = 0;
};

ProductThreads& Shared() {
  static ProductThreads* threads = new ProductThreads; // lives as long as the process
  return *threads;
}

// Runs task(i) for i in [0, count) on `threads` threads of the shared ones, or here. The pool keeps
// its size from call to call while the limit stays, whatever the count of tasks.
void RunTasks(int count, int threads, const std::function<void(std::size_t)>& task) {
  const auto here = [&] {
    for (int i = 0; i < count; ++i)
      task(static_cast<std::size_t>(i));
  };
  if (threads <= 1 || count <= 1) return here();
  ProductThreads& shared = Shared();
  std::unique_lock lock(shared.use, std::try_to_lock);
  if (!lock.owns_lock()) return here();
  if (shared.owner != getpid()) {
    (void)shared.pool.release(); // a forked child's copy: its threads are not in this process
    shared.owner = getpid();
  }
  if (!shared.pool || shared.pool->Threads() != threads) shared.pool = std::make_unique<TTaskPool>(threads);
  shared.pool->Run(static_cast<std::size_t>(count), [&](std::size_t i, int) { task(i); });
}

// body(first, width) for each panel of [0, count) on `threads` threads, OpenBLAS on one.
void RunPanels(int count, int threads, const std::function<void(int, int)>& body) {
  if (count <= 0) return;
  SetBlasThreadsNow(1);
  const int panels = (count + kProductPanel - 1) / kProductPanel;
  RunTasks(panels, threads, [&](std::size_t i) {
    const int start = static_cast<int>(i) * kProductPanel;
    body(start, std::min(kProductPanel, count - start));
  });
}

} // namespace

void EndProductThreads() {
  ProductThreads& shared = Shared();
  const std::lock_guard lock(shared.use);
  if (shared.owner != getpid()) (void)shared.pool.release();
  shared.pool.reset();
}

void ForEachProductPanel(int count, double flops, const std::function<void(int, int)>& body) {
  RunPanels(count, BlasCallThreads(flops), body);
}

void ForEachBulkPanel(int count, std::size_t bytes, const std::function<void(int, int)>& body) {
  RunPanels(count, BulkPassThreads(bytes), body);
}

void ForEachLowerTile(int count, double flops, const std::function<void(int, int, int, int)>& body) {
  if (count <= 0) return;
  SetBlasThreadsNow(1);
  const int t = (count + kProductPanel - 1) / kProductPanel, tiles = t * (t + 1) / 2;
  RunTasks(tiles, BlasCallThreads(flops), [&](std::size_t index) {
    // Tile (i, j), j <= i, numbered row by row.
    int i = 0, k = static_cast<int>(index);
    while (k > i)
      k -= ++i;
    const int i0 = i * kProductPanel, j0 = k * kProductPanel;
    body(i0, std::min(kProductPanel, count - i0), j0, std::min(kProductPanel, count - j0));
  });
}

} // namespace quelmar

#include "solver/worker_storage.h"

#include <pthread.h>
#include <sched.h>

#include <utility>

namespace quelmar {

void TWorkerStorageAhead::Start(int count, int n, const std::array<int, 4>& sideOrders) {
  Stop();
  stop_ = false;
  {
    const std::lock_guard lock(m_);
    making_ = count > 0;
    awaited_ = false;
  }
  thread_ = std::thread([this, count, n, sideOrders] {
    // Only the time the run's own threads leave: a refusal leaves the thread at normal priority,
    // which costs the run nothing it would not pay later. The threads clearing the matrices
    // inherit it.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    try {
      for (int i = 0; i < count && !stop_; ++i) {
        TWorkerMatrices set;
        set.main.Allocate(n, n);
        for (std::size_t s = 0; s < 4; ++s)
          if (sideOrders[s] > 0) set.sides[s].Allocate(sideOrders[s], sideOrders[s]);
        const std::lock_guard lock(m_);
        ready_.push_back(std::move(set));
        changed_.notify_all();
      }
    } catch (...) {
      // No memory, or no thread to clear it with: the workers allocate what is missing
      // themselves, as they do without storage ahead.
    }
    const std::lock_guard lock(m_);
    making_ = false;
    changed_.notify_all();
  });
}

std::optional<TWorkerMatrices> TWorkerStorageAhead::Take() {
  std::unique_lock lock(m_);
  // A set under way is waited for by one worker, a while: its pages are partly taken, and the
  // core of the worker that waits is the one it needs, unless other programs keep every core (the
  // thread's priority is idle). The other workers allocate their own at once.
  if (ready_.empty() && making_ && !awaited_) {
    awaited_ = true;
    changed_.wait_for(lock, kSetPatience, [this] { return !ready_.empty() || !making_; });
  }
  if (ready_.empty()) return std::nullopt;
  TWorkerMatrices set = std::move(ready_.back());
  ready_.pop_back();
  return set;
}

void TWorkerStorageAhead::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  const std::lock_guard lock(m_);
  ready_.clear();
}

} // namespace quelmar

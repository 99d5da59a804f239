#include "solver/worker_storage.h"

#include <pthread.h>
#include <sched.h>

#include <new>
#include <utility>

namespace quelmar {

void TWorkerStorageAhead::Start(int count, int n, const std::array<int, 4>& sideOrders) {
  Stop();
  stop_ = false;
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
      }
    } catch (const std::bad_alloc&) {
      // The workers allocate what is missing themselves, as they do without storage ahead.
    }
  });
}

std::optional<TWorkerMatrices> TWorkerStorageAhead::Take() {
  const std::lock_guard lock(m_);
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

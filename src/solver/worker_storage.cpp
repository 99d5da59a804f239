#include "solver/worker_storage.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <utility>

namespace quelmar {

namespace {

TWorkerMatrices NewSet(int n, const std::array<int, 4>& sideOrders, bool cleared) {
  TWorkerMatrices set;
  set.main.Allocate(n, n, cleared);
  for (std::size_t s = 0; s < 4; ++s)
    if (sideOrders[s] > 0) set.sides[s].Allocate(sideOrders[s], sideOrders[s], cleared);
  return set;
}

// Clears m in pieces on this thread, with a look at `stop` before each: false when it came.
bool ClearUnlessStopped(const OwnedComplexMatrix& m, const std::atomic<bool>& stop) {
  constexpr std::size_t kPiece = (std::size_t{256} << 10) / sizeof(Complesso);
  if (m.Get() == nullptr) return true;
  Complesso* base = ComplexMatrixBase(m.Get());
  const std::size_t count = static_cast<std::size_t>(m.Rows()) * static_cast<std::size_t>(m.Cols());
  for (std::size_t k = 0; k < count; k += kPiece) {
    if (stop) return false;
    ZeroComplexBlock(base + k, std::min(kPiece, count - k)); // a piece this small: on this thread
  }
  return true;
}

} // namespace

void TWorkerStorageAhead::Start(int count, int n, const std::array<int, 4>& sideOrders) {
  Stop();
  stop_ = false;
  {
    const std::lock_guard lock(m_);
    failed_ = false;
    n_ = n;
    sideOrders_ = sideOrders;
  }
  thread_ = std::thread([this, count] {
    // Only the time the run's own threads leave: a refusal leaves the thread at normal priority,
    // which costs the run nothing it would not pay later. Under other programs' load such a
    // thread gets almost no time, so it clears alone, piece by piece, and whoever stops it waits
    // for one piece at most; a set it did not finish is freed.
    sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    try {
      for (int i = 0; i < count && !stop_; ++i) {
        TWorkerMatrices set = NewSet(n_, sideOrders_, false);
        bool whole = ClearUnlessStopped(set.main, stop_);
        for (const OwnedComplexMatrix& side : set.sides)
          whole = whole && ClearUnlessStopped(side, stop_);
        if (!whole) break;
        const std::lock_guard lock(m_);
        ready_.push_back(std::move(set));
      }
    } catch (...) {
      // No memory, or no thread to clear it with: the workers allocate what is missing
      // themselves, as they do without storage ahead.
      const std::lock_guard lock(m_);
      failed_ = true;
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

void TWorkerStorageAhead::Complete(int sets) {
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  std::unique_lock lock(m_);
  try {
    while (!failed_ && static_cast<int>(ready_.size()) < sets) {
      lock.unlock();
      TWorkerMatrices set = NewSet(n_, sideOrders_, true);
      lock.lock();
      ready_.push_back(std::move(set));
    }
  } catch (...) {
    if (!lock.owns_lock()) lock.lock();
    failed_ = true; // the workers try once more, each for its own
  }
}

void TWorkerStorageAhead::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  const std::lock_guard lock(m_);
  ready_.clear();
}

} // namespace quelmar

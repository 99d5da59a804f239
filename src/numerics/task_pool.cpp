/*
 * Runs batches of indexed tasks on helper threads plus the calling thread. Run publishes a batch
 * under the mutex, wakes the helpers and joins them in Drain, where threads claim indices one by
 * one. It then waits for the helpers to leave and rethrows the first stored exception.
 * ForEachPiece splits a range and runs the pieces, if need be on a pool living for that call.
 */
#include "numerics/task_pool.h"

#include <algorithm>

namespace quelmar {

TTaskPool::TTaskPool(int threads) {
  // Counts from 1 because the caller of Run works as thread 0: threads = 4 starts three helpers, 1
  // or less none.
  for (int t = 1; t < threads; ++t)
    helpers_.emplace_back([this, t] { Work(t); });
}

TTaskPool::~TTaskPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : helpers_)
    t.join();
}

void TTaskPool::Drain(int thread) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_ < count_) {
    const std::size_t index = next_++;
    lock.unlock();
    try {
      (*task_)(index, thread);
    } catch (...) {
      lock.lock();
      if (!error_) error_ = std::current_exception();
      // Ends the claiming loop of every thread; tasks already started still run on.
      next_ = count_; // the rest is skipped
      ++finished_;
      continue;
    }
    lock.lock();
    ++finished_;
  }
}

void TTaskPool::Work(int thread) {
  unsigned seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // Comparing batch numbers lets a helper notice a batch whose wake-up it missed, and sleep once
    // it has drained it.
    wake_.wait(lock, [&] { return stop_ || batch_ != seen; });
    if (stop_) return;
    seen = batch_;
    ++busy_;
    lock.unlock();
    Drain(thread);
    lock.lock();
    --busy_;
    done_.notify_all();
  }
}

void TTaskPool::Run(std::size_t count, const std::function<void(std::size_t, int)>& task) {
  if (count == 0) return;
  if (helpers_.empty()) {
    for (std::size_t i = 0; i < count; ++i)
      task(i, 0);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    task_ = &task;
    count_ = count, next_ = 0, finished_ = 0;
    error_ = nullptr;
    ++batch_;
  }
  wake_.notify_all();
  Drain(0);
  std::unique_lock<std::mutex> lock(mutex_);
  // Skipped tasks never finish: wait for the started ones, and for every helper to leave the
  // batch, so that none still reads this batch's task when the next one begins.
  done_.wait(lock, [&] { return busy_ == 0 && next_ >= count_; });
  task_ = nullptr;
  if (error_) {
    std::exception_ptr e = error_;
    error_ = nullptr;
    lock.unlock();
    std::rethrow_exception(e);
  }
}

void ForEachPiece(std::size_t count, std::size_t grain, int threads,
                  const std::function<void(std::size_t, std::size_t)>& body) {
  if (count == 0) return;
  grain = std::max<std::size_t>(grain, 1);
  // Rounds up: count 10 with grain 4 gives 3 pieces, [0,4), [4,8) and [8,10).
  const std::size_t pieces = (count + grain - 1) / grain;
  const auto piece = [&](std::size_t p, int) { body(p * grain, std::min(count, (p + 1) * grain)); };
  if (pieces == 1 || threads <= 1) {
    for (std::size_t p = 0; p < pieces; ++p)
      piece(p, 0);
    return;
  }
  TTaskPool pool(static_cast<int>(std::min<std::size_t>(pieces, static_cast<std::size_t>(threads))));
  pool.Run(pieces, piece);
}

} // namespace quelmar

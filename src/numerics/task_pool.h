// A small pool of threads that runs numbered tasks of one batch side by side, the calling thread
// taking its share; tasks are handed out in index order as threads become free. A pool of one
// thread runs every task on the caller, in order. The first exception a task throws is rethrown
// by Run once the batch has ended; the tasks not yet started are then skipped. The pool owns its
// threads and joins them on destruction.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quelmar {

class TTaskPool {
public:
  // `threads` counts the caller: threads - 1 helpers are started (none for 1 or less).
  explicit TTaskPool(int threads);
  ~TTaskPool();
  TTaskPool(const TTaskPool&) = delete;
  TTaskPool& operator=(const TTaskPool&) = delete;

  int Threads() const { return static_cast<int>(helpers_.size()) + 1; }
  // Runs task(index, thread) for index 0 .. count - 1; `thread` (0 .. Threads() - 1) names the
  // thread running it, so that each may keep its own scratch. Returns when all have ended.
  void Run(std::size_t count, const std::function<void(std::size_t, int)>& task);

private:
  void Work(int thread);
  void Drain(int thread);

  std::vector<std::thread> helpers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(std::size_t, int)>* task_ = nullptr;
  std::size_t count_ = 0, next_ = 0, finished_ = 0;
  unsigned batch_ = 0;
  int busy_ = 0; // helpers inside the current batch
  bool stop_ = false;
  std::exception_ptr error_;
};

// Runs body(begin, end) over [0, count) cut into pieces of at most `grain` (taken as 1 when 0),
// on up to `threads` threads started for the call, the caller one of them; on the caller alone,
// piece by piece in order, when there is one piece or one thread. For passes over large blocks of
// memory, where the threads' start-up is small beside the work.
void ForEachPiece(std::size_t count, std::size_t grain, int threads,
                  const std::function<void(std::size_t, std::size_t)>& body);

} // namespace quelmar

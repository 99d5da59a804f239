#include "numerics/blas_threads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <cblas.h>

// OpenBLAS ends its thread pool with this before a fork and starts it again on the next threaded
// call; it is exported by every threaded build but not declared in its headers.
extern "C" int blas_thread_shutdown_(void);

namespace quelmar {

int MachineCores() {
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(hw);
}

namespace {

std::atomic<int> limitThreads{MachineCores()};
std::atomic<int> currentThreads{0}; // what OpenBLAS was last set to; 0 = not set by us yet
std::atomic<bool> poolUsed{true};   // OpenBLAS may have started its pool at load time

void SetOpenBlasThreads(int n) {
  if (currentThreads.exchange(n) != n) openblas_set_num_threads(n);
  if (n > 1) poolUsed = true;
}

} // namespace

int BlasThreadsFor(double flops, int limit) {
  if (limit < 1 || !(flops >= kBlasThreadedFlops)) return 1;
  return limit;
}

int BlasThreadLimit() {
  return limitThreads;
}

void SetBlasThreadLimit(int limit) {
  limitThreads = std::max(1, limit);
}

namespace {

// Threads the kernel finds runnable right now, this one included (the fourth field of
// /proc/loadavg, "running/total"); -1 when it cannot be read.
int RunnableThreads() {
  std::FILE* f = std::fopen("/proc/loadavg", "r");
  if (f == nullptr) return -1;
  double l1 = 0, l5 = 0, l15 = 0;
  int running = -1, total = 0;
  const int got = std::fscanf(f, "%lf %lf %lf %d/%d", &l1, &l5, &l15, &running, &total);
  std::fclose(f);
  return got == 5 ? running : -1;
}

} // namespace

int FreeCores() {
  // The runnable count of this moment, not the load average: the average lags by a minute and
  // would count this program's own previous run as other work. A few samples, the median.
  const int cores = MachineCores();
  std::array<int, 5> busy{};
  for (int& b : busy) {
    const int running = RunnableThreads();
    if (running < 0) return cores;
    b = running - 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::nth_element(busy.begin(), busy.begin() + 2, busy.end());
  return std::clamp(cores - busy[2], 1, cores);
}

TBlasThreadPolicy BlasThreadPolicy = TBlasThreadPolicy::Sized;

TBlasCallThreads::TBlasCallThreads(double flops) {
  switch (BlasThreadPolicy) {
  case TBlasThreadPolicy::Sized:
    SetOpenBlasThreads(BlasThreadsFor(flops, limitThreads));
    break;
  case TBlasThreadPolicy::AllCores:
    SetOpenBlasThreads(limitThreads);
    break;
  case TBlasThreadPolicy::OneThread:
    SetOpenBlasThreads(1);
    break;
  }
}

void ParkBlasThreads() {
  if (BlasThreadPolicy == TBlasThreadPolicy::AllCores) return;
  if (!poolUsed.exchange(false)) return;
  blas_thread_shutdown_();
}

void SetBlasThreadsNow(int threads) {
  SetOpenBlasThreads(std::max(1, threads));
}

} // namespace quelmar

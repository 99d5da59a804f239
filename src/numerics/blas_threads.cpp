#include "numerics/blas_threads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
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

int FreeCores() {
  const int cores = MachineCores();
  double load[1] = {0};
  if (getloadavg(load, 1) != 1 || !std::isfinite(load[0])) return cores;
  const int busy = static_cast<int>(std::lround(std::max(0.0, load[0])));
  return std::clamp(cores - busy, 1, cores);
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

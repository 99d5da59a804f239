// How many OpenBLAS threads one BLAS call may use. Threads only pay on calls large enough to
// outweigh their start-up and synchronisation; below that one thread is faster, and on a busy
// machine extra threads only take time from other work. The count is therefore chosen per call
// from the call's floating-point operations, capped by a process-wide limit that a run sets from
// the cores that are free when it starts (and lowers to 1 while it solves frequencies on several
// workers at once). Idle OpenBLAS threads busy-wait for a while after each call; ParkBlasThreads
// ends them after a threaded phase, so that nothing spins while the program does other work.
// OpenBLAS's thread count is process-wide: calls from several threads at once are only safe to
// mix while the limit is 1.
#pragma once

#include <cstdint>

namespace quelmar {

// Below this many floating-point operations a call runs on one thread. Measured on this 8-core
// machine with bench/blas_threads_bench (zgemm, zsyrk, ztrsm and dgemm of the shapes the fill and
// the solves use, one thread against eight) while other work kept its load average at 13-18:
// eight threads first won at 2.7e8 (zsyrk 1024 x 64) and 1.1e9 operations (zgemm of order 512)
// and lost up to 20x below 1e8. The threshold sits between, on the side of one thread: on a quiet
// machine threads would pay a little earlier, on a loaded one the run's limit is 1 anyway.
inline constexpr double kBlasThreadedFlops = 5e8;

// The number of threads a call of `flops` operations uses under `limit`: 1 below
// kBlasThreadedFlops, else `limit` (at least 1).
int BlasThreadsFor(double flops, int limit);

// Process-wide limit on BLAS threads (at least 1); initially the machine's cores.
int BlasThreadLimit();
void SetBlasThreadLimit(int limit);
// The machine's cores (at least 1).
int MachineCores();
// Cores not busy with other work, from the one-minute load average (at least 1, at most the
// machine's cores): what a run may give its BLAS calls or its workers.
int FreeCores();

// Sets OpenBLAS's thread count for one call of `flops` operations (BlasThreadsFor under the
// current limit); the count stays set after the scope, so calls in a row do not pay for changing
// it back and forth.
class TBlasCallThreads {
public:
  explicit TBlasCallThreads(double flops);
  TBlasCallThreads(const TBlasCallThreads&) = delete;
  TBlasCallThreads& operator=(const TBlasCallThreads&) = delete;
};

// Ends OpenBLAS's worker threads when a call since the last parking used more than one (the next
// threaded call starts them again). Only between BLAS calls, never while another thread is in one.
void ParkBlasThreads();

// Forces OpenBLAS to `threads` directly (benchmarks that compare fixed thread counts).
void SetBlasThreadsNow(int threads);

// How calls choose their threads: Sized (the rule above, the program's), AllCores (every call
// on every core with the pool left spinning, as OpenBLAS does when left alone) or OneThread.
// Benchmarks compare the three.
enum class TBlasThreadPolicy { Sized, AllCores, OneThread };
extern TBlasThreadPolicy BlasThreadPolicy;

} // namespace quelmar

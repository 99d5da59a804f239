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

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quelmar {

// Below this many floating-point operations a call runs on one thread. Measured on this 8-core
// machine with bench/blas_threads_bench (zgemm, zsyrk, ztrsm and dgemm of the shapes the fill and
// the solves use, one thread against eight): eight threads lost up to 20x below 1e8 operations
// while other work kept the load average at 13-18, and won from 1.7e7 (zsyrk) to 4.5e8 (zgemm)
// at load 5. A fill at N ~ 2000 with 154 x 145 modes makes most of its products between 1e8 and
// 1e9 operations: with the threshold at 5e8 it ran on one thread in 6.1 s, at 1e8 in 2.8-3.7 s
// (at 3e7 no faster), at load 6 with the limit from the free cores. The limit guards the loaded
// machine: there it is 1, whatever the size.
inline constexpr double kBlasThreadedFlops = 1e8;

// The number of threads a call of `flops` operations uses under `limit`: 1 below
// kBlasThreadedFlops, else `limit` (at least 1).
int BlasThreadsFor(double flops, int limit);

// The user's ceiling on the threads a run computes on, sweep workers and BLAS threads together:
// the smallest of OMP_NUM_THREADS, OPENBLAS_NUM_THREADS (each a whole number from 1 up; the first
// entry of a list), the CPUs the process may run on (its affinity mask, as a batch system or
// taskset sets it) and the command line's limit, at least 1. Read afresh on every call.
int ThreadCeiling();
// The command line's limit (0: none).
void SetCommandLineThreadLimit(int threads);

// Process-wide limit on BLAS threads (at least 1, at most ThreadCeiling); initially the ceiling.
int BlasThreadLimit();
void SetBlasThreadLimit(int limit);
// Threads for a pass over `bytes` of matrix outside BLAS (clearing, mirroring, checking it): 1
// below kBulkPassBytes, where starting threads costs more than they save, or under the one-thread
// policy; else the BLAS limit (and the user's ceiling), so that the pass takes no more cores
// than the run's calls may.
inline constexpr std::size_t kBulkPassBytes = std::size_t{8} << 20;
int BulkPassThreads(std::size_t bytes);
// The machine's cores (at least 1).
int MachineCores();
// Cores not busy with other work, from the threads the kernel finds runnable at the moment (at
// least 1, at most the machine's cores and ThreadCeiling): what a run may give its BLAS calls or
// its workers.
int FreeCores();
// Threads of this process that are runnable right now, this one included; at least 1.
int OwnRunnableThreads();
// One look at the machine: its runnable threads and this process's own among them.
struct TRunnableSample {
  int machine = 0;
  int own = 0;
};
// FreeCores from looks already taken: the median of the other processes' runnable threads taken
// from the cores, within 1 and ceiling. An unknown look (machine < 0) gives the ceiling.
int FreeCoresOf(const std::vector<TRunnableSample>& samples, int cores, int ceiling);

// The threads a call of `flops` operations takes under the policy and the current limit (what
// TBlasCallThreads sets OpenBLAS to). Products that split their work themselves run that many
// pieces side by side, each on one OpenBLAS thread.
int BlasCallThreads(double flops);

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

// OpenBLAS gives every thread of its pool a buffer of 128 MiB of address space when the thread
// starts (its stack comes on top), and a thread that cannot map it tries again for ever: ending
// the pool, or a call that waits for it, then never returns. Under an address-space limit
// (ulimit -v) the program therefore keeps the pool to what fits in half of the limit: a program
// started with more is started again before any library is set up (see
// RestartWithBlasThreadsAtMost), with OPENBLAS_NUM_THREADS lowered.
inline constexpr std::uint64_t kBlasThreadAddressSpace = std::uint64_t{136} << 20; // [B]
// The OpenBLAS threads whose buffers fit in half of `limitBytes` of address space, at least 1.
constexpr long BlasThreadsWithin(std::uint64_t limitBytes) {
  const std::uint64_t n = limitBytes / 2 / kBlasThreadAddressSpace;
  return n < 1 ? 1 : n > 4096 ? 4096 : static_cast<long>(n);
}
// Starts the program again from its own file with OPENBLAS_NUM_THREADS set to `threads` when the
// environment allows more (or does not say); returns when it has no more or cannot start again.
// For the program's pre-initialisation functions only, which run before the C and C++ libraries
// and OpenBLAS are set up: system calls and plain C on the stack.
void RestartWithBlasThreadsAtMost(long threads, char** argv, char** envp);
// False when OpenBLAS started more threads than fit in the address-space limit (the program could
// not be started again): some may never start, and the pool must never be waited for. The
// program then ends at once with "not enough memory" (InstallCoreWiring).
bool BlasPoolFitsAddressSpace();

// Forces OpenBLAS to `threads` directly (benchmarks that compare fixed thread counts).
void SetBlasThreadsNow(int threads);

// How calls choose their threads: Sized (the rule above, the program's), AllCores (every call
// on every core with the pool left spinning, as OpenBLAS does when left alone) or OneThread.
// Benchmarks compare the three.
enum class TBlasThreadPolicy { Sized, AllCores, OneThread };
extern TBlasThreadPolicy BlasThreadPolicy;

} // namespace quelmar

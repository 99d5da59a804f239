#include "numerics/blas_threads.h"

#include "numerics/panel_products.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cblas.h>

// OpenBLAS ends its thread pool with this before a fork and starts it again on the next threaded
// call; it is exported by every threaded build but not declared in its headers. So is the size
// the pool is started with (its workers are one fewer: the caller computes too), which it takes
// from OPENBLAS_NUM_THREADS or the machine's cores when it loads and starts its pool at once.
extern "C" int blas_thread_shutdown_(void);
extern "C" int blas_num_threads;

namespace quelmar {

int MachineCores() {
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(hw);
}

namespace {

std::atomic<int> commandLineLimit{0};
void EndBlasPool();

// A thread count from the environment: the leading whole number of the variable (OpenMP lists
// one per nesting level, the first is the program's), 0 when unset or not a positive number.
int EnvironmentThreads(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr) return 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || (*end != '\0' && *end != ',') || n < 1) return 0;
  return static_cast<int>(std::min<long>(n, 1 << 16));
}

int AffinityCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
  return CPU_COUNT(&set);
}

} // namespace

int ThreadCeiling() {
  int ceiling = MachineCores();
  for (int n : {EnvironmentThreads("OMP_NUM_THREADS"), EnvironmentThreads("OPENBLAS_NUM_THREADS"),
                AffinityCpus(), commandLineLimit.load()})
    if (n > 0) ceiling = std::min(ceiling, n);
  return std::max(1, ceiling);
}

void SetCommandLineThreadLimit(int threads) {
  commandLineLimit = std::max(0, threads);
  // OpenBLAS started a pool for every core when it loaded; the limit ends it at once, before its
  // idle workers spin, and the next threaded call starts no more workers than the limit allows.
  if (threads > 0) {
    SetBlasThreadLimit(BlasThreadLimit());
    EndBlasPool();
  }
}

namespace {

std::atomic<int> limitThreads{ThreadCeiling()};
std::atomic<int> currentThreads{0}; // what OpenBLAS was last set to; 0 = not set by us yet
std::atomic<bool> poolUsed{true};   // OpenBLAS may have started its pool at load time

void SetOpenBlasThreads(int n) {
  if (currentThreads.exchange(n) != n) openblas_set_num_threads(n);
  if (n > 1) poolUsed = true;
}

// Ends OpenBLAS's pool and leaves it to start afresh at the size of the next threaded call.
// Setting a count restarts a parked pool at its full size, so the count goes to one first, while
// the pool is still up; then the pool's size goes to one, so that the next call of n threads
// starts exactly n - 1 workers.
void EndBlasPool() {
  if (!BlasPoolFitsAddressSpace()) return; // its threads may never end: never wait for them
  SetOpenBlasThreads(1);
  blas_thread_shutdown_();
  blas_num_threads = 1;
  poolUsed = false;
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
  limitThreads = std::clamp(limit, 1, ThreadCeiling());
}

namespace {
// Threads the kernel finds runnable on the machine right now, this one included (the fourth
// field of /proc/loadavg, "running/total"); -1 when unknown.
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

// The state in each thread's /proc/self/task/<tid>/stat.
int OwnRunnableThreads() {
  int own = 0;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream stat(task.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // "tid (name) S ...": the name may hold spaces and parentheses, the state follows its last ")".
    const std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'R') ++own;
  }
  return std::max(own, 1);
}

int FreeCoresOf(const std::vector<TRunnableSample>& samples, int cores, int ceiling) {
  // This program's own threads are not other work (a run's workers, say).
  std::vector<int> busy;
  for (const TRunnableSample& s : samples) {
    if (s.machine < 0) return ceiling;
    busy.push_back(std::max(0, s.machine - s.own));
  }
  if (busy.empty()) return ceiling;
  const auto middle = busy.begin() + static_cast<std::ptrdiff_t>(busy.size() / 2);
  std::nth_element(busy.begin(), middle, busy.end());
  return std::clamp(cores - *middle, 1, ceiling);
}

int FreeCores() {
  // The runnable count of this moment, not the load average: the average lags by a minute and
  // would count this program's own previous run as other work. A few samples, the median.
  std::vector<TRunnableSample> samples(5);
  for (TRunnableSample& s : samples) {
    s.machine = RunnableThreads();
    if (s.machine < 0) break;
    s.own = OwnRunnableThreads();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return FreeCoresOf(samples, MachineCores(), ThreadCeiling());
}

TBlasThreadPolicy BlasThreadPolicy = TBlasThreadPolicy::Sized;

int BulkPassThreads(std::size_t bytes) {
  if (bytes < kBulkPassBytes || BlasThreadPolicy == TBlasThreadPolicy::OneThread) return 1;
  // The ceiling again: a pass may come before a run has set the limit (reading a stored tail).
  return std::min(BlasThreadLimit(), ThreadCeiling());
}

int BlasCallThreads(double flops) {
  switch (BlasThreadPolicy) {
  case TBlasThreadPolicy::Sized:
    return BlasThreadsFor(flops, limitThreads);
  case TBlasThreadPolicy::AllCores:
    return std::max(1, limitThreads.load());
  case TBlasThreadPolicy::OneThread:
    break;
  }
  return 1;
}

TBlasCallThreads::TBlasCallThreads(double flops) {
  SetOpenBlasThreads(BlasCallThreads(flops));
}

void ParkBlasThreads() {
  EndProductThreads();
  if (BlasThreadPolicy == TBlasThreadPolicy::AllCores) return;
  if (!poolUsed) return;
  EndBlasPool();
}

void RestartWithBlasThreadsAtMost(long threads, char** argv, char** envp) {
  static const char variable[] = "OPENBLAS_NUM_THREADS=";
  if (threads < 1 || argv == nullptr || envp == nullptr) return;
  constexpr int kMostEntries = 4096;
  char* entries[kMostEntries + 2];
  int count = 0;
  bool said = false;
  for (char** e = envp; *e != nullptr; ++e) {
    if (std::strncmp(*e, variable, sizeof variable - 1) == 0) {
      const char* text = *e + sizeof variable - 1;
      long n = 0;
      for (; *text >= '0' && *text <= '9' && n <= threads; ++text)
        n = 10 * n + (*text - '0');
      if (n >= 1 && n <= threads && (*text == '\0' || *text == ',')) return; // already no larger
      said = true;
      continue; // replaced below
    }
    if (count == kMostEntries) return;
    entries[count++] = *e;
  }
  // Unsaid, OpenBLAS starts a thread for every CPU the process may run on.
  if (!said) {
    unsigned long mask[16] = {};
    const long bytes = ::syscall(SYS_sched_getaffinity, 0, sizeof mask, mask);
    long cpus = 0;
    for (long w = 0; bytes > 0 && w < bytes / static_cast<long>(sizeof mask[0]); ++w)
      cpus += __builtin_popcountl(mask[w]);
    if (cpus >= 1 && cpus <= threads) return;
  }
  char setting[sizeof variable + 8];
  std::memcpy(setting, variable, sizeof variable - 1);
  char* digit = setting + sizeof variable - 1;
  char reversed[8];
  int length = 0;
  for (long n = threads; n > 0 && length < 7; n /= 10)
    reversed[length++] = static_cast<char>('0' + n % 10);
  while (length > 0)
    *digit++ = reversed[--length];
  *digit = '\0';
  entries[count++] = setting;
  entries[count] = nullptr;
  ::execve("/proc/self/exe", argv, entries);
}

namespace {

// The address-space limit in bytes, 0 when there is none.
std::uint64_t AddressSpaceLimit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return limit.rlim_cur;
}

} // namespace

bool BlasPoolFitsAddressSpace() {
  const std::uint64_t limit = AddressSpaceLimit();
  return limit == 0 || blas_num_threads <= BlasThreadsWithin(limit);
}

// Before OpenBLAS starts its pool: under an address-space limit, the program starts again with no
// more threads than fit (see BlasThreadsWithin).
extern "C" void QuelmarBlasThreadsWithinAddressSpace(int, char** argv, char** envp) {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  RestartWithBlasThreadsAtMost(BlasThreadsWithin(limit.rlim_cur), argv, envp);
}
__attribute__((section(".preinit_array"), used)) static void (*const blasThreadsWithinAddressSpace)(
    int, char**, char**) = &QuelmarBlasThreadsWithinAddressSpace;

void SetBlasThreadsNow(int threads) {
  SetOpenBlasThreads(std::max(1, threads));
}

} // namespace quelmar

// Runs one piece of a benchmark in a forked child, so that its memory peak and what it does to
// the process-wide state are its own: the child sends the figures the work returns back through
// a pipe, and the parent gets them with the child's resource usage (ru_maxrss: its peak resident
// memory in KiB, which counts what it inherited). Header-only, for the benchmark programs.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <vector>

namespace quelmar {

// The figures of `work` run in a child, or nothing when the child could not start, did not send
// them whole or did not exit cleanly. `usage`, when given, receives the child's resource usage.
template <std::size_t K, typename Work>
std::optional<std::array<double, K>> RunForked(Work&& work, rusage* usage = nullptr) {
  int fd[2];
  if (pipe(fd) != 0) return std::nullopt;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    const std::array<double, K> out = work();
    const ssize_t written = write(fd[1], out.data(), sizeof(double) * K);
    _exit(written == static_cast<ssize_t>(sizeof(double) * K) ? 0 : 1);
  }
  close(fd[1]);
  std::array<double, K> in{};
  const bool got =
      pid > 0 && read(fd[0], in.data(), sizeof(double) * K) == static_cast<ssize_t>(sizeof(double) * K);
  close(fd[0]);
  int status = 0;
  rusage own{};
  if (pid > 0) wait4(pid, &status, 0, usage != nullptr ? usage : &own);
  if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return in;
}

// The median of a benchmark's runs (0 for none).
inline double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// How many pairs of runs a paired benchmark measures: QUELMAR_BENCH_PAIRS, 3 when unset, at least 1.
inline int BenchPairs() {
  const char* text = std::getenv("QUELMAR_BENCH_PAIRS");
  return std::max(1, text != nullptr ? std::atoi(text) : 3);
}

} // namespace quelmar

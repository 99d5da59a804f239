// Loads the machine for a benchmark's case "under load": two busy processes per core, started
// when the object is made and ended when it goes. Header-only, for the benchmark programs.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "numerics/blas_threads.h"

namespace quelmar {

class BusyLoops {
public:
  BusyLoops() {
    for (int i = 0; i < 2 * MachineCores(); ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        for (volatile unsigned spin = 0;;) {
          spin = spin + 1;
        }
      }
      if (pid > 0) pids_.push_back(pid);
    }
    sleep(3); // the loops take their cores and the load average follows
  }
  ~BusyLoops() {
    for (const pid_t pid : pids_)
      kill(pid, SIGKILL);
    for (const pid_t pid : pids_)
      waitpid(pid, nullptr, 0);
  }
  BusyLoops(const BusyLoops&) = delete;
  BusyLoops& operator=(const BusyLoops&) = delete;

private:
  std::vector<pid_t> pids_;
};

} // namespace quelmar

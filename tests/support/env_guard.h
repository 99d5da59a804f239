// Sets environment variables for the length of a test and puts back what was there before, so
// that a test sees the environment it needs whatever the user's shell or CI exported.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quelmar::test {

class EnvGuard {
public:
  EnvGuard() = default;
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;
  // Sets `name` to `value`, or removes it when `value` is null.
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      it->second ? ::setenv(it->first.c_str(), it->second->c_str(), 1) : ::unsetenv(it->first.c_str());
  }

private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Removes the user's thread-count variables (OMP_NUM_THREADS, OPENBLAS_NUM_THREADS), so that a
// test of threaded work gets the threads it asks for up to the CPUs the process may use.
class UserThreadCountsCleared {
public:
  UserThreadCountsCleared() {
    env_.Set("OMP_NUM_THREADS", nullptr);
    env_.Set("OPENBLAS_NUM_THREADS", nullptr);
  }

private:
  EnvGuard env_;
};

} // namespace quelmar::test

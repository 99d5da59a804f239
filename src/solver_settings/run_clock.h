// The run's clock (RunClockMs) stands still while a question holds the run, such as the abort
// question: the computation time and the pass estimates count only the time spent computing.
#pragma once

#include <cstdint>

namespace quelmar {

// Milliseconds of a steady clock, less the time it stood still.
std::int64_t RunClockMs();

// Stops the run's clock for its lifetime. Nests: only the outermost pause counts.
class TRunClockPause {
public:
  TRunClockPause();
  ~TRunClockPause();
  TRunClockPause(const TRunClockPause&) = delete;
  TRunClockPause& operator=(const TRunClockPause&) = delete;

private:
  std::int64_t start_;
};

} // namespace quelmar

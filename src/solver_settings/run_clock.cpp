#include "solver_settings/run_clock.h"

#include <chrono>

namespace quelmar {

namespace {

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t pausedMs = 0; // [ms] the clock stood still so far
int pauseDepth = 0;

} // namespace

TRunClockPause::TRunClockPause() : start_(SteadyMs()) {
  ++pauseDepth;
}

TRunClockPause::~TRunClockPause() {
  // Only the outermost pause counts, so nested questions are not subtracted twice.
  if (--pauseDepth == 0) pausedMs += SteadyMs() - start_;
}

std::int64_t RunClockMs() {
  return SteadyMs() - pausedMs;
}

} // namespace quelmar

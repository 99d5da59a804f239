// The time a pass of the sweep takes, as the remaining-time estimate uses it: the mean over the
// passes done so far, so one pass slower or faster than the others (the measuring pass on every
// core, a round of passes computed side by side arriving one by one) does not make the estimate
// jump. Passes computed side by side share the wall time of their round: it counts once for them.
#pragma once

#include <algorithm>
#include <cstdint>

namespace quelmar {

class TPassTimes {
public:
  // One pass computed alone in `ms`.
  void PassAlone(std::int64_t ms) {
    spentMs_ += ms;
    ++passes_;
  }
  // Passes begin side by side, `workers` at a time.
  void SideBySideBegan(int workers) {
    workers_ = std::max(workers, 1);
    delivered_ = 0;
    roundsMs_ = 0;
    roundPasses_ = 0;
  }
  // One more of them arrived, `elapsedMs` after they began, with `handedOut` handed to the workers
  // so far. A round counts once it is complete: its wall time for its passes.
  void Delivered(std::int64_t elapsedMs, int handedOut) {
    ++delivered_;
    if (delivered_ % workers_ == 0 || delivered_ >= handedOut) {
      roundsMs_ = elapsedMs;
      roundPasses_ = delivered_;
    } else if (roundPasses_ == 0 && passes_ == 0) {
      // Nothing measured yet: the round in flight, counted once for the passes it holds.
      firstRoundMs_ = elapsedMs;
      firstRoundPasses_ = std::min(workers_, std::max(handedOut, 1));
    }
  }
  // The side-by-side passes ended, `elapsedMs` after they began: their time joins the passes'.
  void SideBySideEnded(std::int64_t elapsedMs) {
    if (delivered_ > 0) {
      spentMs_ += elapsedMs;
      passes_ += delivered_;
    }
    SideBySideBegan(workers_);
    firstRoundPasses_ = 0;
  }
  // The mean time of a pass; 0 while none was timed.
  std::int64_t MeanMs() const {
    const std::int64_t ms = spentMs_ + roundsMs_;
    const int passes = passes_ + roundPasses_;
    if (passes > 0) return ms / passes;
    return firstRoundPasses_ > 0 ? firstRoundMs_ / firstRoundPasses_ : 0;
  }

private:
  std::int64_t spentMs_ = 0; // passes done and ended
  int passes_ = 0;
  int workers_ = 1;
  int delivered_ = 0;         // of the side-by-side passes now going
  std::int64_t roundsMs_ = 0; // their complete rounds
  int roundPasses_ = 0;
  std::int64_t firstRoundMs_ = 0;
  int firstRoundPasses_ = 0;
};

} // namespace quelmar

// The remaining-time estimate rests on the mean time of the passes done so far; a round of passes
// computed side by side counts its wall time once, so the estimate settles instead of jumping
// as the round's passes arrive one by one.
#include "solver/pass_times.h"

#include <gtest/gtest.h>

#include <vector>

namespace quelmar {
namespace {

// One step of a sweep: a pass alone (ms), side-by-side passes beginning (workers), one of them
// arriving (elapsed ms, handed out), or their end (elapsed ms); then the mean must lie in
// [low, high].
struct Step {
  enum Kind { Alone, Began, Arrived, Ended } kind;
  std::int64_t ms;
  int count;
  std::int64_t low, high;
};

TEST(PassTimes, MeanSettlesOverAloneAndSideBySidePasses) {
  // A measuring pass alone on every core (1.5 s), then rounds of four passes side by side, each
  // round 4 s of wall time: 1 s a pass. The passes of a round arrive within a few milliseconds.
  const std::vector<Step> measured = {
      {Step::Alone, 1500, 0, 1500, 1500},   {Step::Began, 0, 4, 1500, 1500},
      {Step::Arrived, 4000, 8, 1000, 1500}, {Step::Arrived, 4010, 8, 1000, 1500},
      {Step::Arrived, 4020, 8, 1000, 1500}, {Step::Arrived, 4030, 8, 1100, 1106}, // (1500 + 4030) / 5
      {Step::Arrived, 8000, 8, 1000, 1200}, {Step::Arrived, 8020, 8, 1000, 1200},
      {Step::Arrived, 8040, 8, 1000, 1200}, {Step::Arrived, 8060, 8, 1061, 1062}, // (1500 + 8060) / 9
      {Step::Ended, 8060, 0, 1061, 1062},   {Step::Alone, 1500, 0, 1100, 1106},   // 11060 / 10
  };
  // No measuring pass: the first round counts once for its four passes from its first arrival.
  const std::vector<Step> unmeasured = {
      {Step::Began, 0, 4, 0, 0},
      {Step::Arrived, 4000, 8, 1000, 1100},
      {Step::Arrived, 4100, 8, 1000, 1100},
      {Step::Arrived, 4200, 8, 1000, 1100},
      {Step::Arrived, 4300, 8, 1075, 1075},
      {Step::Arrived, 6000, 8, 1075, 1075},
      // Three passes left for four workers: the last round is complete when they are in.
      {Step::Arrived, 8000, 7, 1000, 1075},
      {Step::Arrived, 8100, 7, 1157, 1157}, // 8100 / 7
  };
  for (const auto* steps : {&measured, &unmeasured}) {
    TPassTimes times;
    int i = 0;
    for (const Step& s : *steps) {
      switch (s.kind) {
      case Step::Alone:
        times.PassAlone(s.ms);
        break;
      case Step::Began:
        times.SideBySideBegan(s.count);
        break;
      case Step::Arrived:
        times.Delivered(s.ms, s.count);
        break;
      case Step::Ended:
        times.SideBySideEnded(s.ms);
        break;
      }
      EXPECT_GE(times.MeanMs(), s.low) << "step " << i;
      EXPECT_LE(times.MeanMs(), s.high) << "step " << i;
      ++i;
    }
  }
}

} // namespace
} // namespace quelmar

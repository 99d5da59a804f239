// The sweep's plan: frequencies side by side where a round of them beats one at a time on every
// core (a last short round goes one at a time), a lone frequency takes every core, large ones are
// measured before the plan commits, and memory or a single free core bound the workers.
#include <string>

#include <gtest/gtest.h>

#include "solver/sweep_plan.h"

#include "sweep_road_text.h"

namespace quelmar {
namespace {

TEST(SweepPlanTest, WorkersAndFillThreadsFollowSizeCoresAndMemory) {
  struct Case {
    const char* name;
    int cores, frequencies, fit, unknowns;
    int workers, fillThreads, lastOneAtATime;
    bool measured;
  };
  const Case cases[] = {
      {"stub, 50 frequencies", 8, 50, 1000, 150, 8, 1, 0, false},
      {"stub, 4 frequencies", 8, 4, 1000, 150, 4, 2, 0, false},
      {"large, one frequency", 8, 1, 1000, 3200, 1, 8, 0, false},
      {"large, one matrix fits", 8, 9, 1, 3200, 1, 8, 0, false},
      {"busy machine", 1, 50, 1000, 150, 1, 1, 0, false},
      // Eight side by side and the ninth on every core, the large ones measured first.
      {"large, nine frequencies", 8, 9, 1000, 3200, 8, 1, 1, true},
      {"mid-size, nine frequencies", 8, 9, 1000, 1100, 8, 1, 1, true},
      {"small, nine frequencies", 8, 9, 1000, 600, 8, 1, 1, false},
      {"mid-size, two matrices fit", 8, 9, 2, 1100, 2, 4, 1, true},
      {"large, three frequencies", 8, 3, 1000, 3200, 1, 8, 0, false},
  };
  for (const Case& c : cases) {
    const TSweepPlan plan = ChooseSweepPlan(c.cores, c.frequencies, c.fit, c.unknowns);
    EXPECT_EQ(plan.workers, c.workers) << c.name;
    EXPECT_EQ(plan.fillThreads, c.fillThreads) << c.name;
    EXPECT_EQ(plan.lastOneAtATime, c.lastOneAtATime) << c.name;
    EXPECT_EQ(plan.measured, c.measured) << c.name;
  }
  // Whatever the plan, workers times fill threads stay within the free cores.
  for (int cores = 1; cores <= 16; ++cores)
    for (int n : {100, 1000, 5000})
      for (int f : {1, 3, 10, 200}) {
        const TSweepPlan plan = ChooseSweepPlan(cores, f, 1000, n);
        EXPECT_LE(plan.workers * plan.fillThreads, cores);
        EXPECT_LE(plan.workers, f);
        EXPECT_LT(plan.lastOneAtATime, plan.workers);
      }
}

// After a measured round the rest goes the faster way: side by side while the round did more per
// second than one at a time, with a last short round one at a time when that ends sooner.
TEST(SweepPlanTest, AMeasuredRoundDecidesTheRest) {
  struct Case {
    const char* name;
    int frequencies, workers;
    double roundSeconds, passSeconds;
    int oneAtATime;
  };
  const Case cases[] = {
      {"round pays, last one alone", 9, 8, 0.3, 0.1, 1},
      {"round pays, full rounds", 16, 8, 0.3, 0.1, 0},
      {"round pays, last round of seven pays too", 15, 8, 0.3, 0.1, 0},
      {"round slower than one at a time", 9, 8, 0.9, 0.1, 9},
      {"a round worth exactly one at a time", 5, 4, 0.4, 0.1, 5},
      {"nothing left", 0, 8, 0.3, 0.1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(OneAtATimeAfterRound(c.frequencies, c.workers, c.roundSeconds, c.passSeconds), c.oneAtATime)
        << c.name;
}

// The road a plan takes, stretch by stretch (RoadText).
TEST(SweepPlanTest, ScheduleWalksThePlanStretchByStretch) {
  struct Case {
    const char* name;
    TSweepPlan plan;
    bool tailPassFirst;
    const char* road;
  };
  const Case cases[] = {
      {"one at a time", {1, 8, 0, false}, false, "1"},
      {"one at a time, the tail pass among them", {1, 8, 0, false}, true, "1"},
      {"no workers", {0, 1, 0, false}, false, "1"},
      {"side by side to the end", {8, 1, 0, false}, false, "8x1"},
      {"the tail pass, then side by side", {8, 1, 0, false}, true, "1t 8x1"},
      {"last two one at a time", {3, 2, 2, false}, false, "3x2-2 1"},
      {"the tail pass, the last two one at a time", {3, 2, 2, false}, true, "1t 3x2-2 1"},
      {"measured", {4, 2, 1, true}, false, "1m 4x2r 1"},
      {"the tail pass, then measured", {4, 2, 0, true}, true, "1t 1m 4x2r 1"},
      {"large, not measured (a worker limit)", {2, 1, 0, false}, false, "2x1"},
  };
  for (const Case& c : cases) {
    const TSweepSchedule schedule = SweepScheduleOf(c.plan, c.tailPassFirst);
    EXPECT_EQ(RoadText(schedule), c.road) << c.name;
    // Whatever the plan, the road ends one at a time to the end of the sweep or side by side to it.
    const TSweepStretch& last = schedule.stretches.back();
    EXPECT_EQ(last.end, TStretchEnd::SweepEnd) << c.name;
    EXPECT_EQ(last.lastOneAtATime, 0) << c.name;
  }
}

// After the first round of a measured stretch the times decide the stretch that follows it: side
// by side to the end, with a last short round one at a time when that ends sooner, or nothing
// side by side at all; the stretches walked so far stay as they were.
TEST(SweepPlanTest, AMeasuredRoundAddsTheStretchItDecides) {
  struct Case {
    const char* name;
    int left;
    double roundSeconds, passSeconds;
    const char* after;
  };
  const TSweepSchedule tailThenMeasured = SweepScheduleOf({3, 2, 0, true}, true); // "1t 1m 3x2r 1"
  const Case cases[] = {
      {"round pays, full rounds", 6, 0.2, 0.1, "1t 1m 3x2r 3x2 1"},
      {"round pays, last one alone", 4, 0.2, 0.1, "1t 1m 3x2r 3x2-1 1"},
      {"round slower than one at a time", 4, 0.4, 0.1, "1t 1m 3x2r 1"},
      {"two left, one at a time sooner", 2, 0.25, 0.1, "1t 1m 3x2r 1"},
      {"two left, side by side sooner", 2, 0.15, 0.1, "1t 1m 3x2r 3x2 1"},
      {"nothing left", 0, 0.2, 0.1, "1t 1m 3x2r 1"},
  };
  ASSERT_EQ(RoadText(tailThenMeasured), "1t 1m 3x2r 1");
  for (const Case& c : cases) {
    const TSweepSchedule after =
        AfterMeasuredRound(tailThenMeasured, 2, c.left, c.roundSeconds, c.passSeconds);
    EXPECT_EQ(RoadText(after), c.after) << c.name;
  }
  // Without a tail pass the round is the second stretch.
  EXPECT_EQ(RoadText(AfterMeasuredRound(SweepScheduleOf({3, 2, 0, true}, false), 1, 4, 0.2, 0.1)),
            "1m 3x2r 3x2-1 1");
  // Without a timed pass to weigh it against, a round leaves the rest one at a time.
  EXPECT_EQ(RoadText(AfterMeasuredRound(tailThenMeasured, 2, 5, 0.2, 0.0)), "1t 1m 3x2r 1");
}

TEST(SweepPlanTest, WorkersFitWithinHalfTheMemoryBesideTheRun) {
  constexpr std::uint64_t GiB = 1ull << 30;
  EXPECT_EQ(WorkersFittingMemory(1.0 * GiB, 2.0 * GiB, 16 * GiB), 7); // 8 GiB share, 6 left
  EXPECT_EQ(WorkersFittingMemory(1.0 * GiB, 9.0 * GiB, 16 * GiB), 1); // the run alone passes it
  EXPECT_EQ(WorkersFittingMemory(3.0 * GiB, 0.0, 4 * GiB), 1);        // a limit of 4 GiB
  EXPECT_GT(WorkersFittingMemory(0.0, 0.0, 4 * GiB), 1000);           // nothing to hold
}

// The plan's log line says why a sweep uses fewer cores than the machine has, so that a user who
// sees 4 of 8 cores used knows whether a limit or other work holds the rest.
TEST(SweepPlanTest, LogLineSaysWhyCoresAreLeftOut) {
  struct Case {
    int cores, machine, ceiling;
    const char* expected;
  };
  const Case cases[] = {
      {8, 8, 8, "Sweep on 8 cores: one frequency at a time"},
      {4, 8, 8, "Sweep on 4 of 8 cores (other processes keep 4 busy, niced ones included): one"},
      {2, 8, 2, "Sweep on 2 of 8 cores (the thread limit: --threads, OMP_NUM_THREADS, "},
      {1, 8, 1, "Sweep on 1 of 8 cores (the thread limit"},
  };
  for (const Case& c : cases) {
    const std::string text = SweepPlanText({1, c.cores}, c.cores, c.machine, c.ceiling, 2000);
    EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
  }
}

} // namespace
} // namespace quelmar

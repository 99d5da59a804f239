// The sweep's plan: frequencies side by side where a round of them beats one at a time on every
// core (a last short round goes one at a time), a lone frequency takes every core, large ones are
// measured before the plan commits, and memory or a single free core bound the workers.
#include <string>

#include <gtest/gtest.h>

#include "solver/sweep_plan.h"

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

// The road a plan takes, stretch by stretch: "1" one at a time, "1m" one timed pass, "3x2" three
// side by side on two fill threads each, "-2" leaving the last two, "r" a round that decides the
// rest.
TEST(SweepPlanTest, ScheduleWalksThePlanStretchByStretch) {
  struct Case {
    const char* name;
    TSweepPlan plan;
    const char* road;
  };
  const Case cases[] = {
      {"one at a time", {1, 8, 0, false}, "1"},
      {"no workers", {0, 1, 0, false}, "1"},
      {"side by side to the end", {8, 1, 0, false}, "8x1"},
      {"last two one at a time", {3, 2, 2, false}, "3x2-2 1"},
      {"measured", {4, 2, 1, true}, "1m 4x2r 1"},
      {"large, not measured (a worker limit)", {2, 1, 0, false}, "2x1"},
  };
  for (const Case& c : cases) {
    const TSweepSchedule schedule = ScheduleSweep(c.plan);
    std::string road;
    for (const TSweepSegment& s : schedule.segments) {
      if (!road.empty()) road += ' ';
      road += std::to_string(s.workers);
      if (s.workers >= 2) road += 'x' + std::to_string(s.fillThreads);
      if (s.leaveLast > 0) road += '-' + std::to_string(s.leaveLast);
      if (s.measures) road += 'm';
      if (s.roundDecides) road += 'r';
    }
    EXPECT_EQ(road, c.road) << c.name;
    // Whatever the plan, the road ends one at a time to the end of the sweep or side by side to it.
    const TSweepSegment& last = schedule.segments.back();
    EXPECT_TRUE(last.workers == 1 ? !last.measures : last.leaveLast == 0 && !last.roundDecides) << c.name;
  }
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

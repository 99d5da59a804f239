// The sweep's plan: small structures put their frequencies side by side, large ones thread each
// fill (their matrices contend for memory side by side), a lone frequency takes every core, and memory or a
// single free core bound the workers.
#include <string>

#include <gtest/gtest.h>

#include "solver/sweep_plan.h"

namespace quelmar {
namespace {

TEST(SweepPlanTest, WorkersAndFillThreadsFollowSizeCoresAndMemory) {
  struct Case {
    const char* name;
    int cores, frequencies, fit, unknowns;
    int workers, fillThreads;
  };
  const Case cases[] = {
      {"stub, 50 frequencies", 8, 50, 1000, 150, 8, 1},
      {"stub, 4 frequencies", 8, 4, 1000, 150, 4, 2},
      {"large, one frequency", 8, 1, 1000, 3200, 1, 8},
      {"large, one matrix fits", 8, 9, 1, 3200, 1, 8},
      {"busy machine", 1, 50, 1000, 150, 1, 1},
      {"large, nine frequencies", 8, 9, 1000, 3200, 1, 8},
      {"mid-size, nine frequencies", 8, 9, 1000, 1100, 5, 1},
      {"mid-size, two matrices fit", 8, 9, 2, 1100, 2, 4},
  };
  for (const Case& c : cases) {
    const TSweepPlan plan = ChooseSweepPlan(c.cores, c.frequencies, c.fit, c.unknowns);
    EXPECT_EQ(plan.workers, c.workers) << c.name;
    EXPECT_EQ(plan.fillThreads, c.fillThreads) << c.name;
  }
  // Whatever the plan, workers times fill threads stay within the free cores.
  for (int cores = 1; cores <= 16; ++cores)
    for (int n : {100, 1000, 5000})
      for (int f : {1, 3, 10, 200}) {
        const TSweepPlan plan = ChooseSweepPlan(cores, f, 1000, n);
        EXPECT_LE(plan.workers * plan.fillThreads, cores);
        EXPECT_LE(plan.workers, f);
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

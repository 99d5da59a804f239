// The task pool: every task of a batch runs once, on a thread number within the pool, and a
// task's exception reaches the caller without leaving the pool unusable.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <vector>

#include "numerics/task_pool.h"

namespace quelmar {
namespace {

TEST(TaskPoolTest, EveryTaskRunsOnceOnAThreadOfThePool) {
  for (int threads : {1, 4}) {
    TTaskPool pool(threads);
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
      std::vector<std::atomic<int>> runs(count);
      std::atomic<bool> threadInRange{true};
      pool.Run(count, [&](std::size_t i, int thread) {
        ++runs[i];
        if (thread < 0 || thread >= pool.Threads()) threadInRange = false;
      });
      for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(runs[i], 1) << threads << " threads, task " << i;
      EXPECT_TRUE(threadInRange);
    }
  }
}

TEST(TaskPoolTest, ATasksExceptionReachesTheCallerAndThePoolGoesOn) {
  TTaskPool pool(4);
  EXPECT_THROW(pool.Run(100,
                        [](std::size_t i, int) {
                          if (i == 7) throw std::runtime_error("task 7");
                        }),
               std::runtime_error);
  std::atomic<int> runs{0};
  pool.Run(50, [&](std::size_t, int) { ++runs; });
  EXPECT_EQ(runs, 50);
}

// Pieces cover the range once each, none longer than the grain, on one thread or several.
TEST(TaskPoolTest, PiecesCoverTheRangeOnceEach) {
  for (int threads : {1, 4})
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}})
      for (std::size_t grain : {std::size_t{0}, std::size_t{7}, std::size_t{5000}}) {
        std::vector<std::atomic<int>> hits(count);
        std::atomic<bool> withinGrain{true};
        ForEachPiece(count, grain, threads, [&](std::size_t first, std::size_t last) {
          if (last <= first || last - first > std::max<std::size_t>(grain, 1)) withinGrain = false;
          for (std::size_t i = first; i < last; ++i)
            ++hits[i];
        });
        EXPECT_TRUE(withinGrain) << threads << " threads, count " << count << ", grain " << grain;
        for (std::size_t i = 0; i < count; ++i)
          ASSERT_EQ(hits[i], 1) << threads << " threads, count " << count << ", grain " << grain << ", " << i;
      }
}

} // namespace
} // namespace quelmar

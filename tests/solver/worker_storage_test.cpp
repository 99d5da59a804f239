#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "solver/worker_storage.h"

namespace quelmar {
namespace {

using namespace std::chrono_literals;

bool AllZero(const OwnedComplexMatrix& m) {
  for (int i = 0; i < m.Rows(); ++i)
    for (int j = 0; j < m.Cols(); ++j)
      if (!(m[i][j] == ComplexZero)) return false;
  return true;
}

// The workers fill into their Z by adding: matrices allocated ahead come cleared, of the orders
// asked for, as many as asked; none is left once the preparing is stopped, even midway.
TEST(WorkerStorageAhead, GivesTheSetsAskedForClearedAndNoneAfterStop) {
  TWorkerStorageAhead ahead;
  ahead.Start(3, 40, {12, 0, 0, 5});
  std::vector<TWorkerMatrices> sets;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (sets.size() < 3 && std::chrono::steady_clock::now() < deadline) {
    if (std::optional<TWorkerMatrices> set = ahead.Take())
      sets.push_back(std::move(*set));
    else
      std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(sets.size(), 3u);
  for (const TWorkerMatrices& set : sets) {
    EXPECT_EQ(set.main.Rows(), 40);
    EXPECT_EQ(set.main.Cols(), 40);
    EXPECT_EQ(set.sides[0].Rows(), 12);
    EXPECT_EQ(set.sides[1].Get(), nullptr);
    EXPECT_EQ(set.sides[2].Get(), nullptr);
    EXPECT_EQ(set.sides[3].Cols(), 5);
    EXPECT_TRUE(AllZero(set.main) && AllZero(set.sides[0]) && AllZero(set.sides[3]));
  }
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(ahead.Take().has_value());

  ahead.Start(100000, 100, {});
  std::this_thread::sleep_for(5ms);
  ahead.Stop(); // ends between two sets, long before the last
  EXPECT_FALSE(ahead.Take().has_value());
}

// When the workers start, every set still missing is there at once, however far the preparing
// got; without a preparing started, none is made.
TEST(WorkerStorageAhead, CompleteLeavesEverySetReadyAtOnce) {
  TWorkerStorageAhead idle;
  idle.Complete(3);
  EXPECT_FALSE(idle.Take().has_value());

  TWorkerStorageAhead ahead;
  ahead.Start(2, 30, {0, 7, 0, 0});
  ahead.Complete(4);
  for (int i = 0; i < 4; ++i) {
    const std::optional<TWorkerMatrices> set = ahead.Take();
    ASSERT_TRUE(set.has_value()) << i;
    EXPECT_EQ(set->main.Rows(), 30);
    EXPECT_EQ(set->sides[1].Cols(), 7);
    EXPECT_TRUE(AllZero(set->main) && AllZero(set->sides[1]));
  }
  EXPECT_FALSE(ahead.Take().has_value());
}

} // namespace
} // namespace quelmar

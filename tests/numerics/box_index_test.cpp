#include "numerics/box_index.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace quelmar {
namespace {

std::vector<int> BruteForce(const std::vector<TBox>& boxes, const TBox& q) {
  const auto finite = [](const TBox& b) {
    return std::isfinite(b.x0) && std::isfinite(b.x1) && std::isfinite(b.y0) && std::isfinite(b.y1);
  };
  std::vector<int> ids;
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const TBox& b = boxes[k];
    const bool meet = b.x0 <= q.x1 && q.x0 <= b.x1 && b.y0 <= q.y1 && q.y0 <= b.y1;
    if (!finite(b) || !finite(q) || meet) ids.push_back(static_cast<int>(k));
  }
  return ids;
}

// The index is a pre-filter: whatever the boxes and the bucket size, a query answers exactly
// the boxes that meet it (touching counts), plus every box that is not finite; a query that is
// not finite answers everything.
TEST(BoxIndex, AnswersExactlyTheBoxesThatMeetTheQuery) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> pos(-1e-3, 1e-3), size(0, 2e-4);
  std::vector<TBox> boxes;
  for (int k = 0; k < 400; ++k) {
    const double x = pos(gen), y = pos(gen);
    boxes.push_back({x, x + size(gen), y, y + size(gen)});
  }
  // Touching edges, a ground plane wider than any bucket run, a point, damaged and far boxes.
  boxes.push_back({2e-4, 3e-4, 0, 1e-4});
  boxes.push_back({3e-4, 4e-4, 1e-4, 2e-4});
  boxes.push_back({-1e-2, 1e-2, -1e-2, 1e-2});
  boxes.push_back({5e-4, 5e-4, 5e-4, 5e-4});
  boxes.push_back({nan, 1e-4, 0, 1e-4});
  boxes.push_back({-inf, inf, -inf, inf});
  boxes.push_back({1e300, 2e300, -1e300, 1e300});
  std::vector<TBox> queries(boxes.begin(), boxes.end());
  queries.push_back({-1, 1, -1, 1});
  queries.push_back({nan, nan, nan, nan});
  queries.push_back({1e200, 1e200, 0, 0});
  queries.push_back({9e-3, 9.5e-3, 9e-3, 9.5e-3});

  const struct {
    const char* what;
    double cell;
  } cells[] = {{"typical size", 0}, {"tiny buckets", 1e-7}, {"one bucket", 1e3}, {"no buckets", -1}};
  for (const auto& c : cells) {
    SCOPED_TRACE(c.what);
    TBoxIndex index = c.cell == 0 ? TBoxIndex::Of(boxes) : TBoxIndex(c.cell, c.cell);
    if (c.cell != 0)
      for (const TBox& b : boxes)
        index.Add(b);
    ASSERT_EQ(index.Size(), boxes.size());
    std::vector<int> got;
    for (std::size_t q = 0; q < queries.size(); ++q) {
      index.Query(queries[q], got);
      ASSERT_EQ(got, BruteForce(boxes, queries[q])) << "query " << q;
    }
  }
}

TEST(BoxIndex, BoundsKeepNaNAndWidenByThePad) {
  const TRealPoint square[] = {{0, 0}, {2, 0}, {2, 1}, {0, 1}};
  const TBox b = BoundsOf(square, 4, 0.5);
  EXPECT_EQ(b.x0, -0.5);
  EXPECT_EQ(b.x1, 2.5);
  EXPECT_EQ(b.y0, -0.5);
  EXPECT_EQ(b.y1, 1.5);
  const TRealPoint damaged[] = {{0, 0}, {std::nan(""), 1}};
  EXPECT_TRUE(std::isnan(BoundsOf(damaged, 2).x0) || std::isnan(BoundsOf(damaged, 2).x1));
}

} // namespace
} // namespace quelmar

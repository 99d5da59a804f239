#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "layout/cell_index.h"
#include "layout/cells.h"

namespace quelmar {

namespace {
bool Scan(const std::vector<TCellFootprint>& stored, const TCellFootprint& q) {
  return std::any_of(stored.begin(), stored.end(),
                     [&](const TCellFootprint& f) { return SameCellFootprint(f, q); });
}
} // namespace

// Coordinates at the tolerance's edge, around zero and the tiny-value floor, across bucket
// borders (the buckets widen as larger coordinates arrive), far out and not finite: the index
// must answer exactly as a scan of every footprint.
TEST(CellFootprintIndex, AnswersAsAScanOnNearEqualCoordinates) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
  const double bases[] = {0,      1e-21, -1e-21, 3e-20, 1e-9,   -2.5e-6, 1e-6, 7.3e-5, 1e-3,
                          0.0125, -0.01, 0.9999, 1e260, -1e300, 1e308,   inf,  nan};
  // Relative steps on the edge of 1e-5 either way, and plain absolute ones.
  const double steps[] = {0, 9.99e-6, 1e-5, 1.001e-5, -9.99e-6, -1e-5, -1.001e-5, 2e-5, 5e-6};
  std::vector<TCellFootprint> stored;
  TCellFootprintIndex index;
  const auto add = [&](const TCellFootprint& f) {
    stored.push_back(f);
    index.Add(f);
  };
  // Small coordinates first, so that the larger ones later widen the buckets under them.
  for (const double b : bases)
    add({b, 1e-3, 2e-3, 3e-3, 1});
  for (const double b : bases)
    add({1e-3, b, 2e-3, b, 2});
  for (int k = 0; k < 50; ++k)
    add({k * 1e-4 * (1 + 1e-5), (k % 7) * 1e-4, k * 1e-4 + 5e-5, (k % 7) * 1e-4 + 1e-4, 1});
  ASSERT_EQ(index.Size(), stored.size());

  int found = 0, queries = 0;
  for (const TCellFootprint& f : stored)
    for (const double s : steps)
      for (const int layer : {f.dLayer, f.dLayer + 1}) {
        const auto moved = [&](double v) { return v + s * std::fabs(v) + s * 1e-20; };
        for (const TCellFootprint& q :
             {TCellFootprint{moved(f.x1), f.z1, f.x2, f.z2, layer},
              TCellFootprint{f.x1, moved(f.z1), f.x2, f.z2, layer},
              TCellFootprint{f.x1, f.z1, moved(f.x2), f.z2, layer},
              TCellFootprint{moved(f.x1), moved(f.z1), moved(f.x2), moved(f.z2), layer},
              TCellFootprint{std::nextafter(f.x1, inf), std::nextafter(f.z1, -inf), f.x2, f.z2, layer}}) {
          const bool expected = Scan(stored, q);
          ASSERT_EQ(index.Contains(q), expected)
              << q.x1 << " " << q.z1 << " " << q.x2 << " " << q.z2 << " layer " << q.dLayer << " step " << s;
          found += expected;
          ++queries;
        }
      }
  // The table reaches both answers often.
  EXPECT_GT(found, queries / 10);
  EXPECT_LT(found, queries - queries / 10);
}

// The lists' lookups follow the list: cells appended after a lookup are found, and a list
// emptied and refilled (the same object, as on every new mesh) forgets its earlier cells.
TEST(CellFootprintIndex, ListLookupsFollowAppendsAndRefills) {
  TJzList list;
  const auto add = [&](double x, double z) {
    auto c = std::make_unique<TElListaJz>();
    c->Infx = x;
    c->Supx = x + 1e-4;
    c->infz = z;
    c->supz = z + 1e-4;
    c->Sup2z = z + 2e-4;
    c->mDLayer = 1;
    list.push_back(std::move(c));
  };
  add(0, 0);
  EXPECT_TRUE(JzCellExists(list, 0, 0, 1e-4, 2e-4, 1));
  EXPECT_FALSE(JzCellExists(list, 1e-3, 0, 1.1e-3, 2e-4, 1));
  add(1e-3, 0);
  EXPECT_TRUE(JzCellExists(list, 1e-3, 0, 1.1e-3, 2e-4, 1));

  list.clear();
  add(5e-3, 5e-3);
  add(1e-3, 0);
  EXPECT_FALSE(JzCellExists(list, 0, 0, 1e-4, 2e-4, 1));
  EXPECT_TRUE(JzCellExists(list, 5e-3, 5e-3, 5.1e-3, 5.2e-3, 1));
  list.clear();
  EXPECT_FALSE(JzCellExists(list, 5e-3, 5e-3, 5.1e-3, 5.2e-3, 1));
}

} // namespace quelmar

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "layout/contacts.h"
#include "layout_fixture.h"
#include "shape_builders.h"

namespace quelmar {

using ContactsTest = LayoutTest;

TEST_F(ContactsTest, RectangleContactsKeepZEntriesForOneOrAdjacentLayers) {
  AddRectShape(0, 0, 1, 1, 3); // 0
  AddRectShape(1, 0, 1, 1, 3); // 1: butts on the right, same layer
  AddRectShape(0, 1, 1, 1, 5); // 2: below, two layers away
  AddRectShape(5, 5, 1, 1, 3); // 3: apart
  TContactLists x, z;
  BuildRectContactLists(ListaOggetti, x, z);
  ASSERT_EQ(x.size(), 4u);
  ASSERT_EQ(x[0].size(), 2u);
  EXPECT_EQ(x[0][0]->ShapeIndex, 1);
  EXPECT_FALSE(x[0][0]->OtherLayer);
  EXPECT_EQ(x[0][1]->ShapeIndex, 2);
  EXPECT_TRUE(x[0][1]->OtherLayer);
  ASSERT_EQ(z[0].size(), 1u); // shape 2 lies two layers away
  EXPECT_EQ(z[0][0]->ShapeIndex, 1);
  EXPECT_TRUE(x[3].empty());
}

TEST_F(ContactsTest, OutlineContactsCollectCrossingsAndInnerVertices) {
  TMyShape& p = AddRectShape(0, 0, 4, 2, 3);
  AddRectShape(3, 1, 2, 2, 4);   // overlaps p's lower right corner
  AddRectShape(1, 0.5, 1, 1, 3); // inside p, same layer
  TContactLists all, others;
  BuildPolygonContactLists(ListaOggetti, all, false);
  BuildPolygonContactLists(ListaOggetti, others, true);
  ASSERT_EQ(all[0].size(), 2u);
  // Crossings at (4, 1) and (3, 2), and the corner (3, 1) inside p.
  const auto& pts = all[0][0]->Points;
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_TRUE(all[0][0]->OtherLayer);
  bool sawCorner = false;
  for (const TRealPoint& q : pts)
    sawCorner |= q.x == 3 && q.y == 1;
  EXPECT_TRUE(sawCorner);
  EXPECT_EQ(all[0][1]->Points.size(), 4u); // the inner square's four corners
  ASSERT_EQ(others[0].size(), 1u);
  EXPECT_EQ(others[0][0]->ShapeIndex, 1);
  p.noShadowMesh = true; // layers 3 and 4 are adjacent: still listed
  TContactLists again;
  BuildPolygonContactLists(ListaOggetti, again, false);
  EXPECT_EQ(again[0].size(), 2u);
}

TEST(IntervalsOverlapTest, EndToEndIsNoOverlap) {
  struct Case {
    double a, b, c, d;
    bool overlap;
    double lo, hi;
  } cases[] = {
      {0, 2, 1, 3, true, 2, 3},  {1, 3, 0, 2, true, 2, 3}, {0, 1, 1, 2, false, 1, 2}, // meet end to end
      {0, 1, 2, 3, false, 1, 3}, {0, 4, 1, 2, true, 2, 4},
  };
  for (const Case& c : cases) {
    double lo = -1, hi = -1;
    EXPECT_EQ(IntervalsOverlap(c.a, c.b, c.c, c.d, lo, hi), c.overlap) << c.a << c.b << c.c << c.d;
    EXPECT_EQ(lo, c.lo);
    EXPECT_EQ(hi, c.hi);
  }
}

} // namespace quelmar

namespace quelmar {

// Each entry of a list for itself and each of its twins, in list order: shape, layer flag, points.
using Expanded = std::vector<std::tuple<int, bool, std::vector<TRealPoint>>>;
Expanded ExpandedList(const TContactList& list) {
  Expanded all;
  for (const auto& e : list)
    ForEachContactShape(*e, [&](int j) { all.emplace_back(j, e->OtherLayer, e->Points); });
  return all;
}

// The contact search only looks at shapes whose outline boxes meet, and finds the points of shapes
// drawn exactly alike once; what it finds must be what testing every pair finds, for shapes that
// touch, cross, nest, share an edge or a corner, lie far apart, have an edge shorter than a
// nanometre, or are drawn again (next in the list or further on, or off by a hair).
TEST_F(ContactsTest, OutlineContactsAreThoseOfEveryPair) {
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> cell(0, 11), span(1, 3), layer(2, 5), again(0, 9);
  for (int k = 0; k < 150; ++k) {
    // Corners on a 0.25 mm grid, so that shapes butt and share corners exactly.
    const double x = cell(gen) * 0.25e-3, z = cell(gen) * 0.25e-3;
    TMyShape& s = AddRectShape(x, z, span(gen) * 0.25e-3, span(gen) * 0.25e-3, layer(gen));
    s.noShadowMesh = k % 7 == 0;
    if (again(gen) == 0) // the same shape again, once or a few times, at once or later
      for (int copies = 1 + again(gen) % 3; copies > 0; --copies) {
        const TMyShape& from = *ListaOggetti[static_cast<std::size_t>(again(gen) < 5 ? k : k / 2)];
        TMyShape& copy = AddRectShape(from.Posx, from.Posy, from.Dimx, from.Dimz, from.DLayer);
        copy.noShadowMesh = from.noShadowMesh;
      }
  }
  TMyShape& sliver = AddRectShape(1e-3, 1e-3, 1e-3, 1e-3, 3);
  sliver.RPoints.insert(sliver.RPoints.begin() + 1,
                        TRealPoint{sliver.RPoints[1].x - 1e-12, sliver.RPoints[1].y});
  AddRectShape(0.5, 0.5, 1e-3, 1e-3, 3);           // far away
  AddRectShape(1e-3, 1e-3, 1e-3, 1e-3 + 1e-18, 3); // the sliver's outline, off by a hair

  for (bool otherLayersOnly : {false, true}) {
    TContactLists lists;
    BuildPolygonContactLists(ListaOggetti, lists, otherLayersOnly);
    const int n = static_cast<int>(ListaOggetti.size());
    ASSERT_EQ(lists.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const TMyShape& p = *ListaOggetti[static_cast<std::size_t>(i)];
      const int np = static_cast<int>(p.RPoints.size());
      std::vector<std::pair<int, std::vector<TRealPoint>>> want;
      for (int j = 0; j < n; ++j) {
        const TMyShape& q = *ListaOggetti[static_cast<std::size_t>(j)];
        if (j == i || (otherLayersOnly && q.DLayer == p.DLayer)) continue;
        if (p.noShadowMesh && std::abs(p.DLayer - q.DLayer) >= 2) continue;
        const int nq = static_cast<int>(q.RPoints.size());
        std::vector<TRealPoint> pts;
        for (int a = 0; a < nq; ++a) {
          const TRealPoint q1 = q.RPoints[static_cast<std::size_t>(a)];
          const TRealPoint q2 = q.RPoints[static_cast<std::size_t>((a + 1) % nq)];
          for (int b = 0; b < np; ++b) {
            TRealPoint r1, r2;
            const int res =
                SegmentIntersection(p.RPoints[static_cast<std::size_t>(b)],
                                    p.RPoints[static_cast<std::size_t>((b + 1) % np)], q1, q2, r1, r2);
            if (res == SegmentsCross || res == SegmentsOverlap) pts.push_back(r1);
          }
          if (PointInPolygon(q1.x, q1.y, p.RPoints.data(), np) &&
              !IsCollinearVertex(a, q.RPoints.data(), nq) && !IsSelfTouchVertex(a, q.RPoints.data(), nq))
            pts.push_back(q1);
        }
        if (!pts.empty()) want.emplace_back(j, std::move(pts));
      }
      const Expanded got = ExpandedList(lists[static_cast<std::size_t>(i)]);
      ASSERT_EQ(got.size(), want.size()) << "shape " << i;
      for (std::size_t e = 0; e < want.size(); ++e) {
        const auto& [index, otherLayer, points] = got[e];
        EXPECT_EQ(index, want[e].first);
        EXPECT_EQ(otherLayer, p.DLayer != ListaOggetti[static_cast<std::size_t>(index)]->DLayer);
        ASSERT_EQ(points.size(), want[e].second.size());
        for (std::size_t m = 0; m < points.size(); ++m) {
          EXPECT_EQ(points[m].x, want[e].second[m].x);
          EXPECT_EQ(points[m].y, want[e].second[m].y);
        }
      }
    }
  }
}

// Points appended to the entries of shapes, some in runs of twins and some given the same points,
// some with no entry yet, land as when they are appended entry by entry to the full lists: to each
// shape's entry in place, and new entries at the end in the order given.
TEST_F(ContactsTest, PointsAppendedToTwinsAreAppendedToEachOfThem) {
  // Runs of twins of two kinds over and under two strips, a kind's runs apart in the list.
  const auto twins = [](int copies, double x, int dLayer) {
    for (int k = 0; k < copies; ++k)
      AddRectShape(x, 1e-3, 1e-3, 1e-3, dLayer);
  };
  twins(4, 1e-3, 4);
  twins(3, 2e-3, 3);
  twins(2, 1e-3, 4);
  AddRectShape(0, 1.5e-3, 5e-3, 1e-3, 3);
  AddRectShape(0, 1.2e-3, 5e-3, 1e-3, 5);
  twins(3, 2e-3, 3);
  const int n = static_cast<int>(ListaOggetti.size());
  std::mt19937 gen(3);
  std::uniform_int_distribution<int> coin(0, 3);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    TContactLists lists;
    BuildPolygonContactLists(ListaOggetti, lists, false);
    const int owner = trial % n;
    Expanded want = ExpandedList(lists[static_cast<std::size_t>(owner)]);
    std::vector<std::pair<int, std::vector<TRealPoint>>> added;
    for (int j = 0; j < n; ++j)
      if (j != owner && coin(gen) != 0) // the same points to most, other points to some
        added.emplace_back(j,
                           std::vector<TRealPoint>(1 + coin(gen) / 3, TRealPoint{coin(gen) / 3 * 1e-4, 0}));
    for (const auto& a : added) {
      const auto at =
          std::find_if(want.begin(), want.end(), [&](const auto& e) { return std::get<0>(e) == a.first; });
      if (at == want.end())
        want.emplace_back(a.first, true, a.second);
      else
        std::get<2>(*at).insert(std::get<2>(*at).end(), a.second.begin(), a.second.end());
    }
    AppendContactPoints(lists[static_cast<std::size_t>(owner)], added);
    const Expanded got = ExpandedList(lists[static_cast<std::size_t>(owner)]);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t e = 0; e < want.size(); ++e) {
      EXPECT_EQ(std::get<0>(got[e]), std::get<0>(want[e]));
      EXPECT_EQ(std::get<1>(got[e]), std::get<1>(want[e]));
      ASSERT_EQ(std::get<2>(got[e]).size(), std::get<2>(want[e]).size());
      for (std::size_t m = 0; m < std::get<2>(want[e]).size(); ++m)
        EXPECT_EQ(std::get<2>(got[e])[m].x, std::get<2>(want[e])[m].x);
    }
  }
}

} // namespace quelmar

#include <cstdlib>
#include <memory>
#include <random>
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

// The contact search only looks at shapes whose outline boxes meet; what it finds must be what
// testing every pair finds, for shapes that touch, cross, nest, share an edge or a corner, lie far
// apart, or have an edge shorter than a nanometre.
TEST_F(ContactsTest, OutlineContactsAreThoseOfEveryPair) {
  std::mt19937 gen(11);
  std::uniform_int_distribution<int> cell(0, 11), span(1, 3), layer(2, 5);
  for (int k = 0; k < 150; ++k) {
    // Corners on a 0.25 mm grid, so that shapes butt and share corners exactly.
    const double x = cell(gen) * 0.25e-3, z = cell(gen) * 0.25e-3;
    TMyShape& s = AddRectShape(x, z, span(gen) * 0.25e-3, span(gen) * 0.25e-3, layer(gen));
    s.noShadowMesh = k % 7 == 0;
  }
  TMyShape& sliver = AddRectShape(1e-3, 1e-3, 1e-3, 1e-3, 3);
  sliver.RPoints.insert(sliver.RPoints.begin() + 1,
                        TRealPoint{sliver.RPoints[1].x - 1e-12, sliver.RPoints[1].y});
  AddRectShape(0.5, 0.5, 1e-3, 1e-3, 3); // far away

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
      ASSERT_EQ(lists[static_cast<std::size_t>(i)].size(), want.size()) << "shape " << i;
      for (std::size_t e = 0; e < want.size(); ++e) {
        const TContactEntry& got = *lists[static_cast<std::size_t>(i)][e];
        EXPECT_EQ(got.ShapeIndex, want[e].first);
        ASSERT_EQ(got.Points.size(), want[e].second.size());
        for (std::size_t m = 0; m < got.Points.size(); ++m) {
          EXPECT_EQ(got.Points[m].x, want[e].second[m].x);
          EXPECT_EQ(got.Points[m].y, want[e].second[m].y);
        }
      }
    }
  }
}

} // namespace quelmar

#include "numerics/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quelmar {
namespace {

int Count(const TRealPointArray& p) {
  return static_cast<int>(p.size());
}

const TRealPointArray UnitSquare = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

TEST(Geometry, TolerantComparisons) {
  struct Case {
    double a, b;
    bool abs, rel;
  };
  const Case cases[] = {
      {0, 1e-21, true, true},      // both below 1e-20
      {5e-21, -5e-21, true, true}, // opposite signs, both below 1e-20
      {1e-20, 0, true, false},     // |v| >= 1e-20 is never equal to 0
      {-1e-20, 0, true, false},         {1, 0, false, false},
      {1e-3, 1e-3 + 2e-9, false, true}, {1, 1 + 0.9e-5, false, true},
      {1, 1 + 2e-5, false, false},      {0, 1e-9, false, false},     // absolute bound is strict
      {0, -0.9e-9, true, false},        {1e6, 1e6 + 5, false, true}, // relative: within 10 at this size
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsEqualAbs(c.a, c.b), c.abs) << c.a << " " << c.b;
    EXPECT_EQ(IsEqualRel(c.a, c.b), c.rel) << c.a << " " << c.b;
  }
  EXPECT_TRUE(SamePoint({1, 2}, {1 + 0.5e-5, 2}));
  EXPECT_FALSE(SamePoint({1, 2}, {1, 2 + 1e-4}));
}

// A point as far from either wall of a box gets one verdict at both walls, also exactly at the
// tolerance of 1e-5 of the box, where the far wall's sum would round.
TEST(Geometry, BothWallsTakeAPointAsFarFromThemAlike) {
  const struct {
    double box, gap;
    bool on;
  } cases[] = {{10e-3, 1e-7, true},    {10e-3, 0.5e-7, true},    {10e-3, 2e-7, false},
               {1e-3, 1e-8, true},     {3.3e-3, 3.3e-8, true},   {3.3e-3, 3.4e-8, false},
               {0.127, 1.27e-6, true}, {25.4e-3, 2.54e-7, true}, {25.4e-3, 1e-6, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.box) + " " + std::to_string(c.gap));
    EXPECT_EQ(OnLowWall(c.gap, c.box), c.on);
    EXPECT_EQ(OnHighWall(c.box - c.gap, c.box), c.on);
    EXPECT_EQ(OntoWall(c.box - c.gap, c.box), c.on ? c.box : c.box - c.gap);
  }
}

TEST(Geometry, PointOnLineAndSegmentTolerances) {
  // Line y = 0 through (0,0) and (1,0): its line value at (px, py) is -py.
  EXPECT_TRUE(PointOnLine(1e6, 0.99e-18, {0, 0}, {1, 0})); // |L| / 100 < 1e-20
  EXPECT_FALSE(PointOnLine(5, 1e-17, {0, 0}, {1, 0}));

  struct Case {
    double px, py;
    TRealPoint p1, p2;
    bool on;
  };
  const Case cases[] = {
      {0.5, 0, {0, 0}, {1, 0}, true},
      {0.5, 1e-14, {0, 0}, {1, 0}, true}, // |L| = 1e-14 is still on
      {0.5, 2e-14, {0, 0}, {1, 0}, false},
      {1 + 0.5e-9, 0, {0, 0}, {1, 0}, true}, // bounding box widened by 1e-9
      {1 + 2e-9, 0, {0, 0}, {1, 0}, false},
      {-0.5e-9, 0, {1, 0}, {0, 0}, true}, // either direction
      {-2e-9, 0, {1, 0}, {0, 0}, false},
      {0, 1 + 2e-9, {0, 0}, {0, 1}, false},
      {0, 0.5, {0, 1}, {0, 0}, true},
      // The line value is not scaled by the length: 1e-16 off a 1000-long segment is off.
      {500, 1e-16, {0, 0}, {1000, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointOnSegment(c.px, c.py, c.p1, c.p2), c.on) << c.px << " " << c.py;
}

TEST(Geometry, PointInPolygonBoundaryAndTolerance) {
  struct Case {
    double px, py;
    bool in, strict;
  };
  const Case cases[] = {
      {0.5, 0.5, true, true},
      {2, 0.5, false, false},
      {0.5, 0, true, false}, // on an edge
      {0, 0.5, true, false}, // on the closing edge (3,0)
      {1, 1, true, false},   // at a vertex
      {0, 0, true, false},   // at vertex 0
      // Off the edges (|L| > 1e-14) but within 1e-9: vertices level with the point count as
      // left of it and below it, so the square acts as if shifted by -1e-9 in x and y.
      {0.5, -0.5e-9, true, true},
      {0.5, 1 - 0.5e-9, false, false},
      {-0.5e-9, 0.5, true, true},
      {1 - 0.5e-9, 0.5, false, false},
      {0.5, -2e-9, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointInPolygon(c.px, c.py, UnitSquare.data(), 4), c.in) << c.px << " " << c.py;
    EXPECT_EQ(PointStrictlyInPolygon(c.px, c.py, UnitSquare.data(), 4), c.strict) << c.px << " " << c.py;
  }
  EXPECT_FALSE(PointInPolygon(0, 0, nullptr, 0));
  EXPECT_FALSE(PointStrictlyInPolygon(0, 0, nullptr, 0));
}

TEST(Geometry, PointInPolygonWindingAndOrientation) {
  const TRealPointArray clockwise = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  EXPECT_TRUE(PointInPolygon(0.5, 0.5, clockwise.data(), 4)); // sum -4
  // A diamond whose side vertices are level with the test points.
  const TRealPointArray diamond = {{1, 0}, {2, 1}, {1, 2}, {0, 1}};
  EXPECT_TRUE(PointInPolygon(0.5, 1, diamond.data(), 4));
  EXPECT_FALSE(PointInPolygon(-1, 1, diamond.data(), 4));
  EXPECT_FALSE(PointInPolygon(3, 1, diamond.data(), 4));
  EXPECT_FALSE(PointInPolygon(3, 1 + 0.5e-9, diamond.data(), 4));
  // 0.5e-9 outside the slanted edge (0,1)-(1,0), whose ends lie in opposite quadrants: the
  // crossing test gives the edge's x at the point's height the same 1e-9 slack to the left.
  EXPECT_TRUE(PointInPolygon(0.5, 0.5 - 0.5e-9, diamond.data(), 4));
  EXPECT_FALSE(PointInPolygon(0.5, 0.5 - 2e-9, diamond.data(), 4));
  // Traversed twice around the point: winding sum 8 counts as outside.
  TRealPointArray twice = UnitSquare;
  twice.insert(twice.end(), UnitSquare.begin(), UnitSquare.end());
  EXPECT_FALSE(PointInPolygon(0.5, 0.5, twice.data(), Count(twice)));
}

TEST(Geometry, StrictContainmentOnDoubledEdge) {
  // Square with a slit from the top edge down to (1,1): the outline runs down and back up
  // along x = 1, as a merged outline does along its seam.
  const TRealPointArray slit = {{0, 0}, {2, 0}, {2, 2}, {1, 2}, {1, 1}, {1, 2}, {0, 2}};
  const int n = Count(slit);
  struct Case {
    double px, py;
    bool in, strict;
  };
  const Case cases[] = {
      {1, 1.5, true, true},  // on the doubled edge, not at a vertex
      {1, 1, true, false},   // the slit's tip is a vertex
      {1, 2, true, false},   // vertex on four edges
      {1.5, 2, true, false}, // on a single edge
      {0.5, 0.5, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PointInPolygon(c.px, c.py, slit.data(), n), c.in) << c.px << " " << c.py;
    EXPECT_EQ(PointStrictlyInPolygon(c.px, c.py, slit.data(), n), c.strict) << c.px << " " << c.py;
  }
  EXPECT_TRUE(IsPolygonVertex(1 + 0.5e-5, 2, slit.data(), n));
  EXPECT_FALSE(IsPolygonVertex(1 + 2e-5, 2, slit.data(), n));
}

TEST(Geometry, SegmentIntersectionCases) {
  constexpr TRealPoint Unset{-99, -99};
  struct Case {
    const char* what;
    TRealPoint p1, p2, q1, q2;
    int result;
    TRealPoint r1, r2;
  };
  const Case cases[] = {
      {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, SegmentsCross, {1, 1}, Unset},
      {"T touch", {0, 0}, {2, 0}, {1, 0}, {1, 1}, SegmentsCross, {1, 0}, Unset},
      {"corner touch", {0, 0}, {1, 0}, {1, 0}, {2, 1}, SegmentsCross, {1, 0}, Unset},
      {"lines cross outside", {0, 0}, {1, 0}, {2, -1}, {2, 1}, SegmentsDisjoint, Unset, Unset},
      {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, SegmentsDisjoint, Unset, Unset},
      {"overlap", {0, 0}, {2, 0}, {1, 0}, {3, 0}, SegmentsOverlap, {1, 0}, {2, 0}},
      {"overlap reversed", {2, 0}, {0, 0}, {3, 0}, {1, 0}, SegmentsOverlap, {1, 0}, {2, 0}},
      {"contained", {0, 0}, {3, 0}, {2, 0}, {1, 0}, SegmentsOverlap, {1, 0}, {2, 0}},
      {"end touch", {0, 0}, {1, 0}, {1, 0}, {2, 0}, SegmentsOverlap, {1, 0}, {1, 0}},
      {"collinear apart", {0, 0}, {1, 0}, {2, 0}, {3, 0}, SegmentsDisjoint, Unset, Unset},
      {"vertical overlap", {0, 0}, {0, 2}, {0, 3}, {0, 1}, SegmentsOverlap, {0, 1}, {0, 2}},
      {"vertical end touch", {0, 2}, {0, 1}, {0, 0}, {0, 1}, SegmentsOverlap, {0, 1}, {0, 1}},
      // Line values below 1e-18 count as zero: these pairs are collinear with equal ends along
      // the ordering axis. Ties take the first segment's lower end when ordered by x, the
      // second's when ordered by y, and the second's upper end in both.
      {"x tie", {0, 0}, {2, 0}, {0, 1e-19}, {2, 1e-19}, SegmentsOverlap, {0, 0}, {2, 1e-19}},
      {"y tie", {0, 0}, {0, 2}, {1e-19, 0}, {1e-19, 2}, SegmentsOverlap, {1e-19, 0}, {1e-19, 2}},
      // Ends within 1e-9 along the ordering axis: the segment's second end counts as its lower.
      {"near ends", {0, 0}, {2, 0}, {1, 0}, {1 + 0.5e-9, 0}, SegmentsOverlap, {1 + 0.5e-9, 0}, {1, 0}},
  };
  for (const Case& c : cases) {
    TRealPoint r1 = Unset, r2 = Unset;
    EXPECT_EQ(SegmentIntersection(c.p1, c.p2, c.q1, c.q2, r1, r2), c.result) << c.what;
    EXPECT_EQ(r1.x, c.r1.x) << c.what;
    EXPECT_EQ(r1.y, c.r1.y) << c.what;
    EXPECT_EQ(r2.x, c.r2.x) << c.what;
    EXPECT_EQ(r2.y, c.r2.y) << c.what;
  }
}

TEST(Geometry, CollinearVertices) {
  // Vertex 1 lies on the bottom side, the last vertex on the left side (its next is vertex 0).
  const TRealPointArray extra = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}, {0, 0.5}};
  const int n = Count(extra);
  const bool expected[] = {false, true, false, false, true, false, true};
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(IsCollinearVertex(i, extra.data(), n), expected[i]) << i;
  EXPECT_FALSE(IsCollinearVertex(n, extra.data(), n));
  EXPECT_TRUE(HasCollinearPoints(extra.data(), n));
  TRealPointArray cleaned = extra;
  DeleteCollinearPoints(cleaned);
  ASSERT_EQ(Count(cleaned), 4);
  EXPECT_TRUE(SamePoint(cleaned[1], {2, 0}));
  EXPECT_TRUE(SamePoint(cleaned[3], {0, 1}));

  // Vertex 0 in the middle of a side is never reported, so it is kept.
  const TRealPointArray midZero = {{1, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}};
  EXPECT_FALSE(HasCollinearPoints(midZero.data(), Count(midZero)));
  TRealPointArray kept = midZero;
  DeleteCollinearPoints(kept);
  EXPECT_EQ(Count(kept), 5);
}

TEST(Geometry, AllPointsCollinear) {
  struct Case {
    TRealPointArray pts;
    bool all;
  };
  const Case cases[] = {
      {{}, true},
      {{{0, 0}}, true},
      {{{0, 0}, {5, 7}}, true},
      {{{0, 0}, {1, 1}, {3, 3}, {2, 2}}, true},
      {{{0, 0}, {1, 1}, {2, 2.1}}, false},
      // Each vertex lies on the (degenerate) line of the two before it; only the closing test,
      // vertex 1 on the line of vertex 0 and the last vertex, fails.
      {{{0, 1}, {1, 0}, {1, 0}, {2, 0}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AllPointsCollinear(c.pts.data(), Count(c.pts)), c.all);
}

TEST(Geometry, RectangleTest) {
  struct Case {
    const char* what;
    TRealPointArray pts;
    bool rect;
  };
  const Case cases[] = {
      {"vertical side first", {{0, 0}, {0, 1}, {2, 1}, {2, 0}}, true},
      {"horizontal side first", UnitSquare, true},
      {"six vertices", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0.5}}, true},
      {"vertex 0 mid-side", {{1, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}, false},
      {"L shape", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, false},
      {"diamond", {{1, 0}, {2, 1}, {1, 2}, {0, 1}}, false},
      {"trapezoid", {{0, 0}, {3, 0}, {2, 1}, {1, 1}}, false},
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsRectanglePolygon(c.pts.data(), Count(c.pts)), c.rect) << c.what;
}

TEST(Geometry, SelfTouchVertex) {
  // Two squares meeting at the corner (1,1), traced as one outline that passes it twice.
  const TRealPointArray pinch = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}};
  const int n = Count(pinch);
  for (int k = 0; k < n; ++k)
    EXPECT_EQ(IsSelfTouchVertex(k, pinch.data(), n), k == 2 || k == 6) << k;
  // A repeated vertex whose neighbours are not on its axes is no pinch point.
  const TRealPointArray slanted = {{0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 2}, {1, 1}};
  EXPECT_FALSE(IsSelfTouchVertex(2, slanted.data(), Count(slanted)));
  EXPECT_FALSE(IsSelfTouchVertex(5, slanted.data(), Count(slanted)));
}

// The pinch points of a whole outline found at once are those of each vertex tested alone: on
// outlines of axis steps that come back to their own corners, with corners a hair inside and
// outside IsEqualRel's reach of each other, near 0, far from it, and not finite.
TEST(Geometry, SelfTouchVerticesAreThoseOfEachVertex) {
  std::mt19937 gen(5);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); };
  const double scales[] = {1, 1e-3, 1e-21, 3e4};
  const double hairs[] = {0, 0, 0, 0.99e-5, 1.01e-5, 3e-5, -0.99e-5};
  const double odd[] = {std::nan(""), std::numeric_limits<double>::infinity()};
  for (int trial = 0; trial < 3000; ++trial) {
    SCOPED_TRACE(trial);
    const double scale = scales[pick(4)];
    TRealPointArray pts;
    TRealPoint p{static_cast<double>(pick(4)), static_cast<double>(pick(4))};
    for (int k = 0, n = 2 + pick(40); k < n; ++k) {
      // Axis steps on a small grid, so that the outline meets its own corners.
      (k % 2 == 0 ? p.x : p.y) = static_cast<double>(pick(4));
      TRealPoint q{p.x * scale, p.y * scale};
      q.x *= 1 + hairs[pick(7)];
      if (pick(50) == 0) q.y = odd[pick(2)];
      pts.push_back(q);
    }
    const std::vector<char> all = SelfTouchVertices(pts.data(), Count(pts));
    ASSERT_EQ(all.size(), pts.size());
    for (int k = 0; k < Count(pts); ++k)
      EXPECT_EQ(all[static_cast<std::size_t>(k)] != 0, IsSelfTouchVertex(k, pts.data(), Count(pts))) << k;
  }
}

// A grid's points inside an outline found column by column are those each point's own test finds:
// outlines of axis steps whose edges and vertices the points lie on (once, twice along a seam, at
// a pinch), slanted and self-crossing outlines, edges a nanometre long or a nanometre off the
// points, points repeated, on rows and columns of every spacing, and not finite.
TEST(Geometry, GridPointsInsideAreThoseOfEachPoint) {
  std::mt19937 gen(9);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(gen); };
  const double nudges[] = {0, 0, 0, 0, 1e-9, -1e-9, 0.5e-9, 2e-9, 1e-12, 1e-6};
  for (int trial = 0; trial < 2000; ++trial) {
    SCOPED_TRACE(trial);
    const double unit = pick(3) == 0 ? 1e-3 : 1.0;
    TRealPointArray pts;
    const int kind = trial % 4;
    const int n = 3 + pick(kind == 3 ? 40 : 12);
    TRealPoint p{static_cast<double>(pick(5)), static_cast<double>(pick(5))};
    for (int k = 0; k < n; ++k) {
      if (kind == 0 || kind == 3) // axis steps on the grid of the points (a staircase, seams)
        (k % 2 == 0 ? p.x : p.y) = static_cast<double>(pick(6)) / 2;
      else // anywhere, slanted
        p = {pick(13) / 2.5, pick(13) / 2.5};
      TRealPoint q{p.x * unit, p.y * unit};
      q.x += nudges[pick(10)] * unit, q.y += nudges[pick(10)] * unit;
      pts.push_back(q);
    }
    if (kind == 2) pts.push_back({pts[0].x + 1e-9 * unit, pts[0].y}); // an edge a nanometre long
    std::vector<double> xs, ys;
    for (std::vector<double>* axis : {&xs, &ys}) {
      const int cells = 1 + pick(14);
      for (int k = 0; k < cells; ++k)
        axis->push_back((pick(2) == 0 ? k / 4.0 : pick(13) / 4.0) * unit + nudges[pick(10)] * unit);
      std::sort(axis->begin(), axis->end());
    }
    if (pick(40) == 0) pts[0].x = std::nan("");
    if (pick(40) == 0) xs.back() = std::numeric_limits<double>::infinity();
    const std::vector<char> all = GridStrictlyInPolygon(xs, ys, pts.data(), Count(pts));
    ASSERT_EQ(all.size(), xs.size() * ys.size());
    for (std::size_t i = 0; i < xs.size(); ++i)
      for (std::size_t j = 0; j < ys.size(); ++j)
        ASSERT_EQ(all[i * ys.size() + j] != 0, PointStrictlyInPolygon(xs[i], ys[j], pts.data(), Count(pts)))
            << i << " " << j;
  }
}

TEST(Geometry, NearestOfTwoPrefersSecondOnTies) {
  struct Case {
    TRealPoint c1, c2;
    int which;
  };
  const TRealPoint ref{0, 0};
  const Case cases[] = {
      {{1, 0}, {0, -1}, 2},         // equidistant
      {{1, 0}, {1 + 0.5e-9, 0}, 2}, // within 1e-9
      {{1, 0}, {1 + 2e-9, 0}, 1},
      {{3, 4}, {1, 1}, 2},
  };
  for (const Case& c : cases) {
    int which = 0;
    const TRealPoint p = NearestOfTwo(c.c1, c.c2, ref, which);
    EXPECT_EQ(which, c.which);
    const TRealPoint& want = c.which == 1 ? c.c1 : c.c2;
    EXPECT_EQ(p.x, want.x);
    EXPECT_EQ(p.y, want.y);
  }
}

TEST(Geometry, ExpPointTextKeepsFirst255Bytes) {
  const std::string longText(300, 'a');
  EXPECT_EQ(ExpPointText(longText), std::string(255, 'a'));
  EXPECT_EQ(ExpPointText("x0+w*cos(1*2*pi/8)"), "x0+w*cos(1*2*pi/8)");
}

} // namespace
} // namespace quelmar

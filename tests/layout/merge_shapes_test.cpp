#include <string>
#include <vector>

#include "layout/merge_shapes.h"
#include "layout_fixture.h"

namespace quelmar {

namespace {

constexpr double mm = 1e-3;

void SetRect(TMyShape& s, double x0, double z0, double x1, double z1) {
  s.Posx = x0 * mm;
  s.Posy = z0 * mm;
  s.Dimx = (x1 - x0) * mm;
  s.Dimz = (z1 - z0) * mm;
  s.AssignItsRect();
  s.SetFittingRect();
}

std::vector<TRealPoint> Mm(const TRealPointArray& pts) {
  std::vector<TRealPoint> out;
  for (const TRealPoint& p : pts)
    out.push_back({p.x / mm, p.y / mm});
  return out;
}

void ExpectOutline(const TRealPointArray& got, const std::vector<TRealPoint>& want) {
  const std::vector<TRealPoint> g = Mm(got);
  ASSERT_EQ(g.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_NEAR(g[k].x, want[k].x, 1e-9) << k;
    EXPECT_NEAR(g[k].y, want[k].y, 1e-9) << k;
  }
}

} // namespace

class MergeShapesTest : public LayoutTest {
protected:
  TMyShape a, b;
  std::string message = "stale";
};

// The union of (0, 0)-(2, 1) and (1, 0.5)-(3, 2) mm: the walk leaves the first rectangle at
// (2, 0.5), follows the second to (1, 1) and returns to the first.
TEST_F(MergeShapesTest, OverlappingRectanglesBecomeTheirUnionsOutline) {
  SetRect(a, 0, 0, 2, 1);
  SetRect(b, 1, 0.5, 3, 2);
  ASSERT_TRUE(MergeShapes(a, b, message));
  EXPECT_EQ(message, "");
  EXPECT_EQ(a.Shape(), TNewShapeType::stNPolygon);
  EXPECT_EQ(a.numPoints(), 8);
  ExpectOutline(a.RPoints, {{0, 0}, {2, 0}, {2, 0.5}, {3, 0.5}, {3, 2}, {1, 2}, {1, 1}, {0, 1}});
  EXPECT_NEAR(a.Dimx, 3 * mm, 1e-15);
  EXPECT_NEAR(a.Dimz, 2 * mm, 1e-15);
  EXPECT_TRUE(a.Visible);
  EXPECT_EQ(Mm(b.RPoints).size(), 4u); // the second shape is left to the caller
}

// The walk never meets the second outline. Reporting success would let the caller delete a
// second shape that was never merged: only a second shape wholly inside the first may go.
TEST_F(MergeShapesTest, DisjointShapesFailAndOnlyAContainedShapeIsAbsorbed) {
  SetRect(a, 0, 0, 2, 1);
  SetRect(b, 4, 4, 5, 5);
  EXPECT_FALSE(MergeShapes(a, b, message));
  EXPECT_EQ(message, "Merge Algorithm Failed");
  EXPECT_EQ(a.Shape(), TNewShapeType::stNRectangle);
  ExpectOutline(a.RPoints, {{0, 0}, {2, 0}, {2, 1}, {0, 1}});

  SetRect(b, 0.5, 0.25, 1, 0.75);
  EXPECT_TRUE(MergeShapes(a, b, message));
  EXPECT_EQ(a.Shape(), TNewShapeType::stNPolygon); // a polygon even when the union is a rectangle
  ExpectOutline(a.RPoints, {{0, 0}, {2, 0}, {2, 1}, {0, 1}});
}

// Rectangles sharing part of an edge: the tracing turns at a corner of the first shape and skips
// it, or doubles back along the shared edge. Such outlines would reshape the conductor, so they
// fail and change nothing; a shared edge that traces cleanly still merges.
TEST_F(MergeShapesTest, SharedEdgeOutlinesThatMissTheUnionFailAndChangeNothing) {
  const double failing[][8] = {
      {0, 0, 2, 2, 1, 1, 3, 2}, {0, 0, 2, 1, 2, 0.5, 3, 2}, {1, 1, 3, 2, 0, 0, 2, 2}};
  for (const auto& c : failing) {
    SetRect(a, c[0], c[1], c[2], c[3]);
    SetRect(b, c[4], c[5], c[6], c[7]);
    EXPECT_FALSE(MergeShapes(a, b, message)) << c[0] << c[4];
    EXPECT_EQ(message, "Merge Algorithm Failed");
    EXPECT_EQ(a.Shape(), TNewShapeType::stNRectangle);
    ExpectOutline(a.RPoints, {{c[0], c[1]}, {c[2], c[1]}, {c[2], c[3]}, {c[0], c[3]}});
  }
  SetRect(a, 0, 0, 2, 2);
  SetRect(b, 2, 0.5, 3, 1.5);
  ASSERT_TRUE(MergeShapes(a, b, message));
  ExpectOutline(a.RPoints, {{0, 0}, {2, 0}, {2, 0.5}, {3, 0.5}, {3, 1.5}, {2, 1.5}, {2, 2}, {0, 2}});
}

TEST_F(MergeShapesTest, RefusalsComeBeforeTracing) {
  struct Case {
    int dLayerB;
    int* port;
    const char* text;
  };
  SetRect(a, 0, 0, 2, 1);
  SetRect(b, 1, 0.5, 3, 2);
  const Case cases[] = {
      {2, &a.PortL, "Merge not performed: the two objects are not on the same layer"},
      {0, &a.ViaPort, "Merge not performed: Cannot merge shapes with attached ports"},
      {0, &b.InternalPortH, "Merge not performed: Cannot merge shapes with attached ports"},
  };
  for (const Case& c : cases) {
    b.DLayer = c.dLayerB;
    *c.port = 0;
    EXPECT_FALSE(MergeShapes(a, b, message));
    EXPECT_EQ(message, c.text);
    *c.port = -1;
    EXPECT_EQ(a.Shape(), TNewShapeType::stNRectangle);
  }
}

} // namespace quelmar

#include <memory>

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

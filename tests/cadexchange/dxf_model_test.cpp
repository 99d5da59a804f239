/*
 * Checks the DXF entity model in memory: object axes, colours and layers, polyline closing, arc
 * extents, point queries and edits, merging, drawing, and number texts. For drawing, entities get
 * Map10 to turn units into pixels and a RecordingCanvas that keeps the calls as text, so the
 * comparison covers the coordinates and the order of the calls. Layers own their entities through
 * unique_ptr, so after a hand-over the tests look at them through raw pointers or the layer's
 * lists. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "cadexchange/dxf_drawing.h"

namespace quelmar {
namespace {

// Records the canvas calls as text.
class RecordingCanvas : public DxfCanvas {
public:
  std::vector<std::string> calls;
  void Line(TPoint a, TPoint b) override { Add("line", {a, b}); }
  void Ellipse(TPoint a, TPoint b) override { Add("ellipse", {a, b}); }
  void Arc(TPoint a, TPoint b, TPoint s, TPoint e) override { Add("arc", {a, b, s, e}); }
  void Polygon(const std::vector<TPoint>& p) override { Add("polygon", p); }
  void Polyline(const std::vector<TPoint>& p) override { Add("polyline", p); }
  void Pixel(TPoint p, TColor) override { Add("pixel", {p}); }
  // The alignment, the current font height and the text go before the point, so "Hi" at pixel
  // 10,90 with alignment 2 and font height 12 gives "text2/12 Hi 10,90".
  void TextOut(TPoint p, int align, const std::string& t) override {
    Add("text" + std::to_string(align) + "/" + std::to_string(FontHeight()) + " " + t, {p});
  }

private:
  // Takes the name by value because the points are appended to that same string, each as " x,y".
  void Add(std::string s, const std::vector<TPoint>& pts) {
    for (const TPoint& p : pts)
      s += " " + std::to_string(p.X) + "," + std::to_string(p.Y);
    calls.push_back(s);
  }
};

// Ten pixels per unit, y downward from 100.
TPoint Map10(const Point3D& p, const Matrix* m) {
  const Point3D q = m ? transform_point(p, *m) : p;
  // Pixel y grows downward, hence the subtraction: (1, 1) becomes (10, 90). lround takes halves
  // away from zero, so 49.5 becomes 50.
  return {static_cast<int>(std::lround(q.x * 10)), static_cast<int>(std::lround(100 - q.y * 10))};
}

// The tolerance absorbs rounding from the sines, cosines and square roots behind the compared
// values.
void ExpectPoint(const Point3D& a, const Point3D& b) {
  EXPECT_NEAR(a.x, b.x, 1e-12);
  EXPECT_NEAR(a.y, b.y, 1e-12);
  EXPECT_NEAR(a.z, b.z, 1e-12);
}

TEST(DxfModel, ArbitraryAxisRulePicksTheObjectAxes) {
  Point_ flat(WCS_Z, {1, 2, 3}, 1);
  // A normal along world z needs no conversion, which the model marks with a null matrix; code
  // using OCS_WCS has to allow for that.
  EXPECT_EQ(flat.OCS_WCS, nullptr);

  Point_ down({0, 0, -1}, {1, 2, 3}, 1);
  ASSERT_NE(down.OCS_WCS, nullptr);
  // For N = (0, 0, -1) the x axis is world y x N = (-1, 0, 0), and the y axis N x Ax = (0, 1, 0).
  ExpectPoint(transform_point({1, 0, 0}, *down.OCS_WCS), {-1, 0, 0});
  ExpectPoint(transform_point({0, 1, 0}, *down.OCS_WCS), {0, 1, 0});
  ExpectPoint(transform_point({0, 0, 1}, *down.OCS_WCS), {0, 0, -1});

  // |N.x| of 1/64 or more (after normalising) takes Ax from world z x N.
  const Point3D n = normalize3D({0.02, 0, 1});
  // 0.02 stays above 1/64 = 0.015625 after normalising, so object x maps to (0, 1, 0). The world y
  // rule would give a direction close to world x instead.
  Point_ tilted(n, {}, 1);
  ExpectPoint(transform_point({1, 0, 0}, *tilted.OCS_WCS), normalize3D(cross3D(WCS_Z, n)));

  std::vector<std::unique_ptr<Attrib_>> none;
  Insert_ plain(WCS_Z, {0, 0, 0}, {1, 1, 1}, 0, 1, none, "");
  // Unlike a point, a reference has a matrix even when it neither moves, turns nor scales
  // anything; here it is the identity.
  ASSERT_NE(plain.OCS_WCS, nullptr);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_DOUBLE_EQ(plain.OCS_WCS->val[i][j], i == j ? 1 : 0);

  // Turned by 90 degrees, scaled by 2, moved to (10, 0): (1, 0) lands at (10, 2).
  Insert_ placed(WCS_Z, {10, 0, 0}, {2, 2, 2}, 90, 1, none, "");
  ExpectPoint(transform_point({1, 0, 0}, *placed.OCS_WCS), {10, 2, 0});
}

TEST(DxfModel, ColoursFollowTheTableAndTheLayer) {
  Point_ p(WCS_Z, {}, 1);
  // setcolour goes from an RGB value to a table index, setcolour_index from an index to the RGB
  // value.
  p.setcolour(0x000000);
  EXPECT_EQ(p.colinx, 7);
  p.setcolour(0x808080);
  EXPECT_EQ(p.colinx, 12);
  p.setcolour_index(256);
  EXPECT_EQ(p.colour, 0xFF00FFu);
  p.setcolour_index(-3); // a switched-off layer keeps its colour
  EXPECT_EQ(p.colinx, -3);
  EXPECT_EQ(p.colour, 0x00FF00u);

  DXF_Layer layer("L");
  layer.layer_colinx = 3;
  // Indices 0 and 256 are replaced by the layer's index 3 when the entity is added; 7 is an
  // explicit colour and stays.
  for (int col : {0, 256, 7}) {
    auto e = std::make_unique<Point_>(WCS_Z, Point3D{}, col);
    const DXF_Entity* raw = e.get();
    layer.add_entity_to_layer(std::move(e));
    EXPECT_EQ(raw->colinx, col == 7 ? 7 : 3) << col;
  }
  // Three entities of one class leave a single name in the list.
  EXPECT_EQ(layer.entity_names, std::vector<std::string>{"Point_"});
}

TEST(DxfModel, PolylinesCloseOnARepeatedFirstPoint) {
  const std::vector<Point3D> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
  Polyline_ open(WCS_Z, square, 1, false);
  // The fourth point equals the first, so an open polyline drops it and becomes closed with 3
  // vertices. When closed is passed as true, all 4 points are kept.
  EXPECT_TRUE(open.closed);
  EXPECT_EQ(open.numvertices(), 3);
  Polyline_ closed(WCS_Z, square, 1, true);
  EXPECT_EQ(closed.numvertices(), 4);
  Polyline_ empty(WCS_Z, {}, 1, false);
  EXPECT_FALSE(empty.closed);
  // With no vertices there is no distance to measure, and 1e10 comes back as the "nothing near"
  // value.
  EXPECT_EQ(empty.closest_vertex_square_distance_2D({}), 1e10);
}

TEST(DxfModel, ArcExtentsWalkTheQuadrantsAndAlwaysEnd) {
  struct Case {
    double a1, a2;
    Point3D emax, emin;
  } cases[] = {
      {10,
       100,
       {std::cos(10 * M_PI / 180), 1, 0},
       {std::cos(100 * M_PI / 180), std::sin(10 * M_PI / 180), 0}},
      {0, 90, {1, 1, 0}, {0, 0, 0}},
      {361, 450, {std::cos(M_PI / 180), 1, 0}, {0, std::sin(M_PI / 180), 0}}, // beyond 360 degrees
      {-90, 0, {1, 0, 0}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    Arc_ arc(WCS_Z, {0, 0, 0}, 1, c.a1, c.a2, 1);
    // max_min_extents widens the box it is given, so the box starts inside out and the first point
    // replaces both limits.
    Point3D emax{-1e9, -1e9, -1e9}, emin{1e9, 1e9, 1e9};
    arc.max_min_extents(emax, emin);
    ExpectPoint(emax, c.emax);
    ExpectPoint(emin, c.emin);
  }
}

TEST(DxfModel, QueriesAndEdits) {
  Polyline_ tri(WCS_Z, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, 1, true);
  EXPECT_TRUE(tri.is_point_inside_object2D({1, 1, 0}));
  // (3, 3) lies within the bounding box but beyond the edge x + y = 4, so a box test alone would
  // fail here.
  EXPECT_FALSE(tri.is_point_inside_object2D({3, 3, 0}));
  ExpectPoint(tri.triangle_centre(), {4.0 / 3, 4.0 / 3, 0});
  // The old position has to match a vertex closely: an offset of 1e-15 is already refused, and the
  // triangle stays as it was.
  EXPECT_FALSE(tri.Move_point({4, 1e-15, 0}, {5, 0, 0}));
  EXPECT_TRUE(tri.Move_point({4, 0, 0}, {5, 0, 0}));
  ExpectPoint(tri.closest_vertex({4.9, 0.2, 0}), {5, 0, 0});
  tri.quantize_coords(2, 1); // x only, halves to even
  // Shifting after the quantising keeps the 0.25 from being rounded: x = 5 passes through
  // unchanged and ends at 5.25.
  tri.translate({0.25, 0, 0});
  ExpectPoint(tri.polypoints[1], {5.25, 0, 0});
  EXPECT_THROW(Polyline_(WCS_Z, {{0, 0, 0}, {1, 0, 0}}, 1, false).triangle_centre(), DXF_exception);
  Circle_ c(WCS_Z, {0, 0, 0}, 2, 1);
  // A point exactly on the circle counts as inside.
  EXPECT_TRUE(c.is_point_inside_object2D({2, 0, 0}));
  // The face refers to vertex 1 while the mesh has only vertex 0.
  EXPECT_THROW(Polyface_mesh_({{0, 0, 0}}, {polyface{{0, 1, -1, -1}}}, 1), DXF_exception);
}

TEST(DxfModel, MergeMovesEntitiesInReverseAndRelinksReferences) {
  DXF_Object target("T"), source("S");
  DXF_Layer& l = source.new_layer("A", false);
  for (double x : {1.0, 2.0, 3.0})
    l.add_entity_to_layer(std::make_unique<Point_>(WCS_Z, Point3D{x, 0, 0}, 1));
  EXPECT_THROW(source.new_layer("A", false), DXF_exception);
  EXPECT_THROW(source.add_entity_to_layer(std::make_unique<Point_>(WCS_Z, Point3D{}, 1), "B"), DXF_exception);
  target.merge_files(source);
  const DXF_Layer* a = target.layer("A");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->entity_lists[0]->entities.size(), 3u);
  // The entity added last, at x = 3, comes first after the merge.
  EXPECT_EQ(dynamic_cast<Point_&>(*a->entity_lists[0]->entities[0]).p1.x, 3.0);
  EXPECT_TRUE(source.layer("A")->entity_lists[0]->entities.empty());
  EXPECT_EQ(target.copy_to_strings(),
            (std::vector<std::string>{"T", "  0", "    Block_", "  A", "    Point_"}));
  // Layer "0" holds nothing but an empty Block_ list, so both disappear from the listing.
  target.remove_empty_layers_and_lists();
  EXPECT_EQ(target.copy_to_strings(), (std::vector<std::string>{"T", "  A", "    Point_"}));
}

TEST(DxfModel, DrawsThroughTheMapping) {
  RecordingCanvas canvas;
  Circle_(WCS_Z, {5, 5, 0}, 2, 1).Draw(canvas, Map10, nullptr);
  // The circle's corner (4.95, 4.95) maps to 49.5 and 50.5, which round to pixel 50,51.
  Circle_(WCS_Z, {5, 5, 0}, 0.05, 1).Draw(canvas, Map10, nullptr);           // under two pixels: one pixel
  Text_(WCS_Z, {1, 1, 0}, {}, "T", 0.01, 1, 0).Draw(canvas, Map10, nullptr); // no height: nothing
  Text_(WCS_Z, {1, 1, 0}, {}, "Hi", 1, 1, 2).Draw(canvas, Map10, nullptr);
  // The canvas gets the corners of the full circle's box, then the start point (1, 0) and the end
  // point (0, 1).
  Arc_(WCS_Z, {0, 0, 0}, 1, 0, 90, 1).Draw(canvas, Map10, nullptr);
  Polyline_(WCS_Z, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1, true).Draw(canvas, Map10, nullptr);
  // A 2 by 2 mesh is drawn as two lines along the rows, then two along the columns.
  Polygon_mesh_({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, 2, 2, 0, 1).Draw(canvas, Map10, nullptr);
  EXPECT_EQ(canvas.calls,
            (std::vector<std::string>{"ellipse 30,70 70,30", "pixel 50,51", "text2/12 Hi 10,90",
                                      "arc -10,110 10,90 10,100 0,90", "polygon 0,100 10,100 10,90",
                                      "polyline 0,100 10,100", "polyline 0,90 10,90", "polyline 0,100 0,90",
                                      "polyline 10,100 10,90"}));
  EXPECT_EQ(canvas.PenColour(), colour_table[1]);

  // A block drawn through a reference: base point (1, 1) brought to the insertion point (5, 0).
  DXF_Object d;
  auto block = std::make_unique<Block_>("B", Point3D{1, 1, 0});
  block->entities.push_back(std::make_unique<Line_>(Point3D{1, 1, 0}, Point3D{2, 1, 0}, 1));
  d.create_or_find_layer("0").add_entity_to_layer(std::move(block));
  std::vector<std::unique_ptr<Attrib_>> none;
  Insert_ ref(WCS_Z, {5, 0, 0}, {1, 1, 1}, 0, 1, none, "B");
  // The reference knows its block only by name until this call finds it in the list, so it comes
  // before Draw. The line from (1, 1) to (2, 1) then lands at (5, 0) to (6, 0).
  ref.update_block_links(d.layer("0")->entity_lists[0].get());
  RecordingCanvas c2;
  ref.Draw(c2, Map10, nullptr);
  EXPECT_EQ(c2.calls, std::vector<std::string>{"line 50,100 60,100"});
  Insert_ missing(WCS_Z, {}, {1, 1, 1}, 0, 1, none, "NONE");
  EXPECT_THROW(missing.update_block_links(d.layer("0")->entity_lists[0].get()), DXF_exception);
  std::vector<std::unique_ptr<Attrib_>> many(17);
  EXPECT_THROW(Insert_(WCS_Z, {}, {1, 1, 1}, 0, 1, many, "B"), DXF_exception);
  EXPECT_EQ(many.size(), 17u); // refused attributes stay the caller's
}

TEST(DxfModel, NumberTexts) {
  struct Case {
    double v;
    // Three decimals are the norm, but 0.00035 would vanish that way and keeps its digits. Longer
    // values are cut to seven significant digits, 12345678 needs an exponent, and negative zero
    // loses its sign.
    const char* text;
  } cases[] = {{12.5, "12.500"},         {0, "0.000"},
               {-0.0, "0.000"},          {0.00035, "0.00035"},
               {1234567, "1234567.000"}, {-1.23456789, "-1.234568"},
               {12345678, "1.234568E7"}, {0.001234567891, "0.001234568"}};
  for (const Case& c : cases)
    EXPECT_EQ(float_to_dxf(c.v), c.text) << c.v;
  EXPECT_EQ(point_to_text({1, -2.5, 1234.567}), "(1.00, -2.50, 1234.57)");
  Solid_ s(WCS_Z, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, 1, 2.5);
  EXPECT_EQ(s.details(),
            "Solid_\r\nWCS\r\nClosed\r\n(0.00, 0.00, 0.00)\r\n(1.00, 0.00, 0.00)\r\n(1.00, 1.00, "
            "0.00)\r\nThickness\t2.500");
}

} // namespace
} // namespace quelmar

/*
 * Chart geometry, grid primitives, legend layout, marker shapes and the data series are checked
 * without drawing anything. The grid functions return lists of items, so the tests pick out items
 * by kind or caption and compare exact pixels, which pins down each choice between Trunc and
 * Round. The series tests then follow the point storage, the repaint requests sent to an attached
 * chart, and the two-way link between chart and series, which either side may break by being
 * destroyed first.
 */
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "charts/smith_chart.h"

namespace quelmar {
namespace {

constexpr double Pi = std::numbers::pi;

TEST(SmithChart, PointMappingOfA400By300Control) {
  // The square starts at the control's own position, not at the middle of the control.
  struct Case {
    bool polar;
    double angle, magnitude;
    int x, y;
  } cases[] = {
      {false, 0, 0, 150, 160},       {false, 0, 1, 290, 160},   {false, Pi / 2, 1, 150, 20},
      {false, -Pi / 2, 1, 150, 300}, {false, Pi, 0.5, 80, 160}, {true, 0, 1, 150, 20},
      {true, Pi / 2, 1, 290, 160},   {true, Pi, 1, 150, 300},   {true, -Pi / 2, 0.5, 80, 160},
      {false, Pi / 4, 1, 249, 61}, // 140 cos 45 = 98.99
  };
  for (const Case& c : cases) {
    // The smaller side less 20 gives D = 300 - 20 = 280 and r = 140, so the centre is (10 + 140,
    // 20 + 140) = (150, 160). Smith angles start at the right and run counter-clockwise; polar
    // angles start at the top and run clockwise, so Pi / 2 lands at x = 290 there.
    TSmithGeometry g{10, 20, 400, 300, c.polar};
    ASSERT_EQ(g.D(), 280);
    ASSERT_EQ(g.r(), 140);
    EXPECT_EQ(g.getXPoint(c.angle, c.magnitude), c.x) << c.polar << " " << c.angle;
    EXPECT_EQ(g.getYPoint(c.angle, c.magnitude), c.y) << c.polar << " " << c.angle;
  }
}

// Returns the nth match, counting from 0, or null. The && chain lowers nth only when kind and
// caption both match, so other items don't use up the count. The pointer refers into items, which
// must outlive it.
const TGridItem* FindText(const std::vector<TGridItem>& items, const std::string& caption, int nth = 0) {
  for (const TGridItem& i : items)
    if (i.kind == TGridItem::Text && i.Caption == caption && nth-- == 0) return &i;
  return nullptr;
}

// The copies keep the order of the grid list, and the tests rely on that when they address
// circles, arcs and spokes by index.
std::vector<TGridItem> ItemsOf(const std::vector<TGridItem>& items, TGridItem::Kind kind) {
  std::vector<TGridItem> out;
  for (const TGridItem& i : items)
    if (i.kind == kind) out.push_back(i);
  return out;
}

TEST(SmithChart, ResistanceCirclesAndLabels) {
  const auto items = SmithGrid(TSmithGeometry{0, 0, 400, 300, false}, true, 12);
  const auto ellipses = ItemsOf(items, TGridItem::Ellipse);
  ASSERT_EQ(ellipses.size(), 11u); // the outer circle, then R = 0.2 .. 1 and 2 .. 10
  EXPECT_EQ(ellipses[0].Box, (TChartRect{0, 0, 280, 280}));
  EXPECT_TRUE(ellipses[0].Outline);
  // A circle for R has radius 140 / (R + 1) and touches the right end x = 280. For R = 1 the
  // radius is 70, so the box runs from 280 - 140 = 140 to 280 across and 140 - 70 to 140 + 70
  // down.
  EXPECT_EQ(ellipses[5].Box, (TChartRect{140, 70, 280, 210})); // R = 1
  EXPECT_EQ(ellipses[6].Box, (TChartRect{187, 93, 280, 187})); // R = 2: 140/3 = 46.67
  ASSERT_NE(FindText(items, "1"), nullptr);
  EXPECT_EQ(FindText(items, "1")->At, (TPixel{143, 140}));
  for (const char* label : {"0.2", "0.4", "0.6", "0.8", "2", "4", "6", "8", "10"})
    EXPECT_NE(FindText(items, label), nullptr) << label;
  EXPECT_TRUE(FindText(items, "1")->Filled); // opaque labels over the circles
}

TEST(SmithChart, ReactanceArcsAndLabelsForTwoSizes) {
  // X > 0 runs from its end E on the outer circle to the right end; X < 0 the other way.
  // E uses Trunc for the runs 0.2 i and Round for the runs 2 i; labels always Trunc.
  struct Case {
    int size;         // square control
    int arc;          // index among the 20 arcs: runs 0.2 i, 2 i, -0.2 i, -2 i
    const char* text; // its label
    TChartRect box;
    TPixel start, end, label;
  } cases[] = {
      {300, 0, "0.2", {-420, -1260, 980, 140}, {11, 87}, {280, 140}, {-3, 73}},
      {300, 2, "0.6", {47, -326, 513, 140}, {75, 17}, {280, 140}, {61, 3}}, // Round would give 74, 16
      {300, 4, "1", {140, -140, 420, 140}, {140, 0}, {280, 140}, {126, -14}},
      {300, 5, "2", {210, 0, 350, 140}, {224, 28}, {280, 140}, {226, 14}},
      {300, 6, "4", {245, 70, 315, 140}, {264, 74}, {280, 140}, {265, 61}}, // Trunc would give 263, 75
      {300, 15, "-2", {210, 140, 350, 280}, {280, 140}, {224, 252}, {226, 250}},
      {399, 0, "0.2", {-566, -1701, 1324, 189}, {15, 117}, {379, 189}, {1, 103}},
      {399, 5, "2", {285, 1, 473, 189}, {302, 38}, {379, 189}, {304, 24}}, // r/X = 94.5 rounds to 94
      {399, 6, "4", {332, 95, 426, 189}, {356, 100}, {379, 189}, {357, 87}},
  };
  for (const Case& c : cases) {
    // An arc for X lies on a circle of radius r / |X| centred straight above or below the right
    // end. For X = 0.2 and r = 140 the radius is 700, so the box spans 280 - 700 = -420 to 980
    // across and reaches up to 140 - 1400 = -1260.
    const auto items = SmithGrid(TSmithGeometry{0, 0, c.size, c.size, false}, true, -12);
    const auto arcs = ItemsOf(items, TGridItem::Arc);
    ASSERT_EQ(arcs.size(), 20u);
    const TGridItem& a = arcs[static_cast<std::size_t>(c.arc)];
    EXPECT_EQ(a.Box, c.box) << c.size << " " << c.text;
    EXPECT_EQ(a.Start, c.start) << c.size << " " << c.text;
    EXPECT_EQ(a.End, c.end) << c.size << " " << c.text;
    // A positive caption such as "2" occurs twice, first on the resistance circle and then on the
    // reactance arc, so the second match is wanted. Captions with a minus sign belong to
    // reactances alone.
    const TGridItem* label = FindText(items, c.text, c.text[0] == '-' ? 0 : 1); // after the R label
    ASSERT_NE(label, nullptr) << c.text;
    EXPECT_EQ(label->At, c.label) << c.size << " " << c.text;
  }
}

TEST(SmithChart, LabelsOffDrawsNoText) {
  for (bool polar : {false, true}) {
    const auto items = SmithGrid(TSmithGeometry{0, 0, 200, 200, polar}, false, 12);
    EXPECT_TRUE(ItemsOf(items, TGridItem::Text).empty());
  }
}

TEST(SmithChart, PolarRingsSpokesAndLabels) {
  // D = 379: rings on b = 37 centred at 185, spokes at r = 189.
  const auto items = SmithGrid(TSmithGeometry{0, 0, 399, 420, true}, true, 12);
  const auto ellipses = ItemsOf(items, TGridItem::Ellipse);
  ASSERT_EQ(ellipses.size(), 5u);
  // The ring radii are multiples of b = 379 / 10 = 37. Here it is 4 * 37 = 148 around 185, giving
  // 37 to 333; the innermost ring has radius 37 and gives 148 to 222.
  EXPECT_EQ(ellipses[1].Box, (TChartRect{37, 37, 333, 333}));
  EXPECT_EQ(ellipses[4].Box, (TChartRect{148, 148, 222, 222}));
  const auto spokes = ItemsOf(items, TGridItem::Line);
  ASSERT_EQ(spokes.size(), 36u);
  EXPECT_EQ(spokes[0].Start, (TPixel{189, 189}));
  EXPECT_EQ(spokes[0].End, (TPixel{378, 189}));
  EXPECT_EQ(spokes[9].End, (TPixel{189, 378}));
  EXPECT_EQ(spokes[18].End, (TPixel{0, 189}));
  EXPECT_EQ(spokes[27].End, (TPixel{188, 0})); // cos 270 deg is -1.8e-16: Trunc takes 188
  const auto texts = ItemsOf(items, TGridItem::Text);
  ASSERT_EQ(texts.size(), 36u);
  std::vector<std::string> clockwise;
  for (const TGridItem& t : texts)
    clockwise.push_back(t.Caption);
  // Label k carries 90 + 10 k degrees, wrapped into the range above -180 up to 180: k = 10 gives
  // 190 - 360 = -170, and k = 27 gives 360 - 360 = 0.
  EXPECT_EQ(clockwise[0], "90");
  EXPECT_EQ(clockwise[9], "180");
  EXPECT_EQ(clockwise[10], "-170");
  EXPECT_EQ(clockwise[18], "-90");
  EXPECT_EQ(clockwise[27], "0");
  EXPECT_EQ(clockwise[35], "80");
  EXPECT_EQ(texts[0].At, (TPixel{382, 189}));
}

TEST(SmithChart, TinyControlStillGivesAGrid) {
  // Sizes 0 and 10 are below the 20 pixels that D loses against the control, so nothing is left
  // for a diameter, yet a grid must still come back.
  for (int size : {0, 10, 30})
    for (bool polar : {false, true})
      EXPECT_FALSE(SmithGrid(TSmithGeometry{0, 0, size, size, polar}, true, 12).empty());
}

TEST(SmithChart, LegendBoxFitsOrIsLeftOut) {
  TChartRect box;
  ASSERT_TRUE(LegendBox({0, 0, 400, 300}, 6, 6, 50, 16, 2, box));
  // The right edge is 400 - 6 = 394 and the left 394 - 82 = 312. Two rows of 16 below the top
  // margin end at 6 + 32 = 38.
  EXPECT_EQ(box, (TChartRect{312, 6, 394, 38})); // width 50 + 16 + 8 + 8
  EXPECT_EQ(LegendMarkerRect(box, 16), (TChartRect{313, 7, 338, 21}));
  EXPECT_FALSE(LegendBox({0, 0, 400, 300}, 6, 6, 50, 16, 0, box));
  EXPECT_FALSE(LegendBox({0, 0, 400, 39}, 6, 6, 50, 16, 2, box)); // bottom 38 beyond 37
  // The right edge would be 80 - 6 = 74 and the left 74 - 82 = -8, which is beyond the limit of
  // -2.
  EXPECT_FALSE(LegendBox({0, 0, 80, 300}, 6, 6, 50, 16, 2, box)); // starts left of -2
  EXPECT_TRUE(LegendBox({0, 0, 400, 39}, 6, 6, 50, 16, 1, box));
  EXPECT_TRUE(LegendBox({0, 0, 400, 40}, 6, 6, 50, 16, 2, box));
}

TEST(SmithChart, MarkerShapesOfTheSevenKinds) {
  TPointAttr a;
  a.HSize = a.VSize = 8; // sx = 4, sx1 = 5
  struct Case {
    int kind;
    TMarkerShape::Kind shape;
    std::vector<TPixel> points;
  } cases[] = {
      {ptRectangle, TMarkerShape::Rectangle, {}},
      {ptCustom, TMarkerShape::Rectangle, {}},
      {ptEllipse, TMarkerShape::Ellipse, {}},
      {ptDiamond, TMarkerShape::Polygon, {{50, 46}, {54, 50}, {50, 54}, {46, 50}}},
      {ptCross, TMarkerShape::Lines, {{46, 50}, {55, 50}, {50, 46}, {50, 55}}},
      {ptTriangle, TMarkerShape::Polygon, {{50, 46}, {54, 54}, {46, 54}}},
      {ptDownTriangle, TMarkerShape::Polygon, {{46, 46}, {54, 46}, {50, 54}}},
  };
  for (const Case& c : cases) {
    a.Kind = c.kind;
    const TMarkerShape m = MarkerShape(a, 50, 50);
    EXPECT_EQ(m.kind, c.shape) << c.kind;
    // The far side of the box lies one pixel further out than the near side: 50 - 4 = 46 but 50 +
    // 5 = 55. The cross uses the same reach, while the polygons stay at 4 on both sides.
    EXPECT_EQ(m.Box, (TChartRect{46, 46, 55, 55})) << c.kind;
    EXPECT_EQ(m.Points, c.points) << c.kind;
  }
}

struct Counts {
  int invalidate = 0, update = 0;
};

// The callbacks hold a reference to n, so the counters must live as long as the chart can still
// call them.
void Hook(TSmithChart& chart, Counts& n) {
  chart.OnInvalidate = [&n] { ++n.invalidate; };
  chart.OnUpdate = [&n] { ++n.update; };
}

TEST(PolarDataSeries, GrowsInStepsOf32) {
  TPolarDataSeries s;
  EXPECT_EQ(s.Capacity(), 32);
  EXPECT_EQ(s.ArraySize(), 33u);
  for (int i = 0; i < 32; ++i)
    s.AddXY(i, i);
  EXPECT_EQ(s.Capacity(), 32);
  s.AddXY(32, 32);
  EXPECT_EQ(s.Capacity(), 64);
  EXPECT_EQ(s.ArraySize(), 65u);
  std::vector<double> x(40, 1.0), y(40, 2.0);
  s.AddXYArrays(x.data(), y.data(), 40); // 33 + 40 >= 64: grows by (40 div 32 + 1) 32
  EXPECT_EQ(s.Capacity(), 128);
  EXPECT_EQ(s.Count(), 73);
  s.SetCapacity(0);
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Capacity(), 32);
  s.SetCapacity(-5); // never a negative count
  EXPECT_EQ(s.Count(), 0);
  // The request is rounded up by (70 div 32 + 1) * 32 = 96. The same rule turns a request for 0
  // into 32, so the array is never without room.
  s.SetCapacity(70);
  EXPECT_EQ(s.Capacity(), 96);
}

TEST(PolarDataSeries, PointOperationsAndBounds) {
  TPolarDataSeries s;
  for (double v : {1.0, 2.0, 3.0, 4.0, 5.0})
    s.AddXY(v, 10 * v);
  EXPECT_TRUE(s.ValidMinMax);
  EXPECT_EQ(s.XMin, 1);
  EXPECT_EQ(s.XMax, 5);
  EXPECT_EQ(s.YMax, 50);
  // Captures s by reference, so each call lists the points as they are at that moment.
  auto xs = [&s] {
    std::vector<double> v;
    for (int i = 0; i < s.Count(); ++i)
      v.push_back(s.XAt(i));
    return v;
  };
  s.InsertXY(1, 9, 0);
  EXPECT_EQ(xs(), (std::vector<double>{1, 9, 2, 3, 4, 5}));
  EXPECT_EQ(s.XMax, 9);
  EXPECT_EQ(s.YMin, 0);
  s.InsertXY(7, 0, 0); // beyond the count: nothing
  s.InsertXY(-1, 0, 0);
  EXPECT_EQ(s.Count(), 6);
  s.ReplaceXY(0, 7, 7);
  // Adding and inserting can only widen the bounds, so they are kept up to date. A replaced point
  // may have been an extreme, so the bounds are marked as stale instead.
  EXPECT_FALSE(s.ValidMinMax);
  s.Delete(2);
  EXPECT_EQ(xs(), (std::vector<double>{7, 9, 3, 4, 5}));
  // The ends may come in either order and both are included: 3 and 1 remove the indices 1 to 3,
  // leaving 7 and 5.
  s.DeleteRange(3, 1);
  EXPECT_EQ(xs(), (std::vector<double>{7, 5}));
  s.DeleteRange(1, 10); // to the end: the count drops to the start
  EXPECT_EQ(xs(), (std::vector<double>{7}));
  // The range starts behind the last point, so nothing is removed.
  s.DeleteRange(5, 6);
  EXPECT_EQ(s.Count(), 1);
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
}

TEST(PolarDataSeries, RepaintRules) {
  TSmithChart chart;
  Counts n;
  Hook(chart, n);
  TPolarDataSeries s;
  s.SetPlot(&chart);
  ASSERT_EQ(chart.fSeries.size(), 1u);
  s.AddXY(0, 1); // single-point edits paint at once
  EXPECT_EQ(n.invalidate, 1);
  EXPECT_EQ(n.update, 1);
  s.SetLegend("Trace 9"); // shows at the next repaint only
  EXPECT_EQ(n.invalidate, 1);
  s.SetActive(false);
  s.AddXY(1, 1); // inactive: updated, not invalidated
  EXPECT_EQ(n.invalidate, 1);
  EXPECT_EQ(n.update, 2);
  // Switching the active state sends no request of its own: the counter is still 1 until the
  // unlock below raises it to 2.
  s.SetActive(true);
  s.SetLockInvalidate(true);
  s.AddXY(2, 1);
  s.Delete(0);
  EXPECT_EQ(n.update, 2);
  s.SetLockInvalidate(false); // unlocking repaints once
  EXPECT_EQ(n.invalidate, 2);
  const std::vector<double> x{1, 2}, y{1, 1};
  s.AddXYArrays(x.data(), y.data(), 2); // invalidated, not painted at once
  EXPECT_EQ(n.invalidate, 3);
  EXPECT_EQ(n.update, 2);
  chart.SetLegendVisible(false); // unchanged: nothing
  EXPECT_EQ(n.invalidate, 3);
  chart.SetAxisDisplay(false); // always
  EXPECT_EQ(n.invalidate, 4);
}

TEST(PolarDataSeries, AttachmentOrderAndLifetime) {
  // Held by pointer so that the chart can be destroyed while its series are still alive.
  auto chart = std::make_unique<TSmithChart>();
  TPolarDataSeries a, b, c;
  for (TPolarDataSeries* s : {&a, &b, &c})
    s->SetPlot(chart.get());
  // The end of the list is the front, and SendToBack moves a series to index 0.
  a.BringToFront();
  EXPECT_EQ(chart->fSeries, (std::vector<TSmithDataSeries*>{&b, &c, &a}));
  a.SendToBack();
  EXPECT_EQ(chart->fSeries, (std::vector<TSmithDataSeries*>{&a, &b, &c}));
  {
    TPolarDataSeries d;
    d.SetPlot(chart.get());
    EXPECT_EQ(chart->fSeries.size(), 4u);
  } // a destroyed series leaves the list
  EXPECT_EQ(chart->fSeries.size(), 3u);
  b.SetPlot(nullptr);
  EXPECT_EQ(chart->fSeries, (std::vector<TSmithDataSeries*>{&a, &c}));
  chart.reset(); // a destroyed chart detaches its series
  // The series hold a plain pointer to the chart. It must be null by now, or the AddXY below would
  // reach a destroyed chart.
  EXPECT_EQ(a.Plot(), nullptr);
  a.AddXY(1, 1);
  EXPECT_EQ(a.Count(), 1);
}

} // namespace
} // namespace quelmar

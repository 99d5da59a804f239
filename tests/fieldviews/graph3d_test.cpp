// The pseudo-3D graph on small fixtures: scaling and projection, depth order and the view
// percentage, band colours, the property clamps and the fixed error texts.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "fieldviews/graph3d.h"

namespace quelmar {
namespace {

class RecordingCanvas : public TGraphCanvas {
public:
  void Fill(std::uint32_t) override { polygons.clear(); }
  void Polygon(const std::array<TScreenPoint, 4>& points, std::uint32_t pen, bool) override {
    polygons.push_back(points);
    pens.push_back(pen);
  }
  void Line(TScreenPoint, TScreenPoint, std::uint32_t, bool) override {}
  void Text(TScreenPoint, const std::string&, std::uint32_t) override {}
  void Frame(int, int) override {}
  std::vector<std::array<TScreenPoint, 4>> polygons;
  std::vector<std::uint32_t> pens;
};

// Rows k = 0 .. rows - 1 along Y = k, samples along X = 0 .. n - 1, values v(k, j).
void Fill(TGraph3D& g, int rows, int n, const std::function<float(int, int)>& v) {
  for (int k = 0; k < rows; ++k) {
    auto line = std::make_unique<TGraphLine>(n);
    line->StartPoint = MakeGraphPoint(0, static_cast<float>(k), 0);
    line->StopPoint = MakeGraphPoint(static_cast<float>(n - 1), static_cast<float>(k), 0);
    for (int j = 0; j < n; ++j)
      line->SetVal(j, v(k, j));
    g.AddLine(std::move(line));
  }
}

TEST(Graph3D, ScalesToHundredAndProjectsObliquely) {
  TGraph3D g;
  g.SetSize(200, 200);
  g.SetTheta(90);
  g.SetPhi(360); // seen from the side: screen y is the value
  Fill(g, 2, 2, [](int k, int j) { return static_cast<float>(10 * (k + j)); });
  RecordingCanvas canvas;
  g.Draw(canvas);
  ASSERT_EQ(g.Trapezes().size(), 1u);
  const TGraphTrapeze& t = g.Trapezes()[0];
  // Corners (0,0), (0,1), (1,1), (1,0) of (line, sample) scaled to 0..100 on every axis.
  EXPECT_FLOAT_EQ(t.Corners[1].X, 100);
  EXPECT_FLOAT_EQ(t.Corners[3].Y, 100);
  EXPECT_FLOAT_EQ(t.Corners[2].Z, 100);
  EXPECT_FLOAT_EQ(t.Centre.Z, 50);
  // Scale 200 * 0.55 / 100 = 1.1 pixels per unit; x to the right, the value upwards.
  EXPECT_EQ(t.ScreenPoints[1].x - t.ScreenPoints[0].x, 110);
  EXPECT_EQ(t.ScreenPoints[0].y - t.ScreenPoints[2].y, 110);
  // The centroid falls on the centre of the control.
  EXPECT_EQ(g.ProjectPoint(MakeGraphPoint(50, 50, 50)).x, 100);
  EXPECT_EQ(g.ProjectPoint(MakeGraphPoint(50, 50, 50)).y, 100);
  EXPECT_EQ(g.LabMaxcaption, "Max 20");
  EXPECT_EQ(g.Eymintext, "0");
}

TEST(Graph3D, SortsNearestFirstAndDrawsFarToNear) {
  TGraph3D g;
  g.SetSize(200, 200);
  g.SetTheta(360); // eye far along +X
  g.SetPhi(360);
  Fill(g, 3, 11, [](int k, int j) { return static_cast<float>(k * j); });
  RecordingCanvas canvas;
  g.Draw(canvas);
  const auto& t = g.Trapezes();
  ASSERT_EQ(t.size(), 20u);
  for (std::size_t i = 1; i < t.size(); ++i)
    EXPECT_GE(t[i - 1].Centre.X, t[i].Centre.X - 1e-3f) << i; // nearest (largest X) first
  ASSERT_EQ(canvas.polygons.size(), 20u);
  EXPECT_EQ(canvas.polygons.front(), t.back().ScreenPoints); // the farthest is painted first

  g.SetViewPercentage(50);
  g.Draw(canvas);
  ASSERT_EQ(canvas.polygons.size(), 10u); // the 10 farthest cells only
  EXPECT_EQ(canvas.polygons.back(), t[10].ScreenPoints);

  g.SetViewPercentage(100);
  g.SetFirstLine(1);
  g.SetLastLine(1);
  g.Draw(canvas);
  EXPECT_EQ(canvas.polygons.size(), 10u); // the cells between lines 1 and 2
}

TEST(Graph3D, DefaultViewHoldsASparseSurfaceThatFits) {
  // A 50 x 50 floor with one ridge, like a current on a single strip: the centroid lies near the
  // floor, and centring it alone lifts a ridge at the back past the top of the control. The
  // default view (angles 60 and 330, zoom 0.55) shows the whole surface, wherever the ridge is.
  struct Case {
    const char* where;
    int row, sample;
  } cases[] = {{"back corner", 2, 2}, {"front corner", 47, 47}, {"middle", 25, 25}};
  for (const Case& c : cases) {
    TGraph3D g;
    g.SetSize(560, 460);
    Fill(g, 50, 50, [&](int k, int j) { return k == c.row && std::abs(j - c.sample) < 3 ? 1.0f : 0.0f; });
    RecordingCanvas canvas;
    g.Draw(canvas);
    int top = g.Height(), bottom = 0, left = g.Width(), right = 0;
    for (const TGraphTrapeze& t : g.Trapezes())
      for (const TScreenPoint& p : t.ScreenPoints) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
        left = std::min(left, p.x);
        right = std::max(right, p.x);
      }
    EXPECT_GE(top, 0) << c.where;
    EXPECT_LT(bottom, g.Height()) << c.where;
    EXPECT_GE(left, 0) << c.where;
    EXPECT_LT(right, g.Width()) << c.where;
  }
}

TEST(Graph3D, BandsColourByTheCentresLevel) {
  TGraph3D g;
  g.SetSize(200, 200);
  g.SetUseColors(true);
  // Centres at levels 70 and 99 on the 0..100 value scale.
  const float v[2][3] = {{0, 100, 100}, {80, 100, 96}};
  Fill(g, 2, 3, [&](int k, int j) { return v[k][j]; });
  RecordingCanvas canvas;
  g.Draw(canvas);
  for (const TGraphTrapeze& t : g.Trapezes()) {
    if (t.Centre.Z < 80)
      EXPECT_EQ(t.Color, 25u); // band 0: 70 %
    else
      EXPECT_EQ(t.Color, 0x00FFFFu); // no band reaches 99: band 9
  }
  g.SetWaterLevel(TWaterlevel::wlBelow, 50); // peaks cut flat at 50: band 0 everywhere
  g.Draw(canvas);
  for (const TGraphTrapeze& t : g.Trapezes())
    EXPECT_EQ(t.Color, 25u);
  g.SetIsodose(3, 40, clNone); // level only
  EXPECT_EQ(g.GetIsodoseValue(3), 40);
  EXPECT_EQ(g.GetIsodoseColor(3), 100u);
}

TEST(Graph3D, FlatFieldDrawsAndDegenerateGridIsRefused) {
  TGraph3D flat;
  Fill(flat, 2, 3, [](int, int) { return 0.0f; });
  RecordingCanvas canvas;
  flat.Draw(canvas);
  EXPECT_EQ(flat.Trapezes().size(), 2u);

  TGraph3D line; // every row at the same Y, values not constant
  for (int k = 0; k < 2; ++k) {
    auto l = std::make_unique<TGraphLine>(3);
    l->SetVal(1, static_cast<float>(k + 1));
    line.AddLine(std::move(l));
  }
  try {
    line.Draw(canvas);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "Bad values: no range while building graph; Try again raising the number of samples");
  }
  EXPECT_TRUE(line.Trapezes().empty());
}

TEST(Graph3D, PropertiesClampAndWrap) {
  TGraph3D g;
  const struct { int set, get; } angles[] = {{-30, 330}, {370, 10}, {360, 360}, {45, 45}};
  for (const auto& a : angles) {
    g.SetTheta(a.set);
    EXPECT_EQ(g.Theta(), a.get) << a.set;
    g.SetPhi(a.set);
    EXPECT_EQ(g.Phi(), a.get) << a.set;
  }
  g.SetZoomX(5);
  EXPECT_FLOAT_EQ(g.ZoomX(), 3);
  g.SetZoomY(0.01f);
  EXPECT_FLOAT_EQ(g.ZoomY(), 0.1f);
  g.SetViewPercentage(0);
  EXPECT_EQ(g.ViewPercentage(), 1);
}

TEST(Graph3D, ErrorsCarryTheirTexts) {
  TGraph3D g;
  Fill(g, 1, 4, [](int, int) { return 0.0f; });
  TGraphLine line(2);
  const struct {
    std::function<void()> call;
    const char* text;
  } cases[] = {
      {[] { TGraphLine bad(1); }, "Cannot create a TGraphLine with 1 value(s)"},
      {[&] { line.Vals(2); }, "Index out of bounds: 2"},
      {[&] { line.X(-1); }, "Index out of bounds: -1"},
      {[&] { g.AddLine(std::make_unique<TGraphLine>(3)); }, "Given line does not match: wrong length"},
      {[&] { g.SetIsodose(10, 50, 0); }, "Isodose-index must be between 0 and 9"},
      {[&] { g.SetIsodose(1, 101, 0); }, "Isodose-percentage must be betwenn 0 and 100"},
      {[&] { g.SetWaterLevel(TWaterlevel::wlAbove, -1); }, "Waterlevel-percentage must be betwenn 0 and 100"},
      {[&] { g.GetIsodoseValue(10); }, "GetIsodoseValue was given invalid index"},
      {[&] { g.GetIsodoseColor(-1); }, "GetIsodoseColor was given invalid index"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

} // namespace
} // namespace quelmar

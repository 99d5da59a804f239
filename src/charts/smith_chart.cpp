/*
 * Turns chart geometry into pixel positions and drawing primitives, and keeps the series of points
 * that a chart shows. The geometry functions hold no state and return plain data for a painter.
 * Chart and series point at each other without ownership: SetPlot links both sides, and either
 * destructor detaches the other side. Point edits work on two parallel arrays, widen the bounds or
 * mark them stale through ValidMinMax, and reach the painter through the chart's hooks.
 */
#include "charts/smith_chart.h"

#include <algorithm>
#include <cmath>

#include "platform/number_text.h"

namespace quelmar {

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kPi = 3.141592653589793;

// Round to nearest, ties to even; a pixel far off the canvas (or NaN from a bad point) is
// pinned so that no drawing step overflows.
int Px(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::clamp(v, -1e7, 1e7);
  return static_cast<int>(std::nearbyint(v));
}
// Cuts toward zero where Px rounds, so 2.9 gives 2 and -2.9 gives -2. SmithGrid uses both, and
// exchanging them moves lines by a pixel.
int TruncPx(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::trunc(std::clamp(v, -1e7, 1e7)));
}

TChartRect Normalised(int l, int t, int r, int b) {
  return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

} // namespace

// The margin of 20 is taken once from the shorter side: the default 100 x 100 control gives D = 80
// and r = 40.
int TSmithGeometry::D() const {
  return std::min(Width, Height) - 20;
}

// Pixel y grows downwards, so the Smith angle is negated: angle pi/2 at magnitude 1 with r = 40
// gives y = Top + 40 - 40, the top of the circle. The polar angle is only shifted by a quarter
// turn, which puts 0 at the top and makes it grow clockwise.
int TSmithGeometry::getXPoint(double x, double y) const {
  const double a = PolarPlot ? x - kHalfPi : -x;
  const int rr = r();
  return rr + Px(y * rr * std::cos(a)) + Left;
}

int TSmithGeometry::getYPoint(double x, double y) const {
  const double a = PolarPlot ? x - kHalfPi : -x;
  const int rr = r();
  return rr + Px(y * rr * std::sin(a)) + Top;
}

std::vector<TGridItem> SmithGrid(const TSmithGeometry& g, bool labels, int fontHeight) {
  std::vector<TGridItem> items;
  const int L = g.Left, T = g.Top, D = g.D(), r = g.r();
  const double rd = r;
  auto text = [&](int x, int y, std::string caption, bool opaque) {
    TGridItem t;
    t.kind = TGridItem::Text;
    t.At = {x, y};
    t.Caption = std::move(caption);
    t.Filled = opaque;
    items.push_back(std::move(t));
  };
  TGridItem outer;
  outer.kind = TGridItem::Ellipse;
  outer.Box = {L, T, L + D, T + D};
  outer.Outline = true;
  // First in the list because it is filled; drawn later, it would cover the grid inside it.
  items.push_back(outer);

  if (!g.PolarPlot) {
    // Constant-resistance circles: centre r(R/(R+1)) right of the chart centre, radius r/(R+1).
    for (int run = 0; run < 2; ++run)
      for (int i = 1; i <= 5; ++i) {
        // R runs 0.2 to 1.0, then 2 to 10, so each filled circle lies inside the one before and
        // does not hide its outline.
        const double R = run == 0 ? 0.2 * i : 2.0 * i;
        // Left edge of the circle, its centre minus its radius. For r = 40 and R = 1 it is the
        // chart centre and half is 20; the right edge is the chart's own for every R.
        const int x0 = L + r + Px(rd * (R - 1) / (R + 1));
        const int half = Px(rd / (R + 1));
        TGridItem c;
        c.kind = TGridItem::Ellipse;
        c.Box = {x0, T + r - half, L + D, T + r + half};
        items.push_back(c);
        if (labels) text(x0 + 3, T + r, FloatToStrF(R, FloatFormat::General, 2, 0), true);
      }
    // Constant-reactance arcs: circles of radius r/X about (L + D, T + r - r/X), ending on the
    // outer circle at r((X^2-1)/(X^2+1), 2X/(X^2+1)) from the centre.
    const int h = std::abs(fontHeight);
    for (int run = 0; run < 4; ++run)
      for (int i = 1; i <= 5; ++i) {
        const double X = (run == 0 ? 0.2 : run == 1 ? 2.0 : run == 2 ? -0.2 : -2.0) * i;
        // Negative for X < 0, which is what flips the box below the axis. With r = 40 and X = -1,
        // rx is -40, P is 0 and Q is -40, so the arc ends at the bottom of the chart.
        const int rx = Px(rd / X);
        const double P = rd * (X * X - 1) / (X * X + 1);
        const double Q = 2 * rd * X / (X * X + 1);
        const bool small = run == 0 || run == 2;
        const int pe = small ? TruncPx(P) : Px(P);
        const int qe = small ? TruncPx(Q) : Px(Q);
        TGridItem a;
        a.kind = TGridItem::Arc;
        a.Filled = false;
        // A negative rx gives left and right, and top and bottom, in the wrong order; Normalised
        // puts them back.
        a.Box = Normalised(L + D - rx, T + r - 2 * rx, L + D + rx, T + r);
        const TPixel e{L + r + pe, T + r - qe}, edge{L + D, T + r};
        // Arcs run counter-clockwise, so the ends change places with the sign of X; otherwise the
        // part outside the chart would be drawn.
        a.Start = X > 0 ? e : edge;
        a.End = X > 0 ? edge : e;
        items.push_back(a);
        if (labels) {
          const int dx = small ? -h - 2 : 2;
          const int dy = X > 0 ? -h - 2 : -2;
          text(L + r + TruncPx(P) + dx, T + r - TruncPx(Q) + dy, FloatToStrF(X, FloatFormat::General, 2, 0),
               false);
        }
      }
    TGridItem axis;
    axis.kind = TGridItem::Line;
    axis.Start = {L, T + r};
    axis.End = {L + D, T + r};
    axis.Filled = false;
    items.push_back(axis);
    return items;
  }

  // Polar rings sit on b = D div 10, so for D not a multiple of 10 their centre is off the
  // spokes' centre by a few pixels.
  const int b = D / 10;
  for (int k = 1; k <= 4; ++k) {
    TGridItem ring;
    ring.kind = TGridItem::Ellipse;
    // Radii come out as 4b, 3b, 2b and b, largest first, so a filled ring does not cover an
    // earlier one.
    ring.Box = {L + k * b, T + k * b, L + (10 - k) * b, T + (10 - k) * b};
    items.push_back(ring);
  }
  for (int i = 0; i < 36; ++i) {
    const double t = i * 10 * kPi / 180;
    TGridItem spoke;
    spoke.kind = TGridItem::Line;
    spoke.Start = {L + r, T + r};
    spoke.End = {TruncPx(L + r + rd * std::cos(t)), TruncPx(T + r + rd * std::sin(t))};
    items.push_back(spoke);
    if (labels) {
      int v = 10 * i + 90;
      // Spoke 0 points right, which is 90 degrees on a scale that starts at the top. Spoke 9 keeps
      // 180, spoke 10 turns 190 into -170, and spoke 27, straight up, gives 0.
      if (v > 180) v -= 360;
      text(TruncPx(L + r + (rd + 4) * std::cos(t)), TruncPx(T + r + (rd + 4) * std::sin(t)),
           FloatToStrF(v, FloatFormat::General, 3, 0), true);
    }
  }
  return items;
}

bool LegendBox(const TChartRect& client, int dsx, int dsy, int maxTextWidth, int lh, int n, TChartRect& box) {
  if (n < 1) return false;
  // Text width, then the marker sample of one and a half line heights, then 8 px of spacing: 60 px
  // of text with lh = 14 gives 60 + 14 + 7 + 8 = 89.
  const int bw = maxTextWidth + lh + lh / 2 + 8;
  box = {client.Right - dsx - bw, client.Top + dsy, client.Right - dsx, client.Top + dsy + lh * n};
  // box is filled in even when the answer is false; only n < 1 leaves it untouched.
  return !(box.Left < client.Left - 2 || box.Bottom > client.Bottom - 2);
}

TChartRect LegendMarkerRect(const TChartRect& box, int lh) {
  return {box.Left + 1, box.Top + 1, box.Left + 1 + lh + lh / 2 + 1, box.Top + 1 + lh - 2};
}

TMarkerShape MarkerShape(const TPointAttr& a, int x, int y) {
  const int sx = a.sx(), sx1 = a.sx1(), sy = a.sy(), sy1 = a.sy1();
  TMarkerShape m;
  // The right and bottom sides take the larger half because the box's far edge is exclusive in
  // width terms: size 5 spans x - 2 to x + 3. The polygons below use the smaller half on both
  // sides and stay symmetric.
  m.Box = {x - sx, y - sy, x + sx1, y + sy1};
  switch (a.Kind) {
  case ptEllipse:
    m.kind = TMarkerShape::Ellipse;
    break;
  case ptDiamond:
    m.kind = TMarkerShape::Polygon;
    m.Points = {{x, y - sy}, {x + sx, y}, {x, y + sy}, {x - sx, y}};
    break;
  case ptCross:
    m.kind = TMarkerShape::Lines;
    m.Points = {{x - sx, y}, {x + sx1, y}, {x, y - sy}, {x, y + sy1}};
    break;
  case ptTriangle:
    m.kind = TMarkerShape::Polygon;
    m.Points = {{x, y - sy}, {x + sx, y + sy}, {x - sx, y + sy}};
    break;
  case ptDownTriangle:
    m.kind = TMarkerShape::Polygon;
    m.Points = {{x - sx, y - sy}, {x + sx, y - sy}, {x, y + sy}};
    break;
  // Takes ptRectangle, ptCustom and any unknown kind.
  default:
    m.kind = TMarkerShape::Rectangle;
    break;
  }
  return m;
}

// ---- chart ----

TSmithChart::~TSmithChart() {
  // Series may outlive the chart; a pointer left set would make their destructors call into a dead
  // object.
  for (TSmithDataSeries* s : fSeries)
    s->fPlot = nullptr;
}

void TSmithChart::SetAxisDisplay(bool on) {
  IAxisDisplay = on;
  Invalidate();
}

void TSmithChart::SetLegendVisible(bool on) {
  if (fLegendVisible == on) return;
  fLegendVisible = on;
  Invalidate();
}

void TSmithChart::SetPolarPlot(bool on) {
  if (Geometry.PolarPlot == on) return;
  Geometry.PolarPlot = on;
  Invalidate();
}

// Enters the series in the list only. The back pointer is set by SetPlot, which calls this, so
// attach through SetPlot.
void TSmithChart::AddSeries(TSmithDataSeries* item) {
  if (!item || std::find(fSeries.begin(), fSeries.end(), item) != fSeries.end()) return;
  fSeries.push_back(item);
}

void TSmithChart::RemoveSeries(TSmithDataSeries* ds) {
  fSeries.erase(std::remove(fSeries.begin(), fSeries.end(), ds), fSeries.end());
}

// ---- series ----

TSmithDataSeries::~TSmithDataSeries() {
  if (fPlot) fPlot->RemoveSeries(this);
}

void TSmithDataSeries::SetPlot(TSmithChart* plot) {
  if (plot == fPlot) return;
  if (fPlot) fPlot->RemoveSeries(this);
  fPlot = plot;
  if (fPlot) fPlot->AddSeries(this);
}

void TSmithDataSeries::SetLegend(const std::string& text) {
  if (text != fLegend) fLegend = text;
}

// The list is the drawing order, so the last entry is on top. No repaint is asked for here.
void TSmithDataSeries::BringToFront() {
  if (!fPlot) return;
  auto& l = fPlot->fSeries;
  auto it = std::find(l.begin(), l.end(), this);
  if (it == l.end() || it + 1 == l.end()) return;
  l.erase(it);
  l.push_back(this);
}

void TSmithDataSeries::SendToBack() {
  if (!fPlot) return;
  auto& l = fPlot->fSeries;
  auto it = std::find(l.begin(), l.end(), this);
  if (it == l.end() || it == l.begin()) return;
  l.erase(it);
  l.insert(l.begin(), this);
}

// The arrays start at 33 entries because fCapacity, 32 at first, is the highest index and not the
// size; Grow keeps the same relation.
TPolarDataSeries::TPolarDataSeries() : XV(33), YV(33) {
  fPA.Visible = false;
  fPA.Kind = ptRectangle;
  fPA.HSize = fPA.VSize = 5; // half sizes 2 and 3
}

void TPolarDataSeries::InvalidateChart() const {
  if (Active() && Plot()) Plot()->Invalidate();
}

void TPolarDataSeries::InvalidateUnlocked() const {
  if (!fLockInvalidate) InvalidateChart();
}

void TPolarDataSeries::Repaint() const {
  if (fLockInvalidate || !Plot()) return;
  InvalidateChart();
  Plot()->Update();
}

void TPolarDataSeries::SetLineAttr(const TLineAttr& a) {
  fLineAttr = a;
  InvalidateUnlocked();
}

void TPolarDataSeries::SetPointAttr(const TPointAttr& a) {
  fPA = a;
  InvalidateUnlocked();
}

// Unlocking invalidates once, which shows everything changed while the lock was on.
void TPolarDataSeries::SetLockInvalidate(bool on) {
  fLockInvalidate = on;
  InvalidateUnlocked();
}

void TPolarDataSeries::Grow(int highest) {
  fCapacity = highest;
  XV.resize(static_cast<std::size_t>(highest) + 1);
  YV.resize(static_cast<std::size_t>(highest) + 1);
}

void TPolarDataSeries::UpdateBounds(double x, double y) {
  // An empty series restarts the bounds, so callers must call this before they raise fPN.
  if (fPN == 0) {
    XMin = XMax = x;
    YMin = YMax = y;
    ValidMinMax = true;
    return;
  }
  // Stale bounds are not widened, since the old extremes can no longer be trusted as a base.
  if (!ValidMinMax) return;
  if (x < XMin)
    XMin = x;
  else if (x > XMax)
    XMax = x;
  if (y < YMin)
    YMin = y;
  else if (y > YMax)
    YMax = y;
}

void TPolarDataSeries::AddXY(double aX, double aY) {
  if (fPN >= fCapacity) Grow(fCapacity + fInc);
  XV[static_cast<std::size_t>(fPN)] = aX;
  YV[static_cast<std::size_t>(fPN)] = aY;
  UpdateBounds(aX, aY);
  ++fPN;
  Repaint();
}

void TPolarDataSeries::AddXYArrays(const double* pX, const double* pY, int n) {
  if (n <= 0) return;
  // Grows in whole steps of fInc: 40 points into an empty series of capacity 32 give 32 + 2 * 32 =
  // 96.
  if (fPN + n >= fCapacity) Grow(fCapacity + (n / fInc + 1) * fInc);
  const int former = fPN;
  std::copy(pX, pX + n, XV.begin() + fPN);
  std::copy(pY, pY + n, YV.begin() + fPN);
  fPN += n;
  // A batch is folded into valid bounds only while it is under twice the former count: on 10
  // points, 15 more widen them, 20 more mark them stale.
  if (ValidMinMax && n < 2 * former) {
    for (int i = 0; i < n; ++i) {
      const int keep = fPN;
      fPN = former + i; // bounds update as for a single added point
      UpdateBounds(pX[i], pY[i]);
      fPN = keep;
    }
  } else {
    ValidMinMax = false;
  }
  InvalidateUnlocked();
}

void TPolarDataSeries::InsertXY(int i, double aX, double aY) {
  if (i < 0 || i > fPN) return;
  if (i == fPN) {
    AddXY(aX, aY);
    return;
  }
  if (fPN >= fCapacity) Grow(fCapacity + fInc);
  // Copied from the back because source and target overlap and the points move to the right.
  std::copy_backward(XV.begin() + i, XV.begin() + fPN, XV.begin() + fPN + 1);
  std::copy_backward(YV.begin() + i, YV.begin() + fPN, YV.begin() + fPN + 1);
  XV[static_cast<std::size_t>(i)] = aX;
  YV[static_cast<std::size_t>(i)] = aY;
  UpdateBounds(aX, aY);
  ++fPN;
  Repaint();
}

void TPolarDataSeries::ReplaceXY(int i, double aX, double aY) {
  if (i < 0 || i >= fPN) return;
  XV[static_cast<std::size_t>(i)] = aX;
  YV[static_cast<std::size_t>(i)] = aY;
  // The replaced point may have been an extreme, so the bounds cannot be mended from the new point
  // alone.
  ValidMinMax = false;
  Repaint();
}

void TPolarDataSeries::Delete(int i) {
  if (i < 0 || i >= fPN) return;
  ValidMinMax = false;
  std::copy(XV.begin() + i + 1, XV.begin() + fPN, XV.begin() + i);
  std::copy(YV.begin() + i + 1, YV.begin() + fPN, YV.begin() + i);
  --fPN;
  Repaint();
}

void TPolarDataSeries::DeleteRange(int a, int b) {
  // Both ends are included and may come in either order: 3 and 5 on 10 points leave 7. A far end
  // past the last point cuts the series at a.
  if (b < a) std::swap(a, b);
  if (a < 0 || a >= fPN) return;
  ValidMinMax = false;
  if (b < fPN - 1) {
    std::copy(XV.begin() + b + 1, XV.begin() + fPN, XV.begin() + a);
    std::copy(YV.begin() + b + 1, YV.begin() + fPN, YV.begin() + a);
    fPN -= b - a + 1;
    Repaint();
  } else {
    fPN = a;
  }
}

void TPolarDataSeries::Clear() {
  // Judged before the count is reset, so clearing an already empty series asks for no repaint. The
  // storage stays as it was.
  const bool show = Active() && fPN > 0 && !fLockInvalidate && Plot();
  fPN = 0;
  if (show) Plot()->Invalidate();
}

void TPolarDataSeries::SetCapacity(int c) {
  c = std::max(c, 0);
  if (c < fPN) {
    // The count must drop first, because AdjustCapacity sizes the arrays from it. SetCapacity(0)
    // thus removes all points and goes back to a capacity of 32.
    fPN = c;
    AdjustCapacity();
    ValidMinMax = false;
    InvalidateUnlocked();
    return;
  }
  // Rounds up to the next step above c: 40 gives 64, and 32 gives 64 too.
  const int want = (c / fInc + 1) * fInc;
  if (want != fCapacity) Grow(want);
}

void TPolarDataSeries::AdjustCapacity() {
  const int want = (fPN / fInc + 1) * fInc;
  if (want != fCapacity) Grow(want);
}

} // namespace quelmar

/*
 * Turns conductor boxes and polygons into prisms, sorts them by distance from an eye point and
 * projects them to pixels. Setters and mouse steps mostly just change state and raise flags;
 * PrepareView later does the work those flags call for, so prisms, their order and their projected
 * points are current only after it has run. The scales and the plot origin are the exception,
 * since recentring needs them at once. TFmView3D wraps one such view with its options, and swaps
 * the height and depth factors between dialog and view.
 */
#include "editor/structure_view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quelmar {

namespace {
// Both factors are rounded, and their product is slightly below 1. Whole degrees still survive the
// round trip: 359 is stored as 6.265627 and comes back as 358.995, which Round makes 359.
constexpr double kDegToRad = 0.017453;
constexpr double kRadToDeg = 57.296;
constexpr double kEyeDistance = 10000; // [scaled units] far enough for every prism to be in front

int Round(double v) {
  // Converting a NaN or an infinity to int is undefined behaviour, so they become 0.
  if (!std::isfinite(v)) return 0;
  v = std::clamp(v, -1e9, 1e9); // a degenerate scale must not overflow a pixel
  return static_cast<int>(std::nearbyint(v));
}
} // namespace

void T3DView::AddConductor(T3DShape s) {
  conductors_.push_back(std::move(s));
  dataChanged_ = true;
  didInit_ = false;
}

void T3DView::ClearConductors() {
  conductors_.clear();
  dataChanged_ = true;
  didInit_ = false;
}

void T3DView::SetSize(int width, int height) {
  // A zero width occurs only before the constructor's own call, so the starting origin and angles
  // are set once and later resizes keep the user's view.
  const bool first = width_ == 0;
  // At least 1, because drag distances are divided by the width and height.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  if (first) {
    plotOrigin_ = {width_ / 2, height_ / 2};
    offset_ = {0, -height_ / 10};
    SetTheta(60);
    SetPhi(300);
  }
}

// Brings the angle into 0 to 359 (-90 becomes 270, 725 becomes 5) and stores its sine and cosine
// with it; projection and eye point read those, so the angle must not be changed elsewhere. An
// unchanged angle returns early and causes no new sort.
void T3DView::SetAngle(double& radians, double& c, double& s, int degrees) {
  int d = degrees % 360;
  if (d < 0) d += 360;
  if (Round(radians * kRadToDeg) == d) return;
  radians = d * kDegToRad;
  c = std::cos(radians);
  s = std::sin(radians);
  anglesChanged_ = true;
}

int T3DView::Theta() const {
  return Round(theta_ * kRadToDeg);
}
int T3DView::Phi() const {
  return Round(phi_ * kRadToDeg);
}
void T3DView::SetTheta(int degrees) {
  SetAngle(theta_, cosTheta_, sinTheta_, degrees);
}
void T3DView::SetPhi(int degrees) {
  SetAngle(phi_, cosPhi_, sinPhi_, degrees);
}

void T3DView::SetZoomX(double z) {
  zoomX_ = std::clamp(z, 0.1, 10.0);
  zoomChanged_ = true;
}
void T3DView::SetZoomY(double z) {
  zoomY_ = std::clamp(z, 0.1, 3.0);
  zoomChanged_ = true;
}

// Magnification is built into the prism coordinates, so a change needs a rebuild, unlike zoom,
// which only alters the pixel scales.
void T3DView::SetMagFactx(double m) {
  magX_ = m <= 0 ? 1e-4 : m;
  didInit_ = false;
}
void T3DView::SetMagFacty(double m) {
  magY_ = m <= 0 ? 1e-4 : m;
  didInit_ = false;
}
void T3DView::SetMagFactz(double m) {
  magZ_ = m <= 0 ? 1e-4 : m;
  didInit_ = false;
}
void T3DView::SetKeepRatio(bool on) {
  keepRatio_ = on;
  didInit_ = false;
}

// Moves the origin by the difference, so the part of it that centres the plot is kept: going from
// offset 10 to 15 shifts the picture 5 pixels.
void T3DView::SetOffset(TPoint offset) {
  plotOrigin_.X += offset.X - offset_.X;
  plotOrigin_.Y += offset.Y - offset_.Y;
  offset_ = offset;
  offsetChanged_ = true;
}

void T3DView::SetViewPercentage(int percent) {
  viewPercentage_ = std::clamp(percent, 1, 100);
}

// Angles are kept in whole degrees, so a step of 0.3 from 60 leaves 60.
void T3DView::Rotate(double deltaTheta, double deltaPhi) {
  SetTheta(Round(Theta() + deltaTheta));
  SetPhi(Round(Phi() + deltaPhi));
  CenterPlot();
}

void T3DView::Zoom(int deltaX, int deltaY) {
  // A pixel distance counts as a fraction of the window: 50 pixels in a width of 500 add 0.1 to
  // the zoom.
  SetZoomX(zoomX_ + static_cast<double>(deltaX) / width_);
  SetZoomY(zoomY_ + static_cast<double>(deltaY) / height_);
  // The scales must be renewed first, as CenterPlot projects through them.
  UpdateScales();
  CenterPlot();
}

// Projects the centroid with a zero origin, then shifts the origin so that it lands mid-window: if
// it projects to 30 in a width of 400, the origin becomes 170. Any dragged offset is dropped.
void T3DView::CenterPlot() {
  offset_ = {0, 0};
  plotOrigin_ = {0, 0};
  const TPoint p = ProjectToScreen(avgs_);
  plotOrigin_ = {width_ / 2 - p.X, height_ / 2 - p.Y};
  offsetChanged_ = true;
}

// Theta turns the structure about the vertical axis and phi tilts it. At phi = 0 only the height
// moves a point up, a side view; at phi = 270 the height drops out and the view is from above.
TPoint T3DView::ProjectToScreen(const T3DPoint& p) const {
  return {plotOrigin_.X + Round(xScale_ * (p.X * sinTheta_ - p.Y * cosTheta_)),
          plotOrigin_.Y -
              Round(yScale_ * (p.X * cosTheta_ * sinPhi_ + p.Y * sinTheta_ * sinPhi_ + p.Z * cosPhi_))};
}

// Pixels per scaled unit: a width of 400 at zoom 0.55 gives 2.2, so 100 units span 220 pixels.
void T3DView::UpdateScales() {
  xScale_ = width_ * zoomX_ / 100;
  yScale_ = height_ * zoomY_ / 100;
}

void T3DView::BuildPrisms() {
  prisms_.clear();
  if (conductors_.empty()) return;
  double minx = std::numeric_limits<double>::max(), maxx = -minx, miny = minx, maxy = -minx, minz = minx,
         maxz = -minx;
  double sx = 0, sy = 0, sz = 0;
  for (const T3DShape& s : conductors_) {
    minx = std::min(minx, s.Posx), maxx = std::max(maxx, s.Posx + s.Dimx);
    miny = std::min(miny, s.Posy), maxy = std::max(maxy, s.Posy + s.Dimz);
    minz = std::min(minz, s.posToGround), maxz = std::max(maxz, s.posToGround + s.t);
    // Each term is twice the shape's centre, hence the division by 2n below. Shapes from 0 to 2
    // and from 4 to 10 add 2 + 14 = 16, and 16 / 4 = 4 is the mean of the centres 1 and 7,
    // whatever their sizes.
    sx += 2 * s.Posx + s.Dimx;
    sy += 2 * s.Posy + s.Dimz;
    sz += 2 * s.posToGround + s.t;
  }
  // didInit_ stays false on this way out, so the next PrepareView tries again.
  if (!(maxx > minx) || !(maxy > miny) || !(maxz > minz)) return; // a flat structure: nothing to show
  const double n2 = 2.0 * static_cast<double>(conductors_.size());
  double kx = 100 / (maxx - minx), ky = 100 / (maxy - miny), kz = 100 / (maxz - minz);
  // Extents of 0.05, 0.05 and 0.001 m give factors of 2000, 2000 and 100000; with the ratio kept,
  // all become 2000 and the height spans just 2 units.
  if (keepRatio_) kx = ky = kz = std::min({kx, ky, kz}); // the largest extent spans 100
  kx *= magX_, ky *= magY_, kz *= magZ_;
  avgs_ = {kx * (sx / n2 - minx), ky * (sy / n2 - miny), kz * (sz / n2 - minz)};
  prisms_.reserve(conductors_.size());
  for (std::size_t i = 0; i < conductors_.size(); ++i) {
    const T3DShape& s = conductors_[i];
    TRealPointArray outline;
    if (s.Shape == TNewShapeType::stNPolygon)
      outline = s.RPoints;
    else
      outline = {{s.Posx, s.Posy},
                 {s.Posx, s.Posy + s.Dimz},
                 {s.Posx + s.Dimx, s.Posy + s.Dimz},
                 {s.Posx + s.Dimx, s.Posy}};
    T3DPrism p;
    p.ShapeIndex = static_cast<int>(i);
    p.PrismKind = s.kind;
    p.PrismColor = s.Colore;
    p.VertexCount = static_cast<int>(outline.size());
    for (const TRealPoint& v : outline) {
      p.PrismPoints.push_back({kx * (v.x - minx), ky * (v.y - miny), kz * (s.posToGround - minz)});
      p.PrismPoints.push_back({kx * (v.x - minx), ky * (v.y - miny), kz * (s.posToGround + s.t - minz)});
    }
    prisms_.push_back(std::move(p));
  }
  didInit_ = true;
}

// Places the eye around the centroid on the line of sight that ProjectToScreen implies. At phi =
// 300 the sine is negative, so the eye is about 8660 units above.
void T3DView::UpdateViewPoint() {
  viewPoint_ = {avgs_.X + kEyeDistance * cosPhi_ * cosTheta_, avgs_.Y + kEyeDistance * cosPhi_ * sinTheta_,
                avgs_.Z - kEyeDistance * sinPhi_};
}

void T3DView::SortPrisms() {
  if (prisms_.size() < 2) return;
  for (T3DPrism& p : prisms_) {
    p.PlanarDistance = std::numeric_limits<double>::max();
    for (const T3DPoint& v : p.PrismPoints) {
      const double d =
          (v.X - viewPoint_.X) * (v.X - viewPoint_.X) + (v.Y - viewPoint_.Y) * (v.Y - viewPoint_.Y);
      p.PlanarDistance = std::min(p.PlanarDistance, d);
    }
    // The first point is enough, because all bottom points of a prism have the same height.
    const double dz = p.PrismPoints.empty() ? 0 : p.PrismPoints[0].Z - viewPoint_.Z;
    p.HeightDistance = std::nearbyint(dz * dz);
  }
  // Nearest first: by height, then by horizontal distance. An exact order on both keys is one of
  // the orders that compare-with-rounding allows, and a strict weak ordering for the sort.
  std::stable_sort(prisms_.begin(), prisms_.end(), [](const T3DPrism& a, const T3DPrism& b) {
    if (a.HeightDistance != b.HeightDistance) return a.HeightDistance < b.HeightDistance;
    return a.PlanarDistance < b.PlanarDistance;
  });
}

void T3DView::ProjectPrisms() {
  for (T3DPrism& p : prisms_) {
    p.ProjectedPoints.resize(p.PrismPoints.size());
    for (std::size_t i = 0; i < p.PrismPoints.size(); ++i)
      p.ProjectedPoints[i] = ProjectToScreen(p.PrismPoints[i]);
  }
}

// The order matters: centring needs the scales and the new centroid, sorting needs the eye point,
// and projection needs the final origin. A successful rebuild runs every step and recentres the
// plot, whatever the flags say.
void T3DView::PrepareView() {
  bool built = false;
  if (dataChanged_ && !didInit_) {
    BuildPrisms();
    built = didInit_;
  }
  if (built || zoomChanged_) UpdateScales();
  if (built) CenterPlot();
  if (built || anglesChanged_) {
    UpdateViewPoint();
    SortPrisms();
  }
  if (built || zoomChanged_ || anglesChanged_ || offsetChanged_) ProjectPrisms();
  zoomChanged_ = offsetChanged_ = anglesChanged_ = false;
}

std::vector<std::size_t> T3DView::PaintOrder() const {
  std::vector<std::size_t> order;
  const int count = static_cast<int>(prisms_.size());
  // A lower percentage leaves out the nearest prisms: with 8 prisms at 25 percent, last is 6 and
  // only 7 and 6, the farthest, are painted.
  const int last = Round(count * (100.0 - viewPercentage_) / 100);
  for (int i = count - 1; i >= last; --i)
    order.push_back(static_cast<std::size_t>(i));
  return order;
}

std::vector<TAxisLine> T3DView::AxisLines() const {
  struct Line {
    T3DPoint from, to, test;
    const std::string* label;
    int shift;
  };
  // The axes reach 110, a little beyond the 100-unit box; the last two lines are the far edges of
  // its base. Each test point sits level with the centroid along its line, and the line is behind
  // when that point is farther from the eye than the centroid.
  const Line lines[] = {
      {{0, 0, 0}, {110, 0, 0}, {avgs_.X, 0, 0}, &LabelX, 0},
      {{0, 0, 0}, {0, 110, 0}, {0, avgs_.Y, 0}, &LabelY, 0},
      {{0, 0, 0}, {0, 0, 110}, {0, 0, avgs_.Z}, &LabelZ, 5},
      {{0, 100, 0}, {100, 100, 0}, {avgs_.X, 100, 0}, nullptr, 0},
      {{100, 0, 0}, {100, 100, 0}, {100, avgs_.Y, 0}, nullptr, 0},
  };
  const double centre = PointDistance2(viewPoint_, avgs_);
  std::vector<TAxisLine> out;
  for (const Line& l : lines)
    out.push_back({ProjectToScreen(l.from), ProjectToScreen(l.to), l.label ? *l.label : std::string(),
                   l.shift, PointDistance2(viewPoint_, l.test) > centre});
  return out;
}

void T3DView::MouseDown(TPoint at) {
  if (MouseControl == TMouseControl::mcNone) return;
  oldMouse_ = at;
  executeAction_ = true;
}

bool T3DView::MouseMove(TPoint at) {
  // A position left of or above the window is skipped without updating oldMouse_, so the next
  // valid step covers the whole distance.
  if (MouseControl == TMouseControl::mcNone || !executeAction_ || at.X < 0 || at.Y < 0) return false;
  const int dx = at.X - oldMouse_.X, dy = at.Y - oldMouse_.Y;
  oldMouse_ = at;
  switch (MouseControl) {
  case TMouseControl::mcMove:
    SetOffset({offset_.X + dx, offset_.Y + dy});
    break;
  case TMouseControl::mcRotate:
    // A drag across the full width turns the view by 180 degrees: 10 pixels in a width of 360 make
    // 5 degrees.
    SetTheta(Round(Theta() - dx * 180.0 / width_));
    SetPhi(Round(Phi() + dy * 180.0 / height_));
    CenterPlot();
    break;
  case TMouseControl::mcZoom:
    SetZoomX(zoomX_ + static_cast<double>(dx) / width_);
    // Pixels grow downwards, so the minus makes an upward drag enlarge.
    SetZoomY(zoomY_ - static_cast<double>(dy) / height_);
    UpdateScales();
    CenterPlot();
    break;
  case TMouseControl::mcNone:
    break;
  }
  return true;
}

bool T3DView::MouseUp() {
  if (!executeAction_) return false;
  executeAction_ = false;
  return true;
}

void T3DView::Resized(int width, int height) {
  SetSize(width, height);
  if (prisms_.size() > 1) {
    UpdateScales();
    CenterPlot();
  }
  // SetSize leaves the scales alone; this flag makes the next PrepareView renew them and project
  // again.
  zoomChanged_ = true;
}

} // namespace quelmar

#include "platform/number_text.h"
#include "solver_settings/expression.h"

namespace quelmar {

TFmView3D FmView3D;

TMagnificationFactors EvaluateMagnificationFactors(const std::string& ex, const std::string& ey,
                                                   const std::string& ez) {
  TMagnificationFactors f;
  f.Mx = std::max(EvaluateExpression(ex), 0.01);
  f.My = std::max(EvaluateExpression(ey), 0.01);
  f.Mz = std::max(EvaluateExpression(ez), 0.01);
  return f;
}

std::string MagnificationText(double factor) {
  return FloatToStrF(factor, FloatFormat::General, 8, 5);
}

TFmView3D::TFmView3D() {
  View3DStructure.UseColors = true;
  View3DStructure.MouseControl = TMouseControl::mcRotate;
}

void TFmView3D::SetMouseControl(TMouseControl mode) {
  View3DStructure.MouseControl = mode;
  switch (mode) {
  case TMouseControl::mcRotate:
    LabMode = "View mode: rotate";
    break;
  case TMouseControl::mcZoom:
    LabMode = "View mode: zoom";
    break;
  case TMouseControl::mcMove:
    LabMode = "View mode: move";
    break;
  case TMouseControl::mcNone:
    LabMode = "View mode: none";
    break;
  }
}

void TFmView3D::CbDrawAxisClick() {
  View3DStructure.DrawAxes = CbDrawAxis;
}

void TFmView3D::CBKeepRatioClick() {
  View3DStructure.SetKeepRatio(CBKeepRatio);
}

void TFmView3D::CbRefreshOnModifyClick() {
  View3DStructure.refreshOnModify = CbRefreshOnModify;
}

void TFmView3D::CbShowWallsClick() {
  FmEditShape.ShowWRWalls = CbShowWalls;
  FmEditShape.DrawShapes(true);
}

void TFmView3D::AutoView1Click() {
  View3DStructure.SetZoomX(0.55);
  View3DStructure.SetZoomY(0.55);
  View3DStructure.SetMagFactx(1);
  View3DStructure.SetMagFacty(1);
  View3DStructure.SetMagFactz(1);
  // Must come before CenterPlot: it rebuilds with the factors of 1 and applies the new zoom to the
  // scales.
  View3DStructure.PrepareView();
  View3DStructure.CenterPlot();
}

// The dialog's y is the height and its z the depth, the reverse of the view: My = 5 and Mz = 2 set
// the view's Y factor to 2 and its Z factor to 5. Magnification swaps them back.
void TFmView3D::SetMagnification(const TMagnificationFactors& f) {
  View3DStructure.SetMagFactx(f.Mx);
  View3DStructure.SetMagFacty(f.Mz);
  View3DStructure.SetMagFactz(f.My);
}

TMagnificationFactors TFmView3D::Magnification() const {
  return {View3DStructure.MagFactx(), View3DStructure.MagFactz(), View3DStructure.MagFacty()};
}

void TFmView3D::Refill(const std::vector<T3DShape>& prisms) {
  // The old list is emptied before the new one is read, so `prisms` must not refer to the view's
  // own Conductors().
  View3DStructure.ClearConductors();
  for (const T3DShape& p : prisms)
    View3DStructure.AddConductor(p);
  if (Changed) Changed();
}

} // namespace quelmar

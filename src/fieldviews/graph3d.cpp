/*
 * Turns rows of samples into a shaded surface and paints it through a canvas. Draw calls
 * UpdateGraph, which builds the cells from the rows, then colours, scales, centres, sorts and
 * projects them. Most setters only store a value and raise a flag, and the next UpdateGraph reruns
 * just the stages which that flag touches. The stages share the centroid, the cached sines and
 * cosines, the pixel scales and the origin, so their order matters. Mouse drags end in the same
 * setters, followed by a recentring for rotation and zoom.
 */
#include "fieldviews/graph3d.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "platform/number_text.h"

namespace quelmar {

namespace {

// The control's own degree/radian factors (not pi/180 exactly).
constexpr float DegToRad = 0.017453f;
constexpr double RadToDeg = 57.296;

int RoundInt(double v) {
  return static_cast<int>(Round(v));
}

// Strips blanks and control characters at both ends; a text of nothing else becomes empty. Without
// the unsigned cast, bytes above 127 could compare as negative and be stripped too.
std::string Trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ')
    ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ')
    --b;
  return s.substr(a, b - a);
}

// Both ends stay as they are: 0 remains 0 and 360 remains 360, while -30 becomes 330 and 725
// becomes 5.
int WrapDegrees(int v) {
  while (v > 360)
    v -= 360;
  while (v < 0)
    v += 360;
  return v;
}

} // namespace

T3DPoint MakeGraphPoint(float X, float Y, float Z) {
  return {X, Y, Z};
}

// The root is left out because callers only compare distances, and squaring does not change their
// order.
float GraphPointDistance2(T3DPoint A, T3DPoint B) {
  const double dx = static_cast<double>(A.X) - B.X, dy = static_cast<double>(A.Y) - B.Y;
  return static_cast<float>(dx * dx + dy * dy);
}

// ---------------------------------------------------------------------------------------------

TGraphLine::TGraphLine(int nVals) {
  // X() and Y() divide by the number of values less one, so a single value would divide by zero.
  if (nVals < 2)
    throw std::runtime_error("Cannot create a TGraphLine with " + std::to_string(nVals) + " value(s)");
  values_.assign(static_cast<std::size_t>(nVals), 0.0f);
  // By default the samples lie one unit apart along X: five values end at X = 4, and index 2 gives
  // 4 * 2 / 4 = 2.
  StopPoint = {static_cast<float>(nVals - 1), 0, 0};
}

void TGraphLine::Check(int index) const {
  if (index < 0 || index >= NoOfValues())
    throw std::runtime_error("Index out of bounds: " + std::to_string(index));
}

float TGraphLine::Vals(int index) const {
  Check(index);
  return values_[static_cast<std::size_t>(index)];
}

void TGraphLine::SetVal(int index, float v) {
  Check(index);
  values_[static_cast<std::size_t>(index)] = v;
}

float TGraphLine::X(int index) const {
  Check(index);
  return StartPoint.X +
         (StopPoint.X - StartPoint.X) * static_cast<float>(index) / static_cast<float>(NoOfValues() - 1);
}

float TGraphLine::Y(int index) const {
  Check(index);
  return StartPoint.Y +
         (StopPoint.Y - StartPoint.Y) * static_cast<float>(index) / static_cast<float>(NoOfValues() - 1);
}

// ---------------------------------------------------------------------------------------------

TGraph3D::TGraph3D() {
  // ProjectPoint and SortTrapezes read only the cached sines and cosines, so whatever changes an
  // angle must renew them, as SetTheta and SetPhi do.
  theta_ = 60 * DegToRad;
  phi_ = 330 * DegToRad;
  cosTheta_ = std::cos(theta_);
  sinTheta_ = std::sin(theta_);
  cosPhi_ = std::cos(phi_);
  sinPhi_ = std::sin(phi_);
  // Reds of rising intensity from 70 % up; the top band yellow.
  for (int i = 0; i < 10; ++i)
    isodoses_[static_cast<std::size_t>(i)] = {70.0f + 3 * i, static_cast<std::uint32_t>(25 * (i + 1)), true};
  // Band 9 reaches to 70 + 3 * 9 = 97 percent; ColourTrapezes gives its colour to cells above that
  // as well.
  isodoses_[9].Color = 0x00FFFF;
}

void TGraph3D::SetSize(int width, int height) {
  // At least one pixel, because the mouse and zoom code divides by the width and height.
  width_ = std::max(width, 1);
  height_ = std::max(height, 1);
  if (trapezes_.size() > 1) {
    // CenterPlot projects with the pixel scales, so they have to match the new size first.
    Rescale();
    CenterPlot();
  }
  zoomChanged_ = true;
}

// Takes ownership of the line, which must not be null. The first line fixes the row length, and
// later ones must match it because BuildTrapezes joins sample j of one row to sample j of the
// next.
void TGraph3D::AddLine(std::unique_ptr<TGraphLine> line) {
  if (line->NoOfValues() != lineDim_) {
    if (!lines_.empty()) throw std::runtime_error("Given line does not match: wrong length");
    lineDim_ = line->NoOfValues();
  }
  lines_.push_back(std::move(line));
  dataChanged_ = true;
  didInit_ = false;
}

// The view and colours stay. With no lines left, the next AddLine may bring a different row
// length.
void TGraph3D::Clear() {
  lines_.clear();
  trapezes_.clear();
}

void TGraph3D::BuildTrapezes() {
  if (lines_.size() < 2) return;
  trapezes_.clear();
  const TGraphLine& first = *lines_.front();
  // The ranges start from a real sample, not from zero, so a field that is negative throughout
  // still gets its true maximum.
  float minX = first.X(0), maxX = minX, minY = first.Y(0), maxY = minY, minV = first.Vals(0), maxV = minV;
  double sumX = 0, sumY = 0, sumV = 0;
  for (const auto& line : lines_)
    for (int j = 0; j < line->NoOfValues(); ++j) {
      const float x = line->X(j), y = line->Y(j), v = line->Vals(j);
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
      minV = std::min(minV, v), maxV = std::max(maxV, v);
      sumX += x, sumY += y, sumV += v;
    }
  LabMaxcaption = "Max " + FloatToStrF(maxV, FloatFormat::General, 5, 3);
  LabMincaption = "Min " + FloatToStrF(minV, FloatFormat::General, 5, 3);
  // The captions above keep the measured extremes, while a fixed range changes only the scale.
  // Values outside it leave 0..100: with a range of 0 to 2, a value of 3 lands at 150.
  if (fixedRange) {
    maxV = static_cast<float>(StrToFloat(Eymaxtext));
    minV = static_cast<float>(StrToFloat(Eymintext));
  } else {
    Eymaxtext = FloatToStrF(maxV, FloatFormat::General, 5, 3);
    Eymintext = FloatToStrF(minV, FloatFormat::General, 5, 3);
  }
  // A measured range of zero width would make kz infinite. After the widening each cell of such a
  // flat field lies at Z = 0, since its values equal minV.
  if (maxV == minV) {
    maxV = minV + 1e-10f;
    // Far from zero a Single cannot hold the widened range: keep a span of one unit in the
    // last place so the value scale stays finite.
    if (maxV == minV) maxV = std::nextafter(minV, HUGE_VALF);
  } else if (maxX == minX || maxY == minY) {
    throw std::runtime_error(
        "Bad values: no range while building graph; Try again raising the number of samples");
  }
  float kx = 100 / (maxX - minX), ky = 100 / (maxY - minY);
  const float kz = 100 / (maxV - minV);
  // The smaller factor serves both axes, so the longer side fills 100 and the other less: extents
  // of 200 by 50 give 0.5 for both, and Y reaches 25.
  if (keepRatio_) kx = ky = std::min(kx, ky);
  auto scaled = [&](const TGraphLine& line, int j) {
    return T3DPoint{kx * (line.X(j) - minX), ky * (line.Y(j) - minY), kz * (line.Vals(j) - minV)};
  };
  const double n = static_cast<double>(lines_.size()) * lineDim_;
  // Scaling is linear, so the scaled mean of the raw samples equals the mean of the scaled ones.
  avgs_ = {static_cast<float>(kx * (sumX / n - minX)), static_cast<float>(ky * (sumY / n - minY)),
           static_cast<float>(kz * (sumV / n - minV))};
  // One cell fewer than samples in each direction: three rows of five values give 2 * 4 = 8 cells.
  trapezes_.reserve((lines_.size() - 1) * static_cast<std::size_t>(lineDim_ - 1));
  for (std::size_t i = 0; i + 1 < lines_.size(); ++i)
    for (int j = 0; j + 1 < lineDim_; ++j) {
      TGraphTrapeze t;
      // The corners go round the cell, so joining them in order gives an outline that does not
      // cross itself in the X-Y plane.
      t.Corners = {scaled(*lines_[i], j), scaled(*lines_[i], j + 1), scaled(*lines_[i + 1], j + 1),
                   scaled(*lines_[i + 1], j)};
      T3DPoint c;
      for (const T3DPoint& p : t.Corners)
        c = {c.X + p.X / 4, c.Y + p.Y / 4, c.Z + p.Z / 4};
      t.Centre = c;
      // Sorting reorders the cells, so each one remembers its row for the first and last line
      // limits in Draw.
      t.LineIndex = static_cast<int>(i);
      trapezes_.push_back(t);
    }
  // A rebuild shows rows up to the last again, so a limit from SetLastLine holds only until then.
  // The first line limit is kept.
  lastLine_ = static_cast<int>(lines_.size()) - 1;
  didInit_ = true;
}

void TGraph3D::ColourTrapezes() {
  for (TGraphTrapeze& t : trapezes_) {
    if (!useColors_) {
      t.Color = DataColor;
      continue;
    }
    // The height is limited like the corners in AtWaterLevel, so a cell cut flat also takes the
    // colour of that level.
    float level = t.Centre.Z;
    if (WaterlevelType == TWaterlevel::wlAbove) level = std::max(level, Waterlevel);
    if (WaterlevelType == TWaterlevel::wlBelow) level = std::min(level, Waterlevel);
    t.Color = isodoses_[9].Color;
    // The first band in index order that reaches the level wins, so the percentages should rise
    // with the index. With the initial bands a level of 75 passes 70 and 73 and takes the band of
    // 76; a level of 50 takes the first.
    for (const TIsodose& band : isodoses_)
      if (band.Percent >= level) {
        t.Color = band.Color;
        break;
      }
  }
}

// Needs the centroid from BuildTrapezes. The eye is so far off, against a surface about 100 wide,
// that the lines of sight are nearly parallel, as in the projection.
void TGraph3D::SortTrapezes() {
  // The eye 10000 scaled units from the centroid along the viewing direction.
  viewPoint_ = {avgs_.X + cosPhi_ * 10000 * cosTheta_, avgs_.Y + cosPhi_ * 10000 * sinTheta_,
                avgs_.Z - sinPhi_ * 10000};
  for (TGraphTrapeze& t : trapezes_)
    t.Distance = GraphPointDistance2(t.Centre, viewPoint_);
  // Nearest first. Cells whose distances differ by less than one unit have no defined order.
  std::sort(trapezes_.begin(), trapezes_.end(),
            [](const TGraphTrapeze& a, const TGraphTrapeze& b) { return a.Distance < b.Distance; });
}

// The vertical part is subtracted because screen y grows downward. With both angles 0 and a scale
// of 0.55, the point (0, 0, 100) lands 55 pixels above the origin.
TScreenPoint TGraph3D::ProjectPoint(T3DPoint p) const {
  const double x = p.X, y = p.Y, z = p.Z;
  const double st = sinTheta_, ct = cosTheta_, sp = sinPhi_, cp = cosPhi_;
  return {origin_.x + RoundInt(xscale_ * (x * st - y * ct)),
          origin_.y - RoundInt(yscale_ * (x * ct * sp + y * st * sp + z * cp))};
}

T3DPoint TGraph3D::AtWaterLevel(T3DPoint p) const {
  if (WaterlevelType == TWaterlevel::wlAbove && p.Z < Waterlevel) p.Z = Waterlevel;
  if (WaterlevelType == TWaterlevel::wlBelow && p.Z > Waterlevel) p.Z = Waterlevel;
  return p;
}

void TGraph3D::ProjectTrapezes() {
  for (TGraphTrapeze& t : trapezes_)
    for (std::size_t k = 0; k < 4; ++k)
      t.ScreenPoints[k] = ProjectPoint(AtWaterLevel(t.Corners[k]));
}

// Gives pixels per scaled unit: a width of 400 at zoom 0.55 gives 2.2, so an axis length of 100
// spans 220 pixels before the rotation foreshortens it.
void TGraph3D::Rescale() {
  xscale_ = static_cast<float>(width_) * zoomX_ / 100;
  yscale_ = static_cast<float>(height_) * zoomY_ / 100;
}

// BuildTrapezes comes first because it sets the centroid, Rescale before CenterPlot because
// centring projects points, and ProjectTrapezes last because it needs the final scales, angles and
// origin. Moving the picture alone needs no new sort, since depth depends on data and angles.
void TGraph3D::UpdateGraph() {
  const bool rebuild = dataChanged_ && !didInit_;
  if (rebuild) {
    trapezes_.clear();
    BuildTrapezes();
  }
  if (rebuild || colorsChanged_ || waterLevelChanged_) ColourTrapezes();
  if (rebuild || zoomChanged_) Rescale();
  if (rebuild) CenterPlot();
  if (rebuild || anglesChanged_) SortTrapezes();
  if (rebuild || zoomChanged_ || anglesChanged_ || offsetChanged_ || waterLevelChanged_) ProjectTrapezes();
  // Reached only when each stage has succeeded; an exception above leaves the flags raised for the
  // next call.
  zoomChanged_ = offsetChanged_ = anglesChanged_ = waterLevelChanged_ = colorsChanged_ = false;
}

void TGraph3D::CenterPlot() {
  offset_ = {0, 0};
  // With the origin at zero, ProjectPoint returns the bare displacement. If the centroid projects
  // to (30, -20) in a 400 by 300 control, the origin becomes (170, 170). Clearing the offset drops
  // any earlier move.
  origin_ = {0, 0};
  const TScreenPoint p = ProjectPoint(avgs_);
  origin_ = {width_ / 2 - p.x, height_ / 2 - p.y};
  offsetChanged_ = true;
  if (trapezes_.empty()) return;
  // The centroid of a sparse field (a current on a few strips) lies near the floor, so centring
  // it lifts the ridges by about half the value scale: at the default zoom they ran past the top.
  // A surface that fits the control but would run past an edge is centred by its extent instead.
  TScreenPoint low{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
  TScreenPoint high{std::numeric_limits<int>::min(), std::numeric_limits<int>::min()};
  for (const TGraphTrapeze& t : trapezes_)
    for (const T3DPoint& c : t.Corners) {
      const TScreenPoint q = ProjectPoint(AtWaterLevel(c));
      low = {std::min(low.x, q.x), std::min(low.y, q.y)};
      high = {std::max(high.x, q.x), std::max(high.y, q.y)};
    }
  const auto shift = [](int lowEdge, int highEdge, int size) {
    if (highEdge - lowEdge > size - 1) return 0; // larger than the control: the centroid rules
    if (lowEdge >= 0 && highEdge <= size - 1) return 0;
    // Equal margins on both sides: an extent of -10..69 in 100 pixels is shifted by (99 - 79) / 2
    // + 10 = 20, to 10..89.
    return (size - 1 - (highEdge - lowEdge)) / 2 - lowEdge;
  };
  origin_.x += shift(low.x, high.x, width_);
  origin_.y += shift(low.y, high.y, height_);
}

// Works on whole degrees, so a delta of 0.3 alone leaves the angle as it was.
void TGraph3D::Rotate(double deltaTheta, double deltaPhi) {
  SetTheta(RoundInt(Theta() + deltaTheta));
  SetPhi(RoundInt(Phi() + deltaPhi));
  CenterPlot();
}

void TGraph3D::Zoom(int dx, int dy) {
  SetZoomX(zoomX_ + static_cast<float>(dx) / width_);
  SetZoomY(zoomY_ + static_cast<float>(dy) / height_);
  // The setters only raise a flag; the scales are renewed at once because CenterPlot uses them.
  Rescale();
  CenterPlot();
}

void TGraph3D::DrawAxisLines(TGraphCanvas& canvas, bool behind) {
  struct Axis {
    T3DPoint from, to, reference;
    const std::string* label;
    int labelShift;
  };
  // Each reference is the centroid's foot on that line, which decides whether the line is in
  // front. The axes run to 110 to stand clear of the surface, and the last two lines close the
  // floor.
  const Axis axes[] = {
      {{0, 0, 0}, {110, 0, 0}, {avgs_.X, 0, 0}, &LabelX, 0},
      {{0, 0, 0}, {0, 110, 0}, {0, avgs_.Y, 0}, &LabelY, 0},
      {{0, 0, 0}, {0, 0, 110}, {0, 0, avgs_.Z}, &LabelZ, 5},
      {{0, 100, 0}, {100, 100, 0}, {avgs_.X, 100, 0}, nullptr, 0},
      {{100, 0, 0}, {100, 100, 0}, {100, avgs_.Y, 0}, nullptr, 0},
  };
  // The eye position comes from SortTrapezes, so UpdateGraph has to run first. Draw calls this
  // twice, and each line is drawn in just one of the two passes.
  const float centre = GraphPointDistance2(avgs_, viewPoint_);
  for (const Axis& a : axes) {
    const bool isBehind = GraphPointDistance2(a.reference, viewPoint_) > centre;
    if (isBehind != behind) continue;
    const TScreenPoint end = ProjectPoint(a.to);
    canvas.Line(ProjectPoint(a.from), end, AxesColor, behind);
    if (a.label) canvas.Text({end.x + a.labelShift, end.y}, *a.label, AxesColor);
  }
}

void TGraph3D::Draw(TGraphCanvas& canvas) {
  canvas.Fill(Color);
  if (ShowFrame) canvas.Frame(width_, height_);
  if (!Caption.empty()) canvas.Text({15, 15}, Caption, AxesColor);
  UpdateGraph();
  if (DrawAxes) DrawAxisLines(canvas, true);
  const int n = static_cast<int>(trapezes_.size());
  // The cells are sorted nearest first, so a lower percentage leaves out the nearest ones: 25
  // percent of 200 cells gives s = 150 and paints only indices 199 down to 150.
  const int s = RoundInt(n * (100.0 - viewPercentage_) / 100);
  for (int i = n - 1; i >= s; --i) {
    const TGraphTrapeze& t = trapezes_[static_cast<std::size_t>(i)];
    if (t.LineIndex < firstLine_ || t.LineIndex > lastLine_) continue;
    canvas.Polygon(t.ScreenPoints, t.Color, DrawHiddenLines);
  }
  if (DrawAxes) DrawAxisLines(canvas, false);
  // Cells may have been painted over the border, so it is drawn once more.
  if (ShowFrame) canvas.Frame(width_, height_);
}

void TGraph3D::SetIsodose(int index, float percent, std::uint32_t color) {
  if (index < 0 || index > 9) throw std::runtime_error("Isodose-index must be between 0 and 9");
  if (percent < 0 || percent > 100) throw std::runtime_error("Isodose-percentage must be betwenn 0 and 100");
  TIsodose& band = isodoses_[static_cast<std::size_t>(index)];
  band.Percent = percent;
  // clNone changes the limit alone and keeps the band's colour.
  if (color != clNone) band.Color = color;
  band.Active = true;
  colorsChanged_ = true;
}

float TGraph3D::GetIsodoseValue(int index) const {
  if (index < 0 || index > 9) throw std::runtime_error("GetIsodoseValue was given invalid index");
  return isodoses_[static_cast<std::size_t>(index)].Percent;
}

std::uint32_t TGraph3D::GetIsodoseColor(int index) const {
  if (index < 0 || index > 9) throw std::runtime_error("GetIsodoseColor was given invalid index");
  return isodoses_[static_cast<std::size_t>(index)].Color;
}

void TGraph3D::ResetColors() {
  // Replaces the colour of each band, the yellow top one included, with a red that follows its
  // limit: 70 percent gives 190 and 97 gives 244.
  for (TIsodose& band : isodoses_)
    band.Color = static_cast<std::uint32_t>(std::clamp(RoundInt(2.0 * band.Percent + 50), 0, 255));
  colorsChanged_ = true;
}

void TGraph3D::SetWaterLevel(TWaterlevel kind, float percent) {
  if (percent < 0 || percent > 100)
    throw std::runtime_error("Waterlevel-percentage must be betwenn 0 and 100");
  WaterlevelType = kind;
  Waterlevel = percent;
  waterLevelChanged_ = true;
}

int TGraph3D::Theta() const {
  return RoundInt(theta_ * RadToDeg);
}

void TGraph3D::SetTheta(int degrees) {
  degrees = WrapDegrees(degrees);
  // An unchanged angle raises no flag, which spares a new sort and projection.
  if (Theta() == degrees) return;
  theta_ = static_cast<float>(degrees) * DegToRad;
  cosTheta_ = std::cos(theta_);
  sinTheta_ = std::sin(theta_);
  anglesChanged_ = true;
}

int TGraph3D::Phi() const {
  return RoundInt(phi_ * RadToDeg);
}

void TGraph3D::SetPhi(int degrees) {
  degrees = WrapDegrees(degrees);
  if (Phi() == degrees) return;
  phi_ = static_cast<float>(degrees) * DegToRad;
  cosPhi_ = std::cos(phi_);
  sinPhi_ = std::sin(phi_);
  anglesChanged_ = true;
}

void TGraph3D::SetZoomX(float v) {
  zoomX_ = std::clamp(v, 0.1f, 3.0f);
  zoomChanged_ = true;
}

void TGraph3D::SetZoomY(float v) {
  zoomY_ = std::clamp(v, 0.1f, 3.0f);
  zoomChanged_ = true;
}

void TGraph3D::SetOffset(TScreenPoint offset) {
  if (offset == offset_) return;
  // Only the difference moves the origin, so the centring stays the base: going from offset (5, 0)
  // to (8, 2) shifts it by (3, 2).
  origin_ = {origin_.x + offset.x - offset_.x, origin_.y + offset.y - offset_.y};
  offset_ = offset;
  offsetChanged_ = true;
}

void TGraph3D::SetViewPercentage(int v) {
  // No flag is needed, because Draw reads the percentage directly.
  viewPercentage_ = std::clamp(v, 1, 100);
}

void TGraph3D::SetFirstLine(int v) {
  // The limit is checked against the rows present now, so the rows have to be added first; with
  // none it becomes 0.
  firstLine_ = std::clamp(v, 0, std::max(NoOfLines() - 1, 0));
}

void TGraph3D::SetLastLine(int v) {
  lastLine_ = std::clamp(v, 0, std::max(NoOfLines() - 1, 0));
}

void TGraph3D::SetKeepRatio(bool on) {
  keepRatio_ = on;
  // The ratio is built into the scaled corners, so the cells must be built again.
  didInit_ = false;
}

void TGraph3D::SetUseColors(bool on) {
  useColors_ = on;
  colorsChanged_ = true;
}

void TGraph3D::SetCaption(const std::string& caption) {
  Caption = Trimmed(caption);
}

void TGraph3D::MouseDown(int x, int y) {
  if (MouseControl == TMouseControl::mcNone) return;
  oldMouse_ = {x, y};
  executeAction_ = true;
}

bool TGraph3D::MouseMove(int x, int y) {
  if (MouseControl == TMouseControl::mcNone || !executeAction_) return false;
  const int dx = x - oldMouse_.x, dy = y - oldMouse_.y;
  // Each move is measured from the previous one, not from where the button went down.
  oldMouse_ = {x, y};
  switch (MouseControl) {
  case TMouseControl::mcMove:
    SetOffset({offset_.x + dx, offset_.y + dy});
    break;
  case TMouseControl::mcRotate:
    // A drag across the full width turns by 180 degrees, so 100 pixels of 400 turn by 45.
    SetTheta(RoundInt(Theta() - 180.0 * dx / width_));
    SetPhi(RoundInt(Phi() + 180.0 * dy / height_));
    CenterPlot();
    break;
  case TMouseControl::mcZoom:
    SetZoomX(zoomX_ + static_cast<float>(dx) / width_);
    // Subtracted because y grows downward: dragging up enlarges.
    SetZoomY(zoomY_ - static_cast<float>(dy) / height_);
    Rescale();
    CenterPlot();
    break;
  case TMouseControl::mcNone:
    break;
  }
  return refreshOnModify;
}

// True only when a drag was in progress, so a release without one reports nothing to do.
bool TGraph3D::MouseUp() {
  if (!executeAction_) return false;
  executeAction_ = false;
  return true;
}

} // namespace quelmar

/*
 * Keeps a layout shape's geometry in step across its forms: vertices in metres and in pixels,
 * typed expressions, the bounding rectangle and the edge-meshing borders. Vertices enter through
 * the Assign methods, which convert between metres and pixels and record the smallest slanted-edge
 * steps. SetFittingRect derives the rectangle from the vertices, and AssignItsRect goes the other
 * way. Both moves set position and borders first, then hand the displacement to ApplyMove, which
 * shifts the vertices, drops outdated expressions and invalidates results. A group takes its
 * rectangle from its members' rectangles, and two free functions sum layer thicknesses.
 */
#include "layout/shape.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/layout_services.h"
#include "layout/solver_values.h"
#include "numerics/geometry.h"

namespace quelmar {

namespace {

// Converting NaN or a value beyond int to int is undefined, and pixels pinned at int's own ends
// overflow as soon as a width or an offset is added: such coordinates pin to +-2^28 pixels (NaN
// to 0), far outside any picture and still safe to add a few of.
int PinnedPixels(double whole) {
  constexpr double kPinned = 1 << 28;
  if (std::isnan(whole)) return 0;
  return static_cast<int>(std::clamp(whole, -kPinned, kPinned));
}

} // namespace

// In the default rounding mode ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double v) {
  return PinnedPixels(std::nearbyint(v));
}

int TruncatePixels(double v) {
  return PinnedPixels(std::trunc(v));
}

namespace {

double PixelsPerMetreX() {
  return Image1.Width / BoxDimX;
}
double PixelsPerMetreZ() {
  return Image1.Height / BoxDimZ;
}
// The pixel is counted from the image's own left edge; a caller that needs panel coordinates adds
// Image1.Left itself.
int ToPixelX(double x) {
  return RoundHalfEven(x * Image1.Width / BoxDimX);
}
int ToPixelZ(double z) {
  return RoundHalfEven(z * Image1.Height / BoxDimZ);
}

// Bounding box of a non-empty point list [m]; y holds z.
struct TPointBounds {
  double minX, maxX, minZ, maxZ;
};

TPointBounds PointBounds(const TRealPointArray& pts) {
  double minX = pts[0].x, maxX = minX, minZ = pts[0].y, maxZ = minZ;
  for (const TRealPoint& p : pts) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.y);
    maxZ = std::max(maxZ, p.y);
  }
  return {minX, maxX, minZ, maxZ};
}

// Stores v and tells whether it differed, so a setter redraws only on a real change.
template <class T> bool Change(T& field, T v) {
  if (v == field) return false;
  field = v;
  return true;
}

// Smallest |dx| and |dz| over the slanted edges, the closing edge included.
void UpdateSlantSteps(const TRealPointArray& pts, double& optdx, double& optdy) {
  const std::size_t n = pts.size();
  auto edge = [&](const TRealPoint& a, const TRealPoint& b) {
    const double dx = b.x - a.x, dz = b.y - a.y;
    // A horizontal or vertical edge has a zero product and is skipped, since its zero step would
    // pull the minimum to 0. An edge from (0, 0) to (3, 1) offers 3 to optdx and 1 to optdy.
    if (!IsEqualRel(dx * dz, 0)) {
      optdx = std::min(optdx, std::fabs(dx));
      optdy = std::min(optdy, std::fabs(dz));
    }
  };
  for (std::size_t i = 1; i < n; ++i)
    edge(pts[i - 1], pts[i]);
  if (n > 0) edge(pts[n - 1], pts[0]);
}

} // namespace

TMyShape::TMyShape() {
  fPen.Color = clWhite;
  fPen.Style = TPenStyle::psSolid;
  // The member initialisers have already run, so StdColor holds its default fill here.
  fBRush.Color = StdColor;
  fBRush.Style = TBrushStyle::bsBDiagonal;
  numCellx = GridX;
  numCellz = GridZ;
}

// Copies geometry, mesh options, material, ports and colours. Selection, visibility, hint and
// vertex highlight stay the target's own. The properties go through their setters, so only a real
// change counts as a repaint request.
void TMyShape::Assign(const TMyShape& source) {
  if (&source == this) return;
  Posx = source.Posx;
  Posy = source.Posy;
  Dimx = source.Dimx;
  Dimz = source.Dimz;
  PosxExp = source.PosxExp;
  PosyExp = source.PosyExp;
  DimxExp = source.DimxExp;
  DimzExp = source.DimzExp;
  BorderxL = source.BorderxL;
  BorderxR = source.BorderxR;
  BorderyT = source.BorderyT;
  BorderyB = source.BorderyB;
  FracLambdax = source.FracLambdax;
  FracLambdaz = source.FracLambdaz;
  BorderRatiox = source.BorderRatiox;
  BorderRatioz = source.BorderRatioz;
  Resistivity = source.Resistivity;
  tand = source.tand;
  gm = source.gm;
  tau = source.tau;
  ResistivityExp = source.ResistivityExp;
  epsrExp = source.epsrExp;
  gmExp = source.gmExp;
  tauExp = source.tauExp;
  tandExp = source.tandExp;
  SetctrlPlane(source.ctrlPlane());
  ctrlLayer = source.ctrlLayer;
  SetHorizChan(source.HorizChan());
  SetActive(source.Active());
  Material = source.Material;
  epsr = source.epsr;
  DrawBorderx = source.DrawBorderx;
  DrawBorderz = source.DrawBorderz;
  scaleResistivity = source.scaleResistivity;
  ForceSkinEffect = source.ForceSkinEffect;
  scaleFact = source.scaleFact;
  PortL = source.PortL;
  PortR = source.PortR;
  PortT = source.PortT;
  PortB = source.PortB;
  ViaPort = source.ViaPort;
  InternalPortV = source.InternalPortV;
  InternalPortH = source.InternalPortH;
  fPen.Color = source.fPen.Color;
  fPen.Style = source.fPen.Style;
  fBRush.Color = source.fBRush.Color;
  fBRush.Style = source.fBRush.Style;
  Left = source.Left;
  Top = source.Top;
  Height = source.Height;
  Width = source.Width;
  DLayer = source.DLayer;
  UniformMesh = source.UniformMesh;
  noShadowMesh = source.noShadowMesh;
  numCellx = source.numCellx;
  numCellz = source.numCellz;
  StdColor = source.StdColor;
  UnselColor = source.UnselColor;
  SetShape(source.Shape());
  // Left and Top must be copied by now, because the pixel vertices are stored relative to them.
  // The slanted-edge steps are recomputed rather than copied.
  AssignRPoints(source.RPoints.data(), source.numPoints(), PixelsPerMetreX(), PixelsPerMetreZ());
  // Vertex expressions come after AssignRPoints, which blanks them when the vertex count changes.
  const std::size_t n = std::min(SPoints.size(), source.SPoints.size());
  for (std::size_t i = 0; i < n; ++i)
    SPoints[i] = source.SPoints[i];
}

// Takes vertices in metres, with scales in pixels per metre. A null pointer or a count below 1
// leaves the shape untouched.
void TMyShape::AssignRPoints(const TRealPoint* rPts, int numPts, double scalex, double scalez) {
  if (numPts < 1 || rPts == nullptr) return;
  // The vertex expressions survive only a same-count update.
  if (fnumPOints != numPts || RPoints.size() != static_cast<std::size_t>(numPts)) {
    const auto n = static_cast<std::size_t>(numPts);
    RPoints.assign(n, TRealPoint{});
    SPoints.assign(n, TExpPoint{});
    fnumPOints = numPts;
  }
  IPoints.resize(static_cast<std::size_t>(numPts));
  // UpdateSlantSteps only lowers these values, so they restart at 1e12, which stays when no edge
  // is slanted.
  Optdx = Optdy = 1e12;
  for (int i = 0; i < numPts; ++i) {
    RPoints[i] = rPts[i];
    IPoints[i] = {RoundHalfEven(rPts[i].x * scalex) - Left, RoundHalfEven(rPts[i].y * scalez) - Top};
  }
  UpdateSlantSteps(RPoints, Optdx, Optdy);
}

// Takes vertices in image pixels and derives the metres, so typed vertex expressions are always
// dropped. wx by wy is the picture in pixels, a by b the same area in metres.
void TMyShape::AssignIPoints(const TPoint* iPts, int numPts, double scalex, double scalez, int gridx,
                             int gridy, int wx, int wy, double a, double b) {
  if (numPts < 1 || iPts == nullptr) return;
  const auto n = static_cast<std::size_t>(numPts);
  RPoints.assign(n, TRealPoint{});
  SPoints.assign(n, TExpPoint{});
  IPoints.assign(n, TPoint{});
  fnumPOints = numPts;
  Optdx = Optdy = 1e12;
  for (std::size_t i = 0; i < n; ++i) {
    IPoints[i] = {iPts[i].X - Left, iPts[i].Y - Top};
    if (FitInGrid) {
      // Snaps to the nearest grid line: with wx = 800 and gridx = 100 a cell is 8 pixels, so pixel
      // 37 is 4.625 cells, rounds to 5 and gives 5 * a / 100.
      RPoints[i].x = RoundHalfEven(iPts[i].X / (static_cast<double>(wx) / gridx)) * a / gridx;
      RPoints[i].y = RoundHalfEven(iPts[i].Y / (static_cast<double>(wy) / gridy)) * b / gridy;
    } else {
      RPoints[i].x = iPts[i].X / scalex;
      RPoints[i].y = iPts[i].Y / scalez;
    }
  }
  UpdateSlantSteps(RPoints, Optdx, Optdy);
}

void TMyShape::AssignItsRect() {
  // All three arrays get four elements together, whatever the shape held before (a new shape has
  // none), so no later update indexes past an array.
  if (fnumPOints != 4 || RPoints.size() != 4) {
    RPoints.assign(4, TRealPoint{});
    IPoints.resize(4);
    fnumPOints = 4;
  }
  // The corners now come from the rectangle's numbers, so texts typed for earlier vertices no
  // longer describe them.
  SPoints.assign(4, TExpPoint{});
  RPoints[0] = {Posx, Posy};
  RPoints[1] = {Posx + Dimx, Posy};
  RPoints[2] = {Posx + Dimx, Posy + Dimz};
  RPoints[3] = {Posx, Posy + Dimz};
}

// Computes the pixel rectangle from the vertices without changing the shape; SetFittingRect also
// stores it.
TPixelRect TMyShape::GetFittingRect() const {
  if (RPoints.empty()) return {};
  const auto [minX, maxX, minZ, maxZ] = PointBounds(RPoints);
  return {ToPixelX(minX), ToPixelZ(minZ), ToPixelX(maxX), ToPixelZ(maxZ)};
}

TPixelRect TMyShape::SetFittingRect() {
  if (RPoints.empty()) return {};
  const auto [minX, maxX, minZ, maxZ] = PointBounds(RPoints);
  Posx = minX;
  Posy = minZ;
  Dimx = maxX - minX;
  Dimz = maxZ - minZ;
  const TPixelRect r{ToPixelX(minX), ToPixelZ(minZ), ToPixelX(maxX), ToPixelZ(maxZ)};
  Top = r.Top;
  // Sizes are differences of rounded edges, so shapes sharing an edge share its pixel: edges at
  // 10.4 and 20.6 give 10 and 21, a size of 11, where rounding 10.2 would give 10.
  Height = r.Bottom - r.Top;
  Left = r.Left;
  Width = r.Right - r.Left;
  BorderyT = Posy; // BorderxL keeps a stretched left end
  BorderxR = Posx + Dimx;
  BorderyB = Posy + Dimz;
  return r;
}

namespace {

// Shared tail of both moves: control plane, invalidation, expressions, vertices.
void ApplyMove(TMyShape& s, double dx, double dz, bool clearBothPositionExps) {
  // The control plane is an x coordinate when HorizChan is set and a z coordinate otherwise, so it
  // follows only that part of the move.
  s.SetctrlPlane(s.ctrlPlane() + (s.HorizChan() ? dx : dz));
  if (dx != 0.0 || dz != 0.0) {
    InvalidateResults();
    // A typed position would contradict the new number, so it is cleared on the moved axis. With
    // clearBothPositionExps, a move along one axis clears both texts.
    if (dx != 0.0 || clearBothPositionExps) s.PosxExp.clear();
    if (dz != 0.0 || clearBothPositionExps) s.PosyExp.clear();
  }
  for (std::size_t i = 0; i < s.RPoints.size(); ++i) {
    s.RPoints[i].x += dx;
    s.RPoints[i].y += dz;
    if (i < s.SPoints.size()) {
      if (dx != 0.0) s.SPoints[i].x.clear();
      if (dz != 0.0) s.SPoints[i].y.clear();
    }
  }
}

} // namespace

// Moves the top-left corner to pixel (x, y) of the image. IPoints needs no update, being relative
// to Left and Top.
void TMyShape::MoveToNewPos(int x, int y, const TImageBounds& image) {
  const double oldX = Posx, oldZ = Posy;
  if (FitInGrid) {
    const double cellW = static_cast<double>(image.Width) / GridX;
    const double cellH = static_cast<double>(image.Height) / GridZ;
    // The snap takes the cell containing the pixel, not the nearest line. With 1000 pixels and
    // GridX = 300, x = 15 lies in cell 4, whose edge 13.33 becomes px = 13.
    const int px = RoundHalfEven(std::trunc(x / cellW) * image.Width / GridX);
    const int pz = RoundHalfEven(std::trunc(y / cellH) * image.Height / GridZ);
    // Dividing the rounded px by the cell width gives 3.9 in that example, so rounding, not
    // truncation, recovers cell 4.
    Posx = RoundHalfEven(px / cellW) * BoxDimX / GridX;
    Posy = RoundHalfEven(pz / cellH) * BoxDimZ / GridZ;
    Left = px + image.Left;
    Top = pz + image.Top;
  } else {
    Left = x + image.Left;
    Top = y + image.Top;
    Posx = static_cast<double>(x) / image.Width * BoxDimX;
    Posy = static_cast<double>(y) / image.Height * BoxDimZ;
  }
  BorderxL = Posx;
  BorderyT = Posy;
  BorderxR = Posx + Dimx;
  BorderyB = Posy + Dimz;
  // The displacement is measured after snapping, so a drag that ends at the old position
  // invalidates nothing and keeps the expressions.
  ApplyMove(*this, Posx - oldX, Posy - oldZ, false);
}

// Places the corner at exact metres, with no grid snap whatever FitInGrid says, and takes the
// pixel position from Image1.
void TMyShape::MoveToNewSpacePos(double x, double y) {
  const double oldX = Posx, oldZ = Posy;
  Left = ToPixelX(x) + Image1.Left;
  Top = ToPixelZ(y) + Image1.Top;
  Posx = x;
  Posy = y;
  BorderxL = Posx;
  BorderyT = Posy;
  BorderxR = Posx + Dimx;
  BorderyB = Posy + Dimz;
  ApplyMove(*this, Posx - oldX, Posy - oldZ, true);
}

void TMyShape::SetShape(TNewShapeType v) {
  if (Change(fShape, v)) Repaint();
}

void TMyShape::SetHighlightVertex(bool v) {
  if (Change(fHighlightVertex, v)) Repaint();
}

void TMyShape::SetHVertexIndex(int v) {
  if (Change(fHVertexIndex, v)) Repaint();
}

void TMyShape::SetActive(bool v) {
  if (Change(fActive, v)) Repaint();
}

void TMyShape::SetHorizChan(bool v) {
  if (Change(fHorizChan, v)) Repaint();
}

void TMyShape::SetctrlPlane(double v) {
  // A difference within the tolerance of IsEqualAbs is ignored, and the old value stays.
  if (!IsEqualAbs(fctrlPlane, v)) {
    fctrlPlane = v;
    Repaint();
  }
}

// Encloses the members' stored rectangles, not their vertices, so each member's Posx, Posy, Dimx
// and Dimz must be current before the call. The members themselves are not changed.
void TGroupShape::SetShapeRect() {
  double minX = 1000000, minZ = 1000000, maxX = 0, maxZ = 0;
  for (const TMyShape* s : fListofShapes) {
    minX = std::min(minX, s->Posx);
    minZ = std::min(minZ, s->Posy);
    maxX = std::max(maxX, s->Posx + s->Dimx);
    maxZ = std::max(maxZ, s->Posy + s->Dimz);
  }
  Posx = minX;
  Posy = minZ;
  Dimx = maxX - minX;
  Dimz = maxZ - minZ;
  Left = ToPixelX(minX);
  Width = ToPixelX(maxX) - Left;
  Top = ToPixelZ(minZ);
  Height = ToPixelZ(maxZ) - Top;
  BorderyT = Posy;
  BorderxR = Posx + Dimx;
  BorderyB = Posy + Dimz;
}

// Compares pointers without reading the shape, and does nothing if it is not a member. The group's
// rectangle stays as it was until SetShapeRect runs.
void TGroupShape::RemoveShape(const TMyShape* shape) {
  std::erase(fListofShapes, shape);
}

double GetLayerY(int n) {
  double sum = 0.0;
  for (int i = 2; i <= n - 1 && i <= 50; ++i) {
    // With NSubs = 6 and n = 6, layers 2 and 4 are skipped and layers 3 and 5 add up.
    if (Mode25D && (NSubs - i) % 2 == 0) continue;
    // The floor gives even a layer of zero thickness some height, so its two interfaces stay
    // apart.
    sum += std::max(HLayer[i], 1e-6);
  }
  return sum;
}

// Unlike GetLayerY it applies no floor and skips no layer in 2.5D: n = 5 adds layers 2, 3 and 4,
// and n of 2 or less gives 0.
double GetLayerYAll(int n) {
  double sum = 0.0;
  for (int i = 2; i <= n - 1 && i <= 50; ++i)
    sum += HLayer[i];
  return sum;
}

} // namespace quelmar

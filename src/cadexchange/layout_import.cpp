#include "cadexchange/layout_import.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "cadexchange/cad_translation.h"
#include "editor/edit_shape_window.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "numerics/box_index.h"
#include "platform/number_text.h"
#include "project/mesh_options.h"
#include "project/project_format.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TCadExchangeServices CadExchangeServices;

bool StartNewLayout() {
  if (CadExchangeServices.NewLayout) return CadExchangeServices.NewLayout();
  for (auto& s : ListaOggetti)
    FmEditShape.ShapeRemoving(s.get());
  ListaOggetti.clear();
  ListaPorte.clear();
  return true;
}

namespace {
void ForgetImportedShapes();
} // namespace

void RecordImport() {
  // Shapes kept from before the import may have been edited since the last one was indexed.
  ForgetImportedShapes();
  // The shapes it adds are an edit like any other: results of the layout before are no longer its.
  MarkProjectModified(StaleAll);
  FmEditShape.PushEvent(TEEventType::eModifyGroupShapes, nullptr, -1);
}

namespace {

// Every vertex of `inner` lies in or on the outline of `outer`.
bool Covers(const TMyShape& outer, const TRealPointArray& inner) {
  const auto n = static_cast<int>(outer.RPoints.size());
  return std::all_of(inner.begin(), inner.end(),
                     [&](const TRealPoint& p) { return PointInPolygon(p.x, p.y, outer.RPoints.data(), n); });
}

// The outline boxes of the layout's shapes as far as an import has added them, so that the
// overlap skip tests only shapes whose box meets the new outline's. It follows ListaOggetti by
// appending what was added since the last call; a list that changed otherwise (cleared, sorted,
// edited between imports) is indexed afresh.
class TImportedShapeIndex {
public:
  void Clear() { shapes_.clear(); }
  void Query(const TRealPointArray& vertices, std::vector<int>& out) {
    Follow();
    index_.Query(BoundsOf(vertices.data(), static_cast<int>(vertices.size()), kPad), out);
  }

private:
  // Wider than the outline test's tolerance on vertices lying on an edge.
  static constexpr double kPad = 1e-8; // [m]

  void Follow() {
    const std::size_t n = ListaOggetti.size();
    const bool same = shapes_.size() <= n &&
                      (shapes_.empty() || (ListaOggetti.front().get() == shapes_.front() &&
                                           ListaOggetti[shapes_.size() - 1].get() == shapes_.back()));
    if (!same) shapes_.clear();
    if (shapes_.empty()) {
      // Buckets about the size of a thousandth of the box: imports fill it with many small items.
      index_ = TBoxIndex(BoxDimX > 0 ? BoxDimX / 1024 : 0, BoxDimZ > 0 ? BoxDimZ / 1024 : 0);
    }
    for (std::size_t k = shapes_.size(); k < n; ++k) {
      const TMyShape& s = *ListaOggetti[k];
      index_.Add(BoundsOf(s.RPoints.data(), static_cast<int>(s.RPoints.size()), kPad));
      shapes_.push_back(&s);
    }
  }

  std::vector<const TMyShape*> shapes_;
  TBoxIndex index_{0, 0};
};

TImportedShapeIndex importedShapes;

void ForgetImportedShapes() {
  importedShapes.Clear();
}

bool ShapeAlreadyAdded(int dLayer, const TRealPointArray& vertices) {
  static std::vector<int> near;
  importedShapes.Query(vertices, near);
  return std::any_of(near.begin(), near.end(), [&](int k) {
    const TMyShape& s = *ListaOggetti[static_cast<std::size_t>(k)];
    return s.DLayer == dLayer && Covers(s, vertices);
  });
}

// Twice the signed area of the triangle a, b, c: positive when c lies left of a -> b.
double Orientation(const TRealPoint& a, const TRealPoint& b, const TRealPoint& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// The segments cross at one point inside both: touching and collinear overlaps do not count.
bool CrossProperly(const TRealPoint& a, const TRealPoint& b, const TRealPoint& c, const TRealPoint& d) {
  const double o1 = Orientation(a, b, c), o2 = Orientation(a, b, d);
  const double o3 = Orientation(c, d, a), o4 = Orientation(c, d, b);
  return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

} // namespace

bool ImportCoordinateInRange(double metres) {
  return std::isfinite(metres) && std::fabs(metres) <= MaxImportCoordinate;
}

TOutlineFault OutlineFault(const TRealPointArray& vertices) {
  for (const TRealPoint& p : vertices)
    if (!ImportCoordinateInRange(p.x) || !ImportCoordinateInRange(p.y)) return TOutlineFault::OutOfRange;
  // Repeated vertices (and a repeated closing vertex) add no edge.
  TRealPointArray v;
  for (const TRealPoint& p : vertices)
    if (v.empty() || p.x != v.back().x || p.y != v.back().y) v.push_back(p);
  while (v.size() > 1 && v.front().x == v.back().x && v.front().y == v.back().y)
    v.pop_back();
  const std::size_t n = v.size();
  if (n < 3) return TOutlineFault::TooFewVertices;

  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue; // the two edges meeting at vertex 0
      if (CrossProperly(v[i], v[i + 1], v[j], v[(j + 1) % n])) return TOutlineFault::SelfCrossing;
    }

  double minX = v[0].x, maxX = minX, minY = v[0].y, maxY = minY, twiceArea = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TRealPoint &a = v[i], &b = v[(i + 1) % n];
    twiceArea += Orientation(v[0], a, b); // shoelace about the first vertex, free of the offset
    minX = std::min(minX, a.x);
    maxX = std::max(maxX, a.x);
    minY = std::min(minY, a.y);
    maxY = std::max(maxY, a.y);
  }
  // Collinear vertices give an area at round-off level of the outline's own size.
  const double diagonal2 = (maxX - minX) * (maxX - minX) + (maxY - minY) * (maxY - minY);
  if (std::fabs(twiceArea) <= 1e-12 * diagonal2) return TOutlineFault::ZeroArea;
  return TOutlineFault::None;
}

const char* OutlineFaultText(TOutlineFault fault) {
  switch (fault) {
  case TOutlineFault::TooFewVertices:
    return "fewer than three vertices";
  case TOutlineFault::ZeroArea:
    return "no area";
  case TOutlineFault::SelfCrossing:
    return "crossing itself";
  case TOutlineFault::OutOfRange:
    return "coordinates out of range";
  case TOutlineFault::None:
    break;
  }
  return "";
}

void TImportTally::Add(const std::string& singular, const std::string& plural, int count) {
  if (count <= 0) return;
  for (Entry& e : counts_)
    if (e.singular == singular) {
      e.count += count;
      return;
    }
  counts_.push_back({singular, plural, count});
}

std::string TImportTally::Text() const {
  std::string text;
  for (const Entry& e : counts_) {
    if (!text.empty()) text += ", ";
    text += std::to_string(e.count) + " " + (e.count == 1 ? e.singular : e.plural);
  }
  return text;
}

TImportedShapeDefaults ImportedShapeDefaults() {
  // A text that is not a plain number stops the import with the conversion error.
  TImportedShapeDefaults d;
  d.DrawBorderx = FmMeshOption.CkDrawBx;
  d.DrawBorderz = FmMeshOption.CkDrawBz;
  d.BorderRatiox = StrToFloat(FmMeshOption.Erx);
  d.BorderRatioz = StrToFloat(FmMeshOption.Erz);
  d.FracLambdax = StrToFloat(FmMeshOption.Ex) * LengthUnit;
  d.FracLambdaz = StrToFloat(FmMeshOption.Ez) * LengthUnit;
  return d;
}

bool AddImportedShape(const TRealPointArray& vertices, int v, bool skipOverlap,
                      const TImportedShapeDefaults& defaults) {
  const int n = static_cast<int>(vertices.size());
  if (n < 3 || v < 1 || v > NSubs - 3 || BoxDimX <= 0 || BoxDimZ <= 0) return false;
  auto s = std::make_unique<TMyShape>();
  s->SetShape(TNewShapeType::stNPolygon);
  s->DLayer = NSubs - v - 1;

  double minX = vertices[0].x, maxX = minX, minZ = vertices[0].y, maxZ = minZ;
  for (const TRealPoint& p : vertices) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minZ = std::min(minZ, p.y);
    maxZ = std::max(maxZ, p.y);
  }
  // Pixel bounds on the editor's picture, which shows the whole box.
  const double W = Image1.Width, H = Image1.Height;
  const int left = RoundHalfEven(minX * W / BoxDimX), top = RoundHalfEven(minZ * H / BoxDimZ);
  const int right = RoundHalfEven(maxX * W / BoxDimX), bottom = RoundHalfEven(maxZ * H / BoxDimZ);
  s->Top = top;
  s->Height = bottom - top;
  s->Left = left;
  s->Width = right - left;
  s->AssignRPoints(vertices.data(), n, W / BoxDimX, H / BoxDimZ);
  if (IsRectanglePolygon(s->RPoints.data(), n)) s->SetShape(TNewShapeType::stNRectangle);

  s->Posx = minX;
  s->Posy = minZ;
  s->Dimx = maxX - minX;
  s->Dimz = maxZ - minZ;
  s->BorderxL = s->Posx;
  s->BorderyT = s->Posy;
  s->BorderxR = s->Posx + s->Dimx;
  s->BorderyB = s->Posy + s->Dimz;

  s->DrawBorderx = defaults.DrawBorderx;
  s->DrawBorderz = defaults.DrawBorderz;
  s->BorderRatiox = defaults.BorderRatiox;
  s->BorderRatioz = defaults.BorderRatioz;
  s->FracLambdax = defaults.FracLambdax;
  s->FracLambdaz = defaults.FracLambdaz;

  s->scaleResistivity = 0;
  s->ForceSkinEffect = 0;
  s->scaleFact = 1;
  s->Material = -2;
  s->epsr = EpsLayer[static_cast<std::size_t>(s->DLayer)].Re;

  // The look the editor's shape tools give a layer: black outline, the standard fill, the
  // layer's hatch.
  static const TBrushStyle hatches[6] = {TBrushStyle::bsBDiagonal, TBrushStyle::bsFDiagonal,
                                         TBrushStyle::bsDiagCross, TBrushStyle::bsHorizontal,
                                         TBrushStyle::bsVertical,  TBrushStyle::bsCross};
  s->Pen().Color = clBlack;
  s->Brush().Color = s->StdColor;
  s->Brush().Style = hatches[((NSubs - s->DLayer - 2) % 6 + 6) % 6];
  if (s->Shape() == TNewShapeType::stNRectangle) s->AssignItsRect();
  s->Visible = true;

  if (skipOverlap && ShapeAlreadyAdded(s->DLayer, s->RPoints)) return false;
  ListaOggetti.push_back(std::move(s));
  return true;
}

} // namespace quelmar

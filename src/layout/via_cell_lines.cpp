#include "layout/via_cell_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "layout/mesh_cleanup.h"
#include "layout/mesh_lines.h"
#include "layout/mesh_polygon.h"
#include "layout/mesh_rectangle.h"
#include "layout/state.h"
#include "numerics/geometry.h"

namespace quelmar {

namespace {

bool Meshable(const TMyShape& s) {
  return s.Dimx != 0.0 && s.Dimz != 0.0 && s.Material != 1;
}

// 2.5D: vertical cells on even levels, rooftops on odd ones.
bool MakesVerticalCells(const TMyShape& s) {
  const int level = LevelOfDLayer(s.DLayer);
  return Meshable(s) && level >= 1 && level % 2 == 0;
}

bool MakesRooftops(const TMyShape& s) {
  const int level = LevelOfDLayer(s.DLayer);
  return Meshable(s) && level >= 1 && level % 2 == 1;
}

bool AreasOverlap(const TMyShape& a, const TMyShape& b) {
  return a.Posx < b.Posx + b.Dimx && b.Posx < a.Posx + a.Dimx && a.Posy < b.Posy + b.Dimz &&
         b.Posy < a.Posy + a.Dimz;
}

bool Inside(const TMyShape& s, double x, double z) {
  return PointInPolygon(x, z, s.RPoints.data(), static_cast<int>(s.RPoints.size()));
}

struct TShapeLines {
  TMeshLines lines;
  int m = -1, n = -1; // last x and z line
};

// The lines a shape's own generator places on it, with its contact entries as they stand.
TShapeLines OwnLines(const TMyShape& shape, const TContactLists& contacts, int index, TPortList& ports,
                     double boxX, double boxZ) {
  TShapeLines g;
  const TContactList* own = ContactsOfShape(contacts, index);
  if (shape.Shape() == TNewShapeType::stNRectangle)
    RectangleMeshLines(shape, own, ports, false, true, boxX, boxZ, g.lines, g.m, g.n);
  else
    PolygonMeshLines(shape, own, ports, false, true, boxX, boxZ, g.lines, g.m, g.n);
  return g;
}

// The lines i..j - 1 of a sorted half that lie in [lo, hi] (lines on the ends included).
std::pair<int, int> LinesWithin(const std::vector<double>& half, int last, double lo, double hi) {
  const auto begin = half.begin(), end = half.begin() + (last + 1);
  const double tol = 1e-12; // [m] far below any cell
  return {static_cast<int>(std::lower_bound(begin, end, lo - tol) - begin),
          static_cast<int>(std::upper_bound(begin, end, hi + tol) - begin)};
}

// One grid point of `grid` in both outlines for every line of it that crosses their common area:
// the x lines first, then the z lines no point has placed yet. A rectangle's generator keeps a
// contact point inside its outline; a polygon's keeps every point, so none lies outside. Only the
// lines over the common bounding box are tried: a large conductor's grid is not walked whole.
std::vector<TRealPoint> CommonLinePoints(const TMyShape& a, const TMyShape& b, const TShapeLines& grid) {
  const auto inBoth = [&](double x, double z) { return Inside(a, x, z) && Inside(b, x, z); };
  const auto x = [&](int i) { return grid.lines.x[static_cast<std::size_t>(i)]; };
  const auto z = [&](int j) { return grid.lines.z[static_cast<std::size_t>(j)]; };
  const auto [i0, i1] =
      LinesWithin(grid.lines.x, grid.m, std::max(a.Posx, b.Posx), std::min(a.Posx + a.Dimx, b.Posx + b.Dimx));
  const auto [j0, j1] =
      LinesWithin(grid.lines.z, grid.n, std::max(a.Posy, b.Posy), std::min(a.Posy + a.Dimz, b.Posy + b.Dimz));
  std::vector<TRealPoint> points;
  std::vector<bool> zPlaced(static_cast<std::size_t>(std::max(j1 - j0, 0)), false);
  for (int i = i0; i < i1; ++i)
    for (int j = j0; j < j1; ++j)
      if (inBoth(x(i), z(j))) {
        points.push_back({x(i), z(j)});
        zPlaced[static_cast<std::size_t>(j - j0)] = true;
        break;
      }
  for (int j = j0; j < j1; ++j)
    if (!zPlaced[static_cast<std::size_t>(j - j0)])
      for (int i = i0; i < i1; ++i)
        if (inBoth(x(i), z(j))) {
          points.push_back({x(i), z(j)});
          break;
        }
  return points;
}

// A line closer than the mesher's merging gap to c counts as c (the half is sorted).
bool HasLine(const std::vector<double>& half, int last, double c, double gap) {
  const auto [i, j] = LinesWithin(half, last, c - gap, c + gap);
  return i < j;
}

bool HoldsEveryLine(const TShapeLines& grid, const std::vector<TRealPoint>& points, double gapX,
                    double gapZ) {
  return std::all_of(points.begin(), points.end(), [&](const TRealPoint& p) {
    return HasLine(grid.lines.x, grid.m, p.x, gapX) && HasLine(grid.lines.z, grid.n, p.y, gapZ);
  });
}

// One meshing's shapes, their contact entries and the lines their generators place.
class TLineExchange {
public:
  TLineExchange(const TShapeList& shapes, TContactLists& contacts, TPortList& ports, double boxX, double boxZ)
      : shapes_(shapes), contacts_(contacts), ports_(ports), boxX_(boxX), boxZ_(boxZ) {}

  const TMyShape& Shape(int i) const { return *shapes_[static_cast<std::size_t>(i)]; }

  const TShapeLines& Lines(int i) {
    auto it = lines_.find(i);
    if (it == lines_.end())
      it = lines_.emplace(i, OwnLines(Shape(i), contacts_, i, ports_, boxX_, boxZ_)).first;
    return it->second;
  }

  // When the taker's lines miss a line of one of the givers inside their common area, the taker
  // gets every such line of all its givers as contact points: its subdivision then starts again
  // from them, and a line of its own that one giver matched may not come back.
  void Take(int taker, const std::set<int>& givers) {
    const double gapX = boxX_ / BandMax, gapZ = boxZ_ / BandMax;
    std::vector<std::pair<int, std::vector<TRealPoint>>> taken;
    for (int g : givers) {
      std::vector<TRealPoint> points = CommonLinePoints(Shape(taker), Shape(g), Lines(g));
      if (!points.empty()) taken.emplace_back(g, std::move(points));
    }
    if (std::all_of(taken.begin(), taken.end(),
                    [&](const auto& t) { return HoldsEveryLine(Lines(taker), t.second, gapX, gapZ); }))
      return;
    AppendContactPoints(contacts_[static_cast<std::size_t>(taker)], taken);
    lines_.erase(taker); // its generator now places others
  }

private:
  const TShapeList& shapes_;
  TContactLists& contacts_;
  TPortList& ports_;
  double boxX_, boxZ_;
  std::map<int, TShapeLines> lines_;
};

} // namespace

void AddViaCellLines(const TShapeList& shapes, TContactLists& contacts, TPortList& ports, double boxX,
                     double boxZ) {
  const int count = static_cast<int>(std::min(shapes.size(), contacts.size()));
  // Two overlapping outlines cross, or one holds a vertex of the other: either list names the
  // other shape. Of those, each via's conductors and each conductor's vias.
  std::map<int, std::set<int>> conductorsOf, viasOf;
  const auto link = [&](int a, int b) {
    const TMyShape &p = *shapes[static_cast<std::size_t>(a)], &q = *shapes[static_cast<std::size_t>(b)];
    if (std::abs(p.DLayer - q.DLayer) != 1 || !AreasOverlap(p, q)) return;
    if (MakesVerticalCells(p) && MakesRooftops(q)) conductorsOf[a].insert(b), viasOf[b].insert(a);
    if (MakesVerticalCells(q) && MakesRooftops(p)) conductorsOf[b].insert(a), viasOf[a].insert(b);
  };
  for (int i = 0; i < count; ++i)
    for (const auto& e : contacts[static_cast<std::size_t>(i)]) {
      // Twins share their layer: a run on a layer that is not next to this one links nothing.
      if (e->ShapeIndex >= 0 && e->ShapeIndex < count &&
          std::abs(shapes[static_cast<std::size_t>(i)]->DLayer -
                   shapes[static_cast<std::size_t>(e->ShapeIndex)]->DLayer) != 1)
        continue;
      ForEachContactShape(*e, [&](int j) {
        if (j >= 0 && j < count && j != i) link(i, j);
      });
    }
  TLineExchange exchange(shapes, contacts, ports, boxX, boxZ);
  // First each conductor takes the lines of its vias, so that a via finer than the conductor
  // refines it (and a border line of the conductor's close to a via line gives way to it); then
  // each via takes its conductors' lines, so that a via coarser than its conductor, or one between
  // two conductors, splits their cells too.
  for (const auto& [c, vias] : viasOf)
    exchange.Take(c, vias);
  for (const auto& [v, conductors] : conductorsOf)
    exchange.Take(v, conductors);
}

} // namespace quelmar

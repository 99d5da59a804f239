#include "layout/mesh_cell_floor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "layout/mesh_cleanup.h"
#include "layout/mesh_grid_cells.h"
#include "layout/mesh_lines.h"
#include "layout/mesh_polygon.h"
#include "layout/mesh_rectangle.h"
#include "layout/mesh_structure.h"
#include "layout/state.h"
#include "numerics/geometry.h"

namespace quelmar {

namespace {

// Lines this far apart (relative to the larger, plus the floor of IsEqualRel) are never both
// equal to one coordinate: IsEqualRel matches within 1e-5 of the larger value either way.
bool Apart(double lower, double upper) {
  return upper - lower >= 2.5e-5 * std::max(std::fabs(lower), std::fabs(upper)) + 1e-19;
}

// Vertical cells of one shape do not nest (by the clean-up's 1e-9 m slack) when its lines lie
// further apart than this, nor with a shape whose lines stay this far away.
constexpr double kNestGap = 3e-9; // [m]

// One shape's grid: its lines and what its cells count.
struct TShapeGrid {
  int level = 0;
  bool rooftops = false, verticals = false, polygon = false;
  bool known = false; // lines placed by a generator we know, finite and rising
  const TMyShape* shape = nullptr;
  TMeshLines lines;
  int m = 0, n = 0; // last x and z line
  // Per direction: how many of lines 0..k a greedy pick keeps pairwise apart.
  std::vector<int> xApart, zApart;
  bool spaced = false; // neighbouring lines more than kNestGap apart
  double jx = 0, jy = 0, jz = 0;
  bool counted = false; // a polygon's inside cells counted; else jx..jz bound them from above
};

std::vector<int> ApartCounts(const std::vector<double>& v, int last) {
  std::vector<int> counts(static_cast<std::size_t>(last) + 1, 0);
  double kept = 0;
  int count = 0;
  for (int k = 0; k <= last; ++k) {
    const double c = v[static_cast<std::size_t>(k)];
    if (count == 0 || Apart(kept, c)) {
      kept = c;
      ++count;
    }
    counts[static_cast<std::size_t>(k)] = count;
  }
  return counts;
}

bool Rising(const std::vector<double>& v, int last, bool& spaced) {
  spaced = true;
  for (int k = 0; k <= last; ++k) {
    const double c = v[static_cast<std::size_t>(k)];
    if (!std::isfinite(c)) return false;
    if (k == 0) continue;
    const double d = c - v[static_cast<std::size_t>(k) - 1];
    if (!(d > 0)) return false;
    if (!(d > kNestGap)) spaced = false;
  }
  return true;
}

// Kept of lines 0..k (0 for k < 0).
double Upto(const std::vector<int>& counts, int k) {
  return k < 0 ? 0 : counts[static_cast<std::size_t>(k)];
}

TShapeGrid GridOf(const TMyShape& s, int index, const TContactLists& contacts, TPortList& ports, double boxX,
                  double boxZ) {
  TShapeGrid g;
  g.shape = &s;
  g.level = LevelOfDLayer(s.DLayer);
  if (!LevelInRange(g.level)) return g;
  const bool split = Mode25D;
  g.rooftops = !split || g.level % 2 == 1;
  g.verticals = !split || g.level % 2 == 0;
  g.polygon = s.Shape() != TNewShapeType::stNRectangle;
  const TContactList* own = ContactsOfShape(contacts, index);
  // The lines the generator will place, when it is the one this count follows.
  if (FileVersion < 8) return g;
  if (!g.polygon && MeshGenerators.Rectangle == &MeshRectangle)
    RectangleMeshLines(s, own, ports, false, true, boxX, boxZ, g.lines, g.m, g.n);
  else if (g.polygon && MeshGenerators.Polygon == &MeshPolygon)
    PolygonMeshLines(s, own, ports, false, true, boxX, boxZ, g.lines, g.m, g.n);
  else
    return g;
  bool xSpaced = false, zSpaced = false;
  if (g.m < 1 || g.n < 1 || !Rising(g.lines.x, g.m, xSpaced) || !Rising(g.lines.z, g.n, zSpaced)) return g;
  g.known = true;
  g.spaced = xSpaced && zSpaced;
  g.xApart = ApartCounts(g.lines.x, g.m);
  g.zApart = ApartCounts(g.lines.z, g.n);
  // Cells (i, j) whose lower lines are picked apart are told apart by every lookup, so one cell
  // of the lists stands for each; the x rooftop (i, j) spans grid cells i and i + 1.
  g.jx = Upto(g.xApart, g.m - 2) * Upto(g.zApart, g.n - 1);
  g.jz = Upto(g.xApart, g.m - 1) * Upto(g.zApart, g.n - 2);
  // A polygon makes a vertical cell on every grid cell inside it, looked up or not.
  g.jy = g.polygon ? static_cast<double>(g.m) * g.n : Upto(g.xApart, g.m - 1) * Upto(g.zApart, g.n - 1);
  g.counted = !g.polygon;
  return g;
}

// A polygon's cells among those bounds: the grid cells whose middle lies inside it, as meshing
// decides them, counted a column of the grid at a time; `counted` hears of each column's cells and
// may stop the count (which then stands as far as it went: fewer cells than the polygon has).
void CountInside(TShapeGrid& g, const std::function<bool(double)>& counted = {}) {
  if (g.counted || !g.known) return;
  std::vector<double> xs(static_cast<std::size_t>(g.m)), zs(static_cast<std::size_t>(g.n));
  for (std::size_t i = 0; i < xs.size(); ++i)
    xs[i] = (g.lines.x[i] + g.lines.x[i + 1]) / 2;
  for (std::size_t j = 0; j < zs.size(); ++j)
    zs[j] = (g.lines.z[j] + g.lines.z[j + 1]) / 2;
  TGridInside grid(std::move(xs), std::move(zs), g.shape->RPoints.data(),
                   static_cast<int>(g.shape->RPoints.size()));
  const auto apartX = [&](int i) {
    return i == 0 || g.xApart[static_cast<std::size_t>(i)] > g.xApart[static_cast<std::size_t>(i) - 1];
  };
  const auto apartZ = [&](int j) {
    return j == 0 || g.zApart[static_cast<std::size_t>(j)] > g.zApart[static_cast<std::size_t>(j) - 1];
  };
  g.jx = g.jy = g.jz = 0;
  g.counted = true;
  std::vector<char> in, next;
  if (g.m > 0) grid.NextColumn(next);
  for (int i = 0; i < g.m; ++i) {
    in.swap(next);
    if (i + 1 < g.m) grid.NextColumn(next);
    const double before = g.jx + g.jy + g.jz;
    for (int j = 0; j < g.n; ++j) {
      const auto u = static_cast<std::size_t>(j);
      if (in[u] == 0) continue;
      g.jy += 1;
      if (!apartX(i) || !apartZ(j)) continue;
      if (i + 1 < g.m && next[u] != 0) g.jx += 1;
      if (j + 1 < g.n && in[u + 1] != 0) g.jz += 1;
    }
    if (counted && counted(g.jx + g.jy + g.jz - before)) return;
  }
}

// No vertical cell of another shape of its level can nest with one of g's.
bool NestsWithNone(const TShapeGrid& g, const std::vector<TShapeGrid>& grids) {
  if (!g.spaced) return false;
  const auto lo = [](const std::vector<double>& v) { return v.front(); };
  const auto hi = [](const std::vector<double>& v, int last) { return v[static_cast<std::size_t>(last)]; };
  for (const TShapeGrid& o : grids) {
    if (&o == &g || !o.verticals || o.level != g.level || o.shape == nullptr) continue;
    if (!o.known) return false; // where its cells lie is not known
    const bool apartX =
        hi(g.lines.x, g.m) + kNestGap < lo(o.lines.x) || hi(o.lines.x, o.m) + kNestGap < lo(g.lines.x);
    const bool apartZ =
        hi(g.lines.z, g.n) + kNestGap < lo(o.lines.z) || hi(o.lines.z, o.n) + kNestGap < lo(g.lines.z);
    if (!apartX && !apartZ) return false;
  }
  return true;
}

TMeshCellFloor FloorOf(const std::vector<TShapeGrid>& grids) {
  TMeshCellFloor f;
  // Of a level's vertical cells, the shape with most that none can nest with; a few are tried.
  std::vector<const TShapeGrid*> byVerticals;
  for (const TShapeGrid& g : grids) {
    if (!g.known) continue;
    const auto k = static_cast<std::size_t>(g.level - 1);
    if (g.rooftops) {
      f.Jx[k] = std::max(f.Jx[k], g.jx);
      f.Jz[k] = std::max(f.Jz[k], g.jz);
    }
    if (g.verticals) byVerticals.push_back(&g);
  }
  std::stable_sort(byVerticals.begin(), byVerticals.end(),
                   [](const TShapeGrid* a, const TShapeGrid* b) { return a->jy > b->jy; });
  std::array<int, MaxLevels> tried{};
  constexpr int kTries = 8;
  for (const TShapeGrid* g : byVerticals) {
    const auto k = static_cast<std::size_t>(g->level - 1);
    if (f.Jy[k] > 0 || tried[k] >= kTries) continue;
    ++tried[k];
    if (NestsWithNone(*g, grids)) f.Jy[k] = g->jy;
  }
  return f;
}

std::vector<TShapeGrid> Grids(const TShapeList& shapes, const TContactLists& contacts, TPortList& ports,
                              double boxX, double boxZ) {
  std::vector<TShapeGrid> grids;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const TMyShape& s = *shapes[i];
    if (s.Dimx == 0.0 || s.Dimz == 0.0) continue; // not meshed
    grids.push_back(GridOf(s, static_cast<int>(i), contacts, ports, boxX, boxZ));
  }
  return grids;
}

} // namespace

TMeshCellFloor MeshCellFloor(const TShapeList& shapes, const TContactLists& contacts, TPortList& ports,
                             double boxX, double boxZ) {
  std::vector<TShapeGrid> grids = Grids(shapes, contacts, ports, boxX, boxZ);
  for (TShapeGrid& g : grids)
    CountInside(g);
  return FloorOf(grids);
}

std::string CheckMeshCellFloor(const TShapeList& shapes, const TContactLists& contacts, TPortList& ports,
                               double boxX, double boxZ, const TMeshCellCheck& check) {
  if (!check) return {};
  std::vector<TShapeGrid> grids = Grids(shapes, contacts, ports, boxX, boxZ);
  if (check(FloorOf(grids)).empty()) return {};
  // The polygons' inside cells, counted: until counted, a polygon counts none, so that the floor
  // never exceeds what meshing keeps. Each time the cells counted have doubled the floor is held
  // to the check, so that a structure refused is refused once a part of it is counted, not after
  // a walk over every cell of a grid that may be far too large.
  for (TShapeGrid& g : grids)
    if (!g.counted && g.known) g.jx = g.jy = g.jz = 0;
  double total = 0, nextCheck = 1024;
  bool refused = false;
  for (TShapeGrid& g : grids) {
    CountInside(g, [&](double cells) {
      total += cells;
      if (total < nextCheck) return false;
      nextCheck = 2 * total;
      return refused = !check(FloorOf(grids)).empty();
    });
    if (refused) break;
  }
  return check(FloorOf(grids));
}

} // namespace quelmar

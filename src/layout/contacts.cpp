#include "layout/contacts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <queue>
#include <unordered_map>

#include "layout/cell_index.h"
#include "layout/solver_values.h"
#include "numerics/box_index.h"

namespace quelmar {

namespace {

constexpr double kTouch = 1e-9; // [m]

struct Extent {
  double x0, x1, z0, z1;
};

Extent ExtentOf(const TMyShape& s) {
  return {s.Posx, s.Posx + s.Dimx, s.Posy, s.Posy + s.Dimz};
}

bool IsRect(const TMyShape& s) {
  return s.Shape() == TNewShapeType::stNRectangle;
}

// One pixel rectangle strictly inside the other in x while the other is strictly inside the
// one in z: a cross, which the stretching leaves alone.
bool PixelRectsCross(const TMyShape& a, const TMyShape& b) {
  auto insideX = [](const TMyShape& p, const TMyShape& q) {
    return p.Left > q.Left && p.Left + p.Width < q.Left + q.Width;
  };
  auto insideZ = [](const TMyShape& p, const TMyShape& q) {
    return p.Top > q.Top && p.Top + p.Height < q.Top + q.Height;
  };
  return (insideX(a, b) && insideZ(b, a)) || (insideX(b, a) && insideZ(a, b));
}

bool ValidPair(int i, int j, const TShapeList& shapes) {
  const int n = static_cast<int>(shapes.size());
  return i >= 0 && j >= 0 && i < n && j < n && i != j;
}

// The two contact rules along one axis. `alongX` stretches x ends; otherwise z ends.
void ApplyContact(int i, int j, TShapeList& shapes, bool alongX, bool legacy) {
  if (!ValidPair(i, j, shapes)) return;
  TMyShape& si = *shapes[static_cast<std::size_t>(i)];
  TMyShape& sj = *shapes[static_cast<std::size_t>(j)];
  if (!legacy && (!IsRect(si) || !IsRect(sj))) return;
  if (PixelRectsCross(si, sj)) return;
  // A is the narrower shape across the stretch direction (shape i on a tie).
  const double wi = alongX ? si.Dimz : si.Dimx;
  const double wj = alongX ? sj.Dimz : sj.Dimx;
  TMyShape& A = (wj < wi) ? sj : si;
  TMyShape& B = (&A == &si) ? sj : si;
  const Extent a = ExtentOf(A), b = ExtentOf(B);
  // Along the stretch: s0/s1 the ends; across: c0/c1.
  const double aS0 = alongX ? a.x0 : a.z0, aS1 = alongX ? a.x1 : a.z1;
  const double bS0 = alongX ? b.x0 : b.z0, bS1 = alongX ? b.x1 : b.z1;
  const double aC0 = alongX ? a.z0 : a.x0, aC1 = alongX ? a.z1 : a.x1;
  const double bC0 = alongX ? b.z0 : b.x0, bC1 = alongX ? b.z1 : b.x1;
  const bool covers = bC0 <= aC0 + kTouch && aC1 <= bC1 + kTouch;
  const bool within = bS0 <= aS0 + kTouch && aS1 <= bS1 + kTouch;
  if (!covers || A.DLayer != B.DLayer || within) return;
  const double box = alongX ? BoxDimX : BoxDimZ;
  const double ratio = alongX ? B.BorderRatiox : B.BorderRatioz;
  const double bOwnHalf = alongX ? (B.BorderxR - B.BorderxL) / 2 : (B.BorderyB - B.BorderyT) / 2;
  double& pos = alongX ? A.Posx : A.Posy;
  double& dim = alongX ? A.Dimx : A.Dimz;
  if (bS0 <= aS0 + kTouch) {
    // A sticks out beyond B's far end: its near end moves back into B.
    const double s =
        legacy ? bS1 - (alongX ? B.Dimx : B.Dimz) / ratio : std::max(bS1 - box / ratio, bS1 - bOwnHalf);
    dim += pos - s;
    pos = s;
    if (alongX)
      A.BorderxL = legacy ? B.BorderxR : bS1;
    else
      A.BorderyT = legacy ? B.BorderyB : bS1;
    if (!legacy) A.AssignItsRect();
  } else if (aS0 <= bS0 + kTouch) {
    // A ends inside or at B's near end: its far end moves one edge cell into B.
    const double e =
        legacy ? bS0 + (alongX ? B.Dimx : B.Dimz) / ratio : std::min(bS0 + box / ratio, bS0 + bOwnHalf);
    dim = e - pos;
    if (alongX)
      A.BorderxR = bS0;
    else
      A.BorderyB = bS0;
    if (!legacy) A.AssignItsRect();
  }
}

// The outline boxes the contact search pre-filters with, widened so that no pair the exact tests
// would find is dropped: by the rectangles' touch tolerance, the outline tests' 1e-9, and a
// millionth of the layout's size for the round-off of crossings computed far from the origin.
// An outline with an edge shorter than a nanometre gets an unbounded box: the segment tests give
// such edges (and their lines) contacts anywhere along them.
std::vector<TBox> ContactBoxes(const TShapeList& shapes, bool outlines) {
  double reach = 0;
  for (const auto& s : shapes)
    for (const TRealPoint& p : s->RPoints)
      reach = std::max({reach, std::fabs(p.x), std::fabs(p.y)});
  for (const auto& s : shapes)
    reach =
        std::max({reach, std::fabs(s->Posx) + std::fabs(s->Dimx), std::fabs(s->Posy) + std::fabs(s->Dimz)});
  const double pad = 1e-8 + 1e-6 * reach;
  constexpr double kUnbounded = std::numeric_limits<double>::infinity();
  std::vector<TBox> boxes;
  boxes.reserve(shapes.size());
  for (const auto& s : shapes) {
    if (!outlines) {
      const Extent e = ExtentOf(*s);
      boxes.push_back({std::min(e.x0, e.x1) - pad, std::max(e.x0, e.x1) + pad, std::min(e.z0, e.z1) - pad,
                       std::max(e.z0, e.z1) + pad});
      continue;
    }
    const int n = static_cast<int>(s->RPoints.size());
    bool shortEdge = false;
    for (int k = 0; k < n && !shortEdge; ++k) {
      const TRealPoint a = s->RPoints[static_cast<std::size_t>(k)];
      const TRealPoint b = s->RPoints[static_cast<std::size_t>(k + 1 < n ? k + 1 : 0)];
      shortEdge = !(std::hypot(b.x - a.x, b.y - a.y) >= 1e-9);
    }
    boxes.push_back(shortEdge && n > 1 ? TBox{-kUnbounded, kUnbounded, -kUnbounded, kUnbounded}
                                       : BoundsOf(s->RPoints.data(), n, pad));
  }
  return boxes;
}

} // namespace

bool RectanglesTouch(const TMyShape& p, const TMyShape& q) {
  if (!IsRect(p) || !IsRect(q)) return false;
  const Extent P = ExtentOf(p), Q = ExtentOf(q);
  const bool xMeet =
      (Q.x1 >= P.x0 - kTouch && Q.x0 <= P.x0 + kTouch) || (P.x1 >= Q.x0 - kTouch && P.x0 <= Q.x0 + kTouch);
  const bool zMeet =
      (Q.z1 >= P.z0 - kTouch && Q.z0 <= P.z0 + kTouch) || (P.z1 >= Q.z0 - kTouch && P.z0 <= Q.z0 + kTouch);
  return xMeet && zMeet;
}

void BuildRectContactLists(const TShapeList& shapes, TContactLists& xLists, TContactLists& zLists) {
  const int n = static_cast<int>(shapes.size());
  const std::vector<TBox> boxes = ContactBoxes(shapes, false);
  const TBoxIndex index = TBoxIndex::Of(boxes);
  std::vector<int> near;
  for (int i = 0; i < n; ++i) {
    TContactList xl, zl;
    const TMyShape& p = *shapes[static_cast<std::size_t>(i)];
    const Extent P = ExtentOf(p);
    index.Query(boxes[static_cast<std::size_t>(i)], near);
    for (int j : near) {
      if (j == i) continue;
      const TMyShape& q = *shapes[static_cast<std::size_t>(j)];
      if (!RectanglesTouch(p, q)) continue;
      const bool other = p.DLayer != q.DLayer;
      xl.push_back(std::make_unique<TContactEntry>(TContactEntry{j, other, {}}));
      const Extent Q = ExtentOf(q);
      auto ef = [](const Extent& a, const Extent& b) { // b starts within a's z and ends beyond
        return b.z0 - kTouch <= a.z1 && a.z0 <= b.z0 + kTouch && a.z1 <= b.z1 + kTouch;
      };
      auto gh = [](const Extent& a, const Extent& b) { // b starts within a's z and spans its x
        return b.z0 - kTouch <= a.z1 && a.z0 <= b.z0 + kTouch && b.x0 - kTouch <= a.x0 && a.x1 <= b.x1;
      };
      const bool zTouch = ef(P, Q) || ef(Q, P) || gh(P, Q) || gh(Q, P);
      if (zTouch && (!other || std::abs(p.DLayer - q.DLayer) == 1))
        zl.push_back(std::make_unique<TContactEntry>(TContactEntry{j, other, {}}));
    }
    xLists.push_back(std::move(xl));
    zLists.push_back(std::move(zl));
  }
}

namespace {

// Shapes drawn exactly alike, by bits: the same kind, layer, shadow setting, extent and outline.
bool Twins(const TMyShape& a, const TMyShape& b) {
  const auto same = [](double u, double v) { return std::memcmp(&u, &v, sizeof(double)) == 0; };
  return a.Shape() == b.Shape() && a.DLayer == b.DLayer && a.noShadowMesh == b.noShadowMesh &&
         same(a.Posx, b.Posx) && same(a.Posy, b.Posy) && same(a.Dimx, b.Dimx) && same(a.Dimz, b.Dimz) &&
         a.RPoints.size() == b.RPoints.size() &&
         (a.RPoints.empty() ||
          std::memcmp(a.RPoints.data(), b.RPoints.data(), a.RPoints.size() * sizeof(TRealPoint)) == 0);
}

std::size_t TwinHash(const TMyShape& s) {
  std::size_t h =
      std::hash<int>()(s.DLayer) ^ (static_cast<std::size_t>(s.Shape() == TNewShapeType::stNRectangle) << 1);
  const auto mix = [&h](double v) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    h = (h ^ std::hash<std::uint64_t>()(bits)) * 1099511628211u;
  };
  for (const double v : {s.Posx, s.Posy, s.Dimx, s.Dimz})
    mix(v);
  for (const TRealPoint& p : s.RPoints)
    mix(p.x), mix(p.y);
  return h;
}

// The classes of twins: each shape's class, and each class's shapes in list order.
struct TTwinClasses {
  std::vector<int> classOf;
  std::vector<std::shared_ptr<std::vector<int>>> members;
};

TTwinClasses TwinClassesOf(const TShapeList& shapes) {
  TTwinClasses t;
  std::unordered_multimap<std::size_t, int> byHash; // hash -> class
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const TMyShape& s = *shapes[i];
    const std::size_t h = TwinHash(s);
    int cls = -1;
    for (auto [it, end] = byHash.equal_range(h); it != end && cls < 0; ++it) {
      ++MeshPlacementComparisons();
      if (Twins(*shapes[static_cast<std::size_t>(t.members[static_cast<std::size_t>(it->second)]->front())],
                s))
        cls = it->second;
    }
    if (cls < 0) {
      cls = static_cast<int>(t.members.size());
      t.members.push_back(std::make_shared<std::vector<int>>());
      byHash.emplace(h, cls);
    }
    t.classOf.push_back(cls);
    t.members[static_cast<std::size_t>(cls)]->push_back(static_cast<int>(i));
  }
  return t;
}

// The contact points of q with p: each edge of q against every edge of p, then q's vertex when it
// lies in p and is neither collinear nor a pinch point of q.
std::vector<TRealPoint> ContactPoints(const TMyShape& p, const TMyShape& q,
                                      const std::vector<char>& qPinches) {
  const int np = static_cast<int>(p.RPoints.size()), nq = static_cast<int>(q.RPoints.size());
  std::vector<TRealPoint> points;
  for (int k = 0; k < nq; ++k) {
    const TRealPoint q1 = q.RPoints[static_cast<std::size_t>(k)];
    const TRealPoint q2 = q.RPoints[static_cast<std::size_t>(k + 1 < nq ? k + 1 : 0)];
    for (int m = 0; m < np; ++m) {
      const TRealPoint p1 = p.RPoints[static_cast<std::size_t>(m)];
      const TRealPoint p2 = p.RPoints[static_cast<std::size_t>(m + 1 < np ? m + 1 : 0)];
      TRealPoint r1, r2;
      const int res = SegmentIntersection(p1, p2, q1, q2, r1, r2);
      if (res == SegmentsCross || res == SegmentsOverlap) points.push_back(r1);
    }
    if (PointInPolygon(q1.x, q1.y, p.RPoints.data(), np) && !IsCollinearVertex(k, q.RPoints.data(), nq) &&
        qPinches[static_cast<std::size_t>(k)] == 0)
      points.push_back(q1);
  }
  return points;
}

// A class of twins that touches a class, with the points each of its shapes has with each of the
// other's.
struct TClassContact {
  int cls;
  bool otherLayer;
  std::vector<TRealPoint> points;
};

// Shape i's list: an entry per touching shape in list order, a run of twins of one class in one.
TContactList ListOf(int i, std::vector<TClassContact>& touching, const TTwinClasses& t, bool last) {
  const auto single = [&](const TClassContact& c) {
    return t.members[static_cast<std::size_t>(c.cls)]->size() == 1;
  };
  if (std::all_of(touching.begin(), touching.end(), single)) {
    // No twins: an entry per class, in their order (that of their shapes); the last list made
    // from them takes their points.
    TContactList list;
    for (TClassContact& c : touching)
      list.push_back(
          std::make_unique<TContactEntry>(TContactEntry{t.members[static_cast<std::size_t>(c.cls)]->front(),
                                                        c.otherLayer,
                                                        last ? std::move(c.points) : c.points,
                                                        {}}));
    return list;
  }
  // Each touching class's next shape, the lowest first.
  struct TCursor {
    int next, contact;
    std::size_t pos;
    bool operator>(const TCursor& o) const { return next > o.next; }
  };
  std::priority_queue<TCursor, std::vector<TCursor>, std::greater<>> heads;
  const auto push = [&](int contact, std::size_t pos) {
    const std::vector<int>& members =
        *t.members[static_cast<std::size_t>(touching[static_cast<std::size_t>(contact)].cls)];
    if (pos < members.size() && members[pos] == i) ++pos; // no entry for the shape itself
    if (pos < members.size()) heads.push({members[pos], contact, pos});
  };
  for (std::size_t c = 0; c < touching.size(); ++c)
    push(static_cast<int>(c), 0);
  TContactList list;
  while (!heads.empty()) {
    const TCursor head = heads.top();
    heads.pop();
    const TClassContact& contact = touching[static_cast<std::size_t>(head.contact)];
    const auto& members = t.members[static_cast<std::size_t>(contact.cls)];
    // The run goes on up to the next shape of another class, or the owner itself.
    int bound = heads.empty() ? std::numeric_limits<int>::max() : heads.top().next;
    if (head.next < i) bound = std::min(bound, i);
    ++MeshPlacementComparisons();
    const auto end =
        std::lower_bound(members->begin() + static_cast<std::ptrdiff_t>(head.pos), members->end(), bound);
    const int to = static_cast<int>(end - members->begin());
    list.push_back(std::make_unique<TContactEntry>(TContactEntry{
        head.next, contact.otherLayer, contact.points, {members, static_cast<int>(head.pos) + 1, to}}));
    push(head.contact, static_cast<std::size_t>(to));
  }
  return list;
}

} // namespace

void BuildPolygonContactLists(const TShapeList& shapes, TContactLists& lists, bool otherLayersOnly) {
  const std::size_t first = lists.size();
  lists.resize(first + shapes.size());
  // Only shapes whose outline boxes meet can cross or hold each other's vertices; twins share
  // their box, so the classes of twins are searched, each by its first shape.
  const std::vector<TBox> boxes = ContactBoxes(shapes, true);
  const TTwinClasses t = TwinClassesOf(shapes);
  const auto firstOf = [&](int cls) { return t.members[static_cast<std::size_t>(cls)]->front(); };
  std::vector<TBox> classBoxes;
  for (std::size_t c = 0; c < t.members.size(); ++c)
    classBoxes.push_back(boxes[static_cast<std::size_t>(firstOf(static_cast<int>(c)))]);
  const TBoxIndex index = TBoxIndex::Of(classBoxes);
  std::vector<std::vector<char>> pinches(t.members.size());
  std::vector<int> near;
  for (std::size_t c = 0; c < t.members.size(); ++c) {
    const TMyShape& p = *shapes[static_cast<std::size_t>(firstOf(static_cast<int>(c)))];
    index.Query(classBoxes[c], near);
    std::vector<TClassContact> touching;
    for (int d : near) {
      if (static_cast<std::size_t>(d) == c && t.members[c]->size() == 1) continue; // no twin
      const TMyShape& q = *shapes[static_cast<std::size_t>(firstOf(d))];
      ++MeshPlacementComparisons();
      if (otherLayersOnly && q.DLayer == p.DLayer) continue;
      if (p.noShadowMesh && std::abs(p.DLayer - q.DLayer) >= 2) continue;
      std::vector<char>& qPinches = pinches[static_cast<std::size_t>(d)];
      if (qPinches.empty())
        qPinches = SelfTouchVertices(q.RPoints.data(), static_cast<int>(q.RPoints.size()));
      std::vector<TRealPoint> points = ContactPoints(p, q, qPinches);
      if (!points.empty()) touching.push_back({d, p.DLayer != q.DLayer, std::move(points)});
    }
    const std::vector<int>& members = *t.members[c];
    for (std::size_t k = 0; k < members.size(); ++k)
      lists[first + static_cast<std::size_t>(members[k])] =
          ListOf(members[k], touching, t, k + 1 == members.size());
  }
}

void AppendContactPoints(TContactList& list,
                         const std::vector<std::pair<int, std::vector<TRealPoint>>>& added) {
  const auto samePoints = [&](int a, int b) {
    const std::vector<TRealPoint>&u = added[static_cast<std::size_t>(a)].second,
          &v = added[static_cast<std::size_t>(b)].second;
    return u.size() == v.size() &&
           (u.empty() || std::memcmp(u.data(), v.data(), u.size() * sizeof(TRealPoint)) == 0);
  };
  const auto byShape = [](const auto& a, int s) { return a.first < s; };
  std::vector<char> found(added.size(), 0);
  TContactList out;
  for (auto& entry : list) {
    const TContactEntry& e = *entry;
    const int count = 1 + e.Twins.Count();
    const auto shapeAt = [&](int k) { return k == 0 ? e.ShapeIndex : e.Twins[k - 1]; };
    // The run's shapes given points (place in the run, what they are given), in run order.
    std::vector<std::pair<int, int>> given;
    if (count == 1) {
      const auto it = std::lower_bound(added.begin(), added.end(), e.ShapeIndex, byShape);
      if (it != added.end() && it->first == e.ShapeIndex)
        given.emplace_back(0, static_cast<int>(it - added.begin()));
    } else {
      const auto first = e.Twins.Members->begin() + e.Twins.From - 1; // the run's shapes, rising
      const auto last = e.Twins.Members->begin() + e.Twins.To;
      for (auto it = std::lower_bound(added.begin(), added.end(), e.ShapeIndex, byShape);
           it != added.end() && it->first <= *(last - 1); ++it)
        if (const auto at = std::lower_bound(first, last, it->first); at != last && *at == it->first)
          given.emplace_back(static_cast<int>(at - first), static_cast<int>(it - added.begin()));
    }
    // A run of twins stays one entry where its shapes are given the same points, or none.
    std::size_t g = 0;
    for (int k = 0; k < count;) {
      int more = -1, end = count;
      if (g < given.size() && given[g].first == k) {
        more = given[g++].second;
        found[static_cast<std::size_t>(more)] = 1;
        for (end = k + 1; g < given.size() && given[g].first == end && samePoints(given[g].second, more);
             ++g, ++end)
          found[static_cast<std::size_t>(given[g].second)] = 1;
      } else if (g < given.size()) {
        end = given[g].first;
      }
      auto part = std::make_unique<TContactEntry>(TContactEntry{shapeAt(k), e.OtherLayer, e.Points, {}});
      if (end - k > 1) part->Twins = {e.Twins.Members, e.Twins.From + k, e.Twins.From + end - 1};
      if (more >= 0) {
        const std::vector<TRealPoint>& pts = added[static_cast<std::size_t>(more)].second;
        part->Points.insert(part->Points.end(), pts.begin(), pts.end());
      }
      out.push_back(std::move(part));
      k = end;
    }
  }
  for (std::size_t a = 0; a < added.size(); ++a)
    if (found[a] == 0)
      out.push_back(
          std::make_unique<TContactEntry>(TContactEntry{added[a].first, true, added[a].second, {}}));
  list = std::move(out);
}

void AddContactLines(const TContactList* contacts, const std::function<bool(const TRealPoint&)>& keep,
                     bool xLines, bool zLines, TMeshLines& lines, int& m, int& n) {
  if (contacts == nullptr) return;
  std::vector<double> xs, zs;
  for (const auto& entry : *contacts) {
    xs.clear(), zs.clear();
    for (const TRealPoint& p : entry->Points)
      if (keep(p)) xs.push_back(p.x), zs.push_back(p.y);
    const int copies = 1 + entry->Twins.Count();
    if (xLines) AddRepeatedMeshLines(lines.x, m, lines.xRepeats, xs, copies);
    if (zLines) AddRepeatedMeshLines(lines.z, n, lines.zRepeats, zs, copies);
  }
}

void ApplyContactX(int i, int j, TShapeList& shapes) {
  ApplyContact(i, j, shapes, true, false);
}
void ApplyContactZ(int i, int j, TShapeList& shapes) {
  ApplyContact(i, j, shapes, false, false);
}
void ApplyContactXV4(int i, int j, TShapeList& shapes) {
  ApplyContact(i, j, shapes, true, true);
}
void ApplyContactZV4(int i, int j, TShapeList& shapes) {
  ApplyContact(i, j, shapes, false, true);
}

namespace {

bool CellInsideContact(double px, double pz, double c, bool edgeIsZ, const TMyShape& shape,
                       const TContactList& contacts, const TShapeList& shapes) {
  for (const auto& entry : contacts) {
    if (entry->OtherLayer) continue;
    if (entry->ShapeIndex < 0 || entry->ShapeIndex >= static_cast<int>(shapes.size())) continue;
    const TMyShape& other = *shapes[static_cast<std::size_t>(entry->ShapeIndex)];
    if (IsRect(shape) && IsRect(other)) {
      // Two rectangles flush along the edge's own line continue each other only across it.
      const double sLo = edgeIsZ ? shape.Posy : shape.Posx;
      const double sHi = sLo + (edgeIsZ ? shape.Dimz : shape.Dimx);
      const double oLo = edgeIsZ ? other.Posy : other.Posx;
      const double oHi = oLo + (edgeIsZ ? other.Dimz : other.Dimx);
      if ((IsEqualRel(c, sLo) && IsEqualRel(c, oLo)) || (IsEqualRel(c, sHi) && IsEqualRel(c, oHi))) continue;
    }
    if (PointInPolygon(px, pz, other.RPoints.data(), static_cast<int>(other.RPoints.size()))) return true;
  }
  return false;
}

} // namespace

bool CellInsideContactX(double a, double b, double c, const TMyShape& shape, const TContactList& contacts,
                        const TShapeList& shapes) {
  return CellInsideContact((a + b) / 2, c, c, true, shape, contacts, shapes);
}

bool CellInsideContactZ(double a, double b, double c, const TMyShape& shape, const TContactList& contacts,
                        const TShapeList& shapes) {
  return CellInsideContact(c, (a + b) / 2, c, false, shape, contacts, shapes);
}

namespace {
const TShapeList* meshedShapes = nullptr;
} // namespace

const TShapeList& MeshedShapeList() {
  return meshedShapes ? *meshedShapes : ListaOggetti;
}

TMeshedShapeListScope::TMeshedShapeListScope(const TShapeList& shapes) : previous_(meshedShapes) {
  meshedShapes = &shapes;
}

TMeshedShapeListScope::~TMeshedShapeListScope() {
  meshedShapes = previous_;
}

bool IntervalsOverlap(double a, double b, double c, double d, double& lo, double& hi) {
  lo = std::min(b, d);
  hi = std::max(b, d);
  return !IsEqualRel(a, d) && !IsEqualRel(b, c) &&
         ((a - 1e-9 <= c && c <= b + 1e-9) || (c - 1e-9 <= a && a <= d + 1e-9));
}

const TContactList* ContactsOfShape(const TContactLists& contacts, int shapeIndex) {
  return (shapeIndex >= 0 && shapeIndex < static_cast<int>(contacts.size()))
             ? &contacts[static_cast<std::size_t>(shapeIndex)]
             : nullptr;
}

} // namespace quelmar

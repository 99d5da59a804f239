#include "numerics/geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <utility>

namespace quelmar {

namespace {

constexpr double AbsTol = 1e-9;        // absolute tolerance on coordinates
constexpr double RelTol = 1e-5;        // relative tolerance of IsEqualRel
constexpr double Tiny = 1e-20;         // magnitudes below this compare equal to each other
constexpr double OnSegmentTol = 1e-14; // on the unnormalised line value (length units squared)

// Line value of (px, py) for the line through A and B: zero on the line, its sign tells the side.
// L = (B.y - A.y) px + (A.x - B.x) py + (B.x A.y - B.y A.x)
double LineValue(double px, double py, TRealPoint A, TRealPoint B) {
  return (B.y - A.y) * px + (A.x - B.x) * py + (B.x * A.y - B.y * A.x);
}

// A value that only measures near-coincidence is zero when v / 100 is zero by IsEqualRel,
// i.e. |v| < 1e-18.
bool IsZeroScaled(double v) {
  return IsEqualRel(v / 100, 0);
}

// The two ends of a segment, lower along one coordinate first; a B level with A within 1e-9
// counts as lower.
void OrderBy(double TRealPoint::*coordinate, TRealPoint A, TRealPoint B, TRealPoint& low, TRealPoint& high) {
  if (B.*coordinate < A.*coordinate + AbsTol) {
    low = B;
    high = A;
  } else {
    low = A;
    high = B;
  }
}

void OrderByX(TRealPoint A, TRealPoint B, TRealPoint& low, TRealPoint& high) {
  OrderBy(&TRealPoint::x, A, B, low, high);
}

void OrderByY(TRealPoint A, TRealPoint B, TRealPoint& low, TRealPoint& high) {
  OrderBy(&TRealPoint::y, A, B, low, high);
}

// Quadrant of V about (px, py), counted counter-clockwise from the upper right; a vertex level
// with the point within 1e-9 counts as left of it or below it.
int PointQuadrant(TRealPoint V, double px, double py) {
  const bool right = V.x > px + AbsTol;
  const bool above = V.y > py + AbsTol;
  if (above) return right ? 0 : 1;
  return right ? 3 : 2;
}

// x at which the line VW reaches height y (V.y != W.y).
double SegmentXAtY(TRealPoint V, TRealPoint W, double y) {
  return W.x - (W.y - y) * (V.x - W.x) / (V.y - W.y);
}

// Winding step, in quarter turns, of the edge V -> W about (px, py).
int QuadrantStep(TRealPoint V, TRealPoint W, double px, double py) {
  const int d = PointQuadrant(W, px, py) - PointQuadrant(V, px, py);
  switch (d) {
  case 3:
    return -1;
  case -3:
    return 1;
  case 2:
  case -2: {
    // Diagonal jump: the edge passes the point on one side or the other. Quadrants two apart
    // lie on opposite sides of y = py, so V.y != W.y here.
    const double xc = SegmentXAtY(V, W, py);
    return px < xc - AbsTol ? -d : d;
  }
  default:
    return d;
  }
}

// Beyond this of a finite value no other is equal to it by IsEqualRel (which allows 1e-5 of the
// larger, or any two below 1e-20): the window of the search for equal points, with room to spare.
double EqualReach(double v) {
  return 3e-5 * std::fabs(v) + 1e-19;
}

// Previous and next vertex of vertex j on a closed outline.
int PrevIndex(int j, int count) {
  return j == 0 ? count - 1 : j - 1;
}
int NextIndex(int j, int count) {
  return j == count - 1 ? 0 : j + 1;
}

// Both neighbours of vertex j share its x or its y: j is a corner of axis-parallel edges.
bool IsAxisCorner(int j, const TRealPoint* poly, int count) {
  const TRealPoint& v = poly[j];
  const TRealPoint& prev = poly[PrevIndex(j, count)];
  const TRealPoint& next = poly[NextIndex(j, count)];
  return (IsEqualRel(prev.x, v.x) || IsEqualRel(prev.y, v.y)) &&
         (IsEqualRel(next.x, v.x) || IsEqualRel(next.y, v.y));
}

// Both ends of segment Q1-Q2 lie strictly on one side of the line through P1 and P2 (neither
// on it by IsZeroScaled).
bool StrictlyOnOneSide(TRealPoint P1, TRealPoint P2, TRealPoint Q1, TRealPoint Q2) {
  const double s1 = LineValue(Q1.x, Q1.y, P1, P2);
  const double s2 = LineValue(Q2.x, Q2.y, P1, P2);
  return !IsZeroScaled(s1) && !IsZeroScaled(s2) && ((s1 > 0) == (s2 > 0));
}

} // namespace

std::string ExpPointText(std::string_view text) {
  return std::string(text.substr(0, ExpPointTextCapacity));
}

bool IsEqualAbs(double a, double b) {
  return b < a + AbsTol && b > a - AbsTol;
}

bool IsEqualRel(double a, double b) {
  const double fa = std::fabs(a);
  const double fb = std::fabs(b);
  const double m = fa > fb ? fa : fb;
  if (m < Tiny) return true;
  return b < a + RelTol * m && b > a - RelTol * m;
}

// How far from a wall a coordinate still lies on it: 1e-5 of the box, and a few of the box's own
// rounding steps more. A coordinate near the far wall is known only to those steps, so a point
// typed exactly 1e-5 of the box from either wall is on both walls or on neither, not on the near
// one alone as the bare bound would have it.
double WallReach(double box) {
  return (RelTol + 4 * std::numeric_limits<double>::epsilon()) * std::fabs(box);
}

bool OnLowWall(double v, double box) {
  return std::fabs(v) < WallReach(box) || IsEqualRel(v, 0);
}

bool OnHighWall(double v, double box) {
  // The same distance from the wall as at the near one (box - v is exact this close to it).
  return std::fabs(box - v) < WallReach(box) || IsEqualRel(v, box);
}

double OntoWall(double v, double box) {
  if (OnLowWall(v, box)) return 0;
  return OnHighWall(v, box) ? box : v;
}

bool SamePoint(TRealPoint a, TRealPoint b) {
  return IsEqualRel(a.x, b.x) && IsEqualRel(a.y, b.y);
}

bool PointOnLine(double px, double py, TRealPoint A, TRealPoint B) {
  return IsZeroScaled(LineValue(px, py, A, B));
}

bool PointOnSegment(double px, double py, TRealPoint P1, TRealPoint P2) {
  if (!(std::fabs(LineValue(px, py, P1, P2)) <= OnSegmentTol)) return false;
  TRealPoint lowX, highX, lowY, highY;
  OrderByX(P1, P2, lowX, highX);
  OrderByY(P1, P2, lowY, highY);
  return lowX.x <= px + AbsTol && highX.x >= px - AbsTol && lowY.y <= py + AbsTol && highY.y >= py - AbsTol;
}

bool PointInPolygon(double px, double py, const TRealPoint* poly, int count) {
  if (count <= 0) return false;
  // Quarter turns of the outline about the point; a point on any edge is inside at once.
  int sum = 0;
  for (int i = 0; i < count; ++i) {
    const TRealPoint& V = poly[i];
    const TRealPoint& W = poly[NextIndex(i, count)];
    if (PointOnSegment(px, py, V, W)) return true;
    sum += QuadrantStep(V, W, px, py);
  }
  // Exactly one turn either way; an outline winding twice around the point counts as outside.
  return sum == 4 || sum == -4;
}

bool PointStrictlyInPolygon(double px, double py, const TRealPoint* poly, int count) {
  if (count <= 0) return false;
  int edgesOn = 0;
  for (int i = 0; i < count; ++i) {
    if (PointOnSegment(px, py, poly[i], poly[NextIndex(i, count)])) ++edgesOn;
  }
  if (edgesOn == 1) return false;
  // On two or more edges away from any vertex the outline runs twice along the same line
  // there (a merged outline's seam): the point is inside the merged shape.
  if (edgesOn >= 2 && IsPolygonVertex(px, py, poly, count)) return false;
  return PointInPolygon(px, py, poly, count);
}

bool IsPolygonVertex(double px, double py, const TRealPoint* poly, int count) {
  for (int i = 0; i < count; ++i) {
    if (IsEqualRel(px, poly[i].x) && IsEqualRel(py, poly[i].y)) return true;
  }
  return false;
}

namespace {

// The first of the rising values v[from .. to) for which `holds` is true, when it holds from some
// index on (a predicate that does not fall along v); `to` when it never does.
template <class Holds> std::size_t FirstHolding(std::size_t from, std::size_t to, Holds holds) {
  while (from < to) {
    const std::size_t mid = from + (to - from) / 2;
    if (holds(mid))
      to = mid;
    else
      from = mid + 1;
  }
  return from;
}

// The rows from .. to - 1 where `holds` is true, for a predicate that changes at most once along
// them (a bound on a value weakly monotone along the rows, as each rounded step of these
// formulas is): [a, b).
template <class Holds>
std::pair<std::size_t, std::size_t> RunHolding(std::size_t from, std::size_t to, Holds holds) {
  if (from >= to) return {from, from};
  const bool first = holds(from), last = holds(to - 1);
  if (first && last) return {from, to};
  if (first) return {from, FirstHolding(from, to, [&](std::size_t k) { return !holds(k); })};
  if (last) return {FirstHolding(from, to, holds), to};
  return {to, to};
}

// Rows where |line value| <= OnSegmentTol: the line value is monotone in py at a fixed px.
std::pair<std::size_t, std::size_t> OnLineRows(const std::vector<double>& ys, std::size_t from,
                                               std::size_t to, double px, TRealPoint A, TRealPoint B) {
  if (from >= to) return {from, from};
  const auto value = [&](std::size_t j) { return LineValue(px, ys[j], A, B); };
  const bool rising = value(to - 1) >= value(from);
  // Rows below the band, then the band, then rows beyond it (or the other way round).
  const auto beyondLow = [&](std::size_t j) {
    return rising ? value(j) >= -OnSegmentTol : value(j) <= OnSegmentTol;
  };
  const auto beyondHigh = [&](std::size_t j) {
    return rising ? value(j) > OnSegmentTol : value(j) < -OnSegmentTol;
  };
  return {FirstHolding(from, to, beyondLow), FirstHolding(from, to, beyondHigh)};
}

} // namespace

// The quadrant winding of PointInPolygon is four times the signed count of edges that pass from
// below the point to above it on its right (a step from quadrant 3 to 0, or a diagonal step that
// passes right of it). An edge does so on the rows between its ends' heights: with both ends right
// of the column always, with one end right only where the point lies left of its crossing (a run
// of rows, the crossing being monotone in the row). A vertex lies right of column i while its x
// exceeds xs[i] + AbsTol, above row j while its y exceeds ys[j] + AbsTol: both thresholds rise.
struct TGridInside::TState {
  struct TEdge {
    TRealPoint v, w;                 // from, to
    int sign;                        // its count where it passes: -1 going down, +1 going up
    std::size_t rowFrom, rowTo;      // rows between its ends' heights
    std::size_t bothRight, oneRight; // columns 0 .. bothRight - 1 have both ends right, then one
    std::size_t onFrom, onTo;        // columns within reach of it (PointOnSegment's x test)
    std::size_t onRowFrom, onRowTo;  // rows within reach of it (the y test)
  };

  std::vector<double> xs, ys;
  const TRealPoint* poly;
  int count;
  bool plain = true; // finite and rising: else each point is tested alone
  std::size_t column = 0;
  std::vector<TEdge> edges;
  std::vector<std::vector<std::size_t>> endsBoth, startsOne, startsOn; // by column
  std::vector<int> both; // along the rows, the differences of the edges with both ends right
  std::vector<int> byX;  // vertices by x, for the points on two edges or more
  std::vector<std::size_t> oneActive, onActive;
  std::vector<int> one, on;

  TState(std::vector<double> xs_, std::vector<double> ys_, const TRealPoint* poly_, int count_)
      : xs(std::move(xs_)), ys(std::move(ys_)), poly(poly_), count(count_) {
    const std::size_t nx = xs.size(), ny = ys.size();
    const auto finite = [](double v) { return std::isfinite(v); };
    plain = std::all_of(xs.begin(), xs.end(), finite) && std::all_of(ys.begin(), ys.end(), finite) &&
            std::is_sorted(xs.begin(), xs.end()) && std::is_sorted(ys.begin(), ys.end());
    for (int k = 0; k < count && plain; ++k)
      plain = std::isfinite(poly[k].x) && std::isfinite(poly[k].y);
    if (!plain || count <= 0) return;
    std::vector<double> rightOf(nx), aboveOf(ny);
    for (std::size_t i = 0; i < nx; ++i)
      rightOf[i] = xs[i] + AbsTol;
    for (std::size_t j = 0; j < ny; ++j)
      aboveOf[j] = ys[j] + AbsTol;
    const auto columnsRightOf = [&](double x) { // columns with x > rightOf[i]: 0 .. this - 1
      return static_cast<std::size_t>(std::lower_bound(rightOf.begin(), rightOf.end(), x) - rightOf.begin());
    };
    const auto rowsBelow = [&](double y) { // rows with y > aboveOf[j]: 0 .. this - 1
      return static_cast<std::size_t>(std::lower_bound(aboveOf.begin(), aboveOf.end(), y) - aboveOf.begin());
    };
    edges.resize(static_cast<std::size_t>(count));
    endsBoth.resize(nx + 1), startsOne.resize(nx + 1), startsOn.resize(nx + 1);
    both.assign(ny + 1, 0);
    for (int k = 0; k < count; ++k) {
      TEdge& e = edges[static_cast<std::size_t>(k)];
      e.v = poly[k];
      e.w = poly[NextIndex(k, count)];
      e.sign = e.v.y > e.w.y ? -1 : 1;
      e.rowFrom = rowsBelow(std::min(e.v.y, e.w.y));
      e.rowTo = e.v.y == e.w.y ? e.rowFrom : rowsBelow(std::max(e.v.y, e.w.y));
      const std::size_t cv = columnsRightOf(e.v.x), cw = columnsRightOf(e.w.x);
      e.bothRight = std::min(cv, cw);
      e.oneRight = std::max(cv, cw);
      if (e.rowFrom < e.rowTo && e.bothRight > 0) {
        both[e.rowFrom] += e.sign;
        both[e.rowTo] -= e.sign;
        endsBoth[e.bothRight].push_back(static_cast<std::size_t>(k));
      }
      if (e.rowFrom < e.rowTo && e.bothRight < e.oneRight)
        startsOne[e.bothRight].push_back(static_cast<std::size_t>(k));
      TRealPoint lowX, highX, lowY, highY;
      OrderByX(e.v, e.w, lowX, highX);
      OrderByY(e.v, e.w, lowY, highY);
      e.onFrom = FirstHolding(0, nx, [&](std::size_t i) { return lowX.x <= xs[i] + AbsTol; });
      e.onTo = FirstHolding(e.onFrom, nx, [&](std::size_t i) { return !(highX.x >= xs[i] - AbsTol); });
      e.onRowFrom = FirstHolding(0, ny, [&](std::size_t j) { return lowY.y <= ys[j] + AbsTol; });
      e.onRowTo = FirstHolding(e.onRowFrom, ny, [&](std::size_t j) { return !(highY.y >= ys[j] - AbsTol); });
      if (e.onFrom < e.onTo && e.onRowFrom < e.onRowTo)
        startsOn[e.onFrom].push_back(static_cast<std::size_t>(k));
    }
    byX.resize(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
      byX[static_cast<std::size_t>(k)] = k;
    std::sort(byX.begin(), byX.end(), [&](int a, int b) { return poly[a].x < poly[b].x; });
    one.assign(ny + 1, 0);
    on.assign(ny + 1, 0);
  }

  void Column(std::vector<char>& inside) {
    const std::size_t i = column++, ny = ys.size();
    const double px = xs[i];
    inside.assign(ny, 0);
    if (count <= 0) return;
    if (!plain) {
      for (std::size_t j = 0; j < ny; ++j)
        inside[j] = PointStrictlyInPolygon(px, ys[j], poly, count) ? 1 : 0;
      return;
    }
    for (const std::size_t k : endsBoth[i]) { // no longer both ends right from this column on
      both[edges[k].rowFrom] -= edges[k].sign;
      both[edges[k].rowTo] += edges[k].sign;
    }
    oneActive.insert(oneActive.end(), startsOne[i].begin(), startsOne[i].end());
    onActive.insert(onActive.end(), startsOn[i].begin(), startsOn[i].end());
    std::erase_if(oneActive, [&](std::size_t k) { return edges[k].oneRight <= i; });
    std::erase_if(onActive, [&](std::size_t k) { return edges[k].onTo <= i; });
    std::fill(one.begin(), one.end(), 0);
    std::fill(on.begin(), on.end(), 0);
    for (const std::size_t k : oneActive) {
      const TEdge& e = edges[k];
      // PointInPolygon's diagonal step: the point lies left of the crossing by more than AbsTol.
      const auto [a, b] = RunHolding(
          e.rowFrom, e.rowTo, [&](std::size_t j) { return px < SegmentXAtY(e.v, e.w, ys[j]) - AbsTol; });
      one[a] += e.sign;
      one[b] -= e.sign;
    }
    for (const std::size_t k : onActive) {
      const TEdge& e = edges[k];
      const auto [a, b] = OnLineRows(ys, e.onRowFrom, e.onRowTo, px, e.v, e.w);
      if (a < b) {
        ++on[a];
        --on[b];
      }
    }
    int turns = 0, edgesOn = 0;
    std::vector<int> vertices; // by y, those within reach of px, made when first needed
    bool verticesMade = false;
    for (std::size_t j = 0; j < ny; ++j) {
      turns += both[j] + one[j];
      edgesOn += on[j];
      if (edgesOn == 0) {
        inside[j] = turns == 1 || turns == -1 ? 1 : 0;
      } else if (edgesOn >= 2) { // inside unless at a vertex
        if (!verticesMade) {
          verticesMade = true;
          auto it = std::lower_bound(byX.begin(), byX.end(), px - EqualReach(px),
                                     [&](int k, double c) { return poly[k].x < c; });
          for (; it != byX.end() && poly[*it].x <= px + EqualReach(px); ++it)
            vertices.push_back(*it);
          std::sort(vertices.begin(), vertices.end(), [&](int a, int b) { return poly[a].y < poly[b].y; });
        }
        const double py = ys[j];
        auto it = std::lower_bound(vertices.begin(), vertices.end(), py - EqualReach(py),
                                   [&](int k, double c) { return poly[k].y < c; });
        bool atVertex = false;
        for (; !atVertex && it != vertices.end() && poly[*it].y <= py + EqualReach(py); ++it)
          atVertex = IsEqualRel(px, poly[*it].x) && IsEqualRel(py, poly[*it].y);
        inside[j] = atVertex ? 0 : 1;
      }
    }
  }
};

TGridInside::TGridInside(std::vector<double> xs, std::vector<double> ys, const TRealPoint* poly, int count)
    : state_(std::make_unique<TState>(std::move(xs), std::move(ys), poly, count)) {}

TGridInside::~TGridInside() = default;

void TGridInside::NextColumn(std::vector<char>& inside) {
  state_->Column(inside);
}

std::vector<char> GridStrictlyInPolygon(const std::vector<double>& xs, const std::vector<double>& ys,
                                        const TRealPoint* poly, int count) {
  TGridInside grid(xs, ys, poly, count);
  std::vector<char> all, column;
  all.reserve(xs.size() * ys.size());
  for (std::size_t i = 0; i < xs.size(); ++i) {
    grid.NextColumn(column);
    all.insert(all.end(), column.begin(), column.end());
  }
  return all;
}

int SegmentIntersection(TRealPoint P1, TRealPoint P2, TRealPoint Q1, TRealPoint Q2, TRealPoint& R1,
                        TRealPoint& R2) {
  // Both ends of either segment strictly on one side of the other's line means no common point.
  if (StrictlyOnOneSide(P1, P2, Q1, Q2) || StrictlyOnOneSide(Q1, Q2, P1, P2)) return SegmentsDisjoint;
  // The two lines as A x + B y + C = 0 (the coefficients of LineValue).
  const double A1 = P2.y - P1.y;
  const double B1 = P1.x - P2.x;
  const double C1 = P2.x * P1.y - P2.y * P1.x;
  const double A2 = Q2.y - Q1.y;
  const double B2 = Q1.x - Q2.x;
  const double C2 = Q2.x * Q1.y - Q2.y * Q1.x;

  // Cramer's rule on the two line equations.
  const double D = A1 * B2 - A2 * B1;
  if (!IsZeroScaled(D)) {
    R1.x = (B1 * C2 - B2 * C1) / D;
    R1.y = (A2 * C1 - A1 * C2) / D;
    return SegmentsCross;
  }

  // Collinear: compare the ends along y for a vertical first segment, else along x.
  TRealPoint lo1, hi1, lo2, hi2;
  if (IsEqualRel(P1.x, P2.x)) {
    OrderByY(P1, P2, lo1, hi1);
    OrderByY(Q1, Q2, lo2, hi2);
    if (hi2.y < lo1.y || hi1.y < lo2.y) return SegmentsDisjoint;
    R1 = lo1.y > lo2.y ? lo1 : lo2; // tie: the second segment's end
    R2 = hi1.y < hi2.y ? hi1 : hi2; // tie: the second segment's end
  } else {
    OrderByX(P1, P2, lo1, hi1);
    OrderByX(Q1, Q2, lo2, hi2);
    if (hi2.x < lo1.x || hi1.x < lo2.x) return SegmentsDisjoint;
    R1 = lo2.x > lo1.x ? lo2 : lo1; // tie: the first segment's end
    R2 = hi1.x < hi2.x ? hi1 : hi2; // tie: the second segment's end
  }
  return SegmentsOverlap;
}

bool IsCollinearVertex(int i, const TRealPoint* poly, int count) {
  if (i <= 0 || i >= count) return false;
  const TRealPoint& v = poly[i];
  return PointOnLine(v.x, v.y, poly[i - 1], poly[NextIndex(i, count)]);
}

bool HasCollinearPoints(const TRealPoint* poly, int count) {
  for (int i = 0; i < count; ++i) {
    if (IsCollinearVertex(i, poly, count)) return true;
  }
  return false;
}

bool AllPointsCollinear(const TRealPoint* poly, int count) {
  if (count <= 2) return true;
  for (int i = 2; i < count; ++i) {
    if (!PointOnLine(poly[i].x, poly[i].y, poly[i - 1], poly[i - 2])) return false;
  }
  return PointOnLine(poly[1].x, poly[1].y, poly[0], poly[count - 1]);
}

bool IsSelfTouchVertex(int k, const TRealPoint* poly, int count) {
  if (k < 0 || k >= count) return false;
  for (int i = 0; i < count; ++i) {
    if (i == k || !SamePoint(poly[i], poly[k])) continue;
    if (IsAxisCorner(i, poly, count) && IsAxisCorner(k, poly, count)) return true;
  }
  return false;
}

std::vector<char> SelfTouchVertices(const TRealPoint* poly, int count) {
  std::vector<char> pinch(static_cast<std::size_t>(std::max(count, 0)), 0);
  // The axis corners a vertex may equal, by which coordinates are finite: no value equals one
  // that is not finite, except that a NaN, when it is the first one compared, equals any value
  // below 1e-20.
  std::vector<int> finite, nanX, nanY, nanBoth;
  for (int k = 0; k < count; ++k) {
    if (!IsAxisCorner(k, poly, count)) continue;
    const bool x = std::isfinite(poly[k].x), y = std::isfinite(poly[k].y);
    if (x && y)
      finite.push_back(k);
    else if (std::isnan(poly[k].x) && y)
      nanX.push_back(k);
    else if (x && std::isnan(poly[k].y))
      nanY.push_back(k);
    else if (std::isnan(poly[k].x) && std::isnan(poly[k].y))
      nanBoth.push_back(k);
  }
  const auto byX = [&](int a, int b) { return poly[a].x < poly[b].x; };
  const auto byY = [&](int a, int b) { return poly[a].y < poly[b].y; };
  std::sort(finite.begin(), finite.end(), byX);
  std::sort(nanX.begin(), nanX.end(), byY);
  std::sort(nanY.begin(), nanY.end(), byX);
  // Of corners sorted along one coordinate, one within reach of v there that equals vertex k.
  const auto anyEqual = [&](const std::vector<int>& sorted, double TRealPoint::*along, double v, int k) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), v - EqualReach(v),
                               [&](int i, double c) { return poly[i].*along < c; });
    for (; it != sorted.end() && poly[*it].*along <= v + EqualReach(v); ++it)
      if (*it != k && SamePoint(poly[*it], poly[k])) return true;
    return false;
  };
  // The finite corners in a window of those whose x lies within reach of the current one, by y.
  std::multimap<double, int> window;
  std::vector<std::multimap<double, int>::iterator> inWindow(finite.size());
  std::size_t enter = 0, leave = 0;
  for (const int k : finite) {
    const double x = poly[k].x, y = poly[k].y;
    for (; enter < finite.size() && poly[finite[enter]].x <= x + EqualReach(x); ++enter)
      inWindow[enter] = window.emplace(poly[finite[enter]].y, finite[enter]);
    for (; leave < enter && poly[finite[leave]].x < x - EqualReach(x); ++leave)
      window.erase(inWindow[leave]);
    bool found = false;
    for (auto it = window.lower_bound(y - EqualReach(y));
         !found && it != window.end() && it->first <= y + EqualReach(y); ++it)
      found = it->second != k && SamePoint(poly[it->second], poly[k]);
    found = found || (!nanBoth.empty() && SamePoint(poly[nanBoth.front()], poly[k])) ||
            anyEqual(nanX, &TRealPoint::y, y, k) || anyEqual(nanY, &TRealPoint::x, x, k);
    pinch[static_cast<std::size_t>(k)] = found ? 1 : 0;
  }
  return pinch;
}

bool IsRectanglePolygon(const TRealPoint* poly, int count) {
  if (count < 4) return false;
  TRealPoint c[4];
  int corners = 0;
  for (int i = 0; i < count; ++i) {
    if (IsCollinearVertex(i, poly, count)) continue;
    if (corners == 4) return false; // a fifth corner
    c[corners++] = poly[i];
  }
  if (corners != 4) return false;
  const bool verticalFirst = IsEqualRel(c[0].x, c[1].x) && IsEqualRel(c[1].y, c[2].y) &&
                             IsEqualRel(c[2].x, c[3].x) && IsEqualRel(c[3].y, c[0].y);
  const bool horizontalFirst = IsEqualRel(c[0].y, c[1].y) && IsEqualRel(c[1].x, c[2].x) &&
                               IsEqualRel(c[2].y, c[3].y) && IsEqualRel(c[3].x, c[0].x);
  return verticalFirst || horizontalFirst;
}

void DeleteCollinearPoints(TRealPointArray& pts) {
  TRealPointArray outline = pts;
  for (;;) {
    const int n = static_cast<int>(outline.size());
    int found = -1;
    for (int i = 1; i < n && found < 0; ++i) {
      if (IsCollinearVertex(i, outline.data(), n)) found = i;
    }
    if (found < 0) break;
    outline.erase(outline.begin() + found);
  }
  pts = std::move(outline);
}

TRealPoint NearestOfTwo(TRealPoint C1, TRealPoint C2, TRealPoint R, int& which) {
  const double d1 = std::sqrt((R.x - C1.x) * (R.x - C1.x) + (R.y - C1.y) * (R.y - C1.y));
  const double d2 = std::sqrt((R.x - C2.x) * (R.x - C2.x) + (R.y - C2.y) * (R.y - C2.y));
  if (d2 < d1 + AbsTol) {
    which = 2;
    return C2;
  }
  which = 1;
  return C1;
}

} // namespace quelmar

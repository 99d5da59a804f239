#include "numerics/geometry.h"

#include <algorithm>
#include <cmath>
#include <map>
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

namespace {

// Beyond this of a finite value no other is equal to it by IsEqualRel (which allows 1e-5 of the
// larger, or any two below 1e-20): the window of the search for equal points, with room to spare.
double EqualReach(double v) {
  return 3e-5 * std::fabs(v) + 1e-19;
}

} // namespace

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

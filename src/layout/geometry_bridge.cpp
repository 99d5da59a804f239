#include "layout/geometry_bridge.h"

#include <algorithm>
#include <cmath>

namespace quelmar::layoutgeo {

bool IsEqualAbs(double a, double b) { return b < a + 1e-9 && b > a - 1e-9; }

bool IsEqualRel(double a, double b) {
  const double m = std::max(std::fabs(a), std::fabs(b));
  if (m < 1e-20) return true;
  return b < a + 1e-5 * m && b > a - 1e-5 * m;
}

namespace {

// Line value of (px, py) for the line through a and b: zero on the line, its sign gives the side.
double LineValue(double px, double py, TRealPoint a, TRealPoint b) {
  return (b.y - a.y) * px + (a.x - b.x) * py + (b.x * a.y - b.y * a.x);
}

void OrderByX(TRealPoint a, TRealPoint b, TRealPoint& lo, TRealPoint& hi) {
  if (b.x < a.x + 1e-9) {
    lo = b;
    hi = a;
  } else {
    lo = a;
    hi = b;
  }
}

void OrderByY(TRealPoint a, TRealPoint b, TRealPoint& lo, TRealPoint& hi) {
  if (b.y < a.y + 1e-9) {
    lo = b;
    hi = a;
  } else {
    lo = a;
    hi = b;
  }
}

int PointQuadrant(TRealPoint v, double px, double py) {
  const bool right = v.x > px + 1e-9;
  const bool above = v.y > py + 1e-9;
  if (right && above) return 0;
  if (!right && above) return 1;
  if (!right && !above) return 2;
  return 3;
}

int QuadrantStep(TRealPoint v, TRealPoint w, double px, double py) {
  const int d = PointQuadrant(w, px, py) - PointQuadrant(v, px, py);
  if (d == 3) return -1;
  if (d == -3) return 1;
  if (d == 2 || d == -2) {
    const double xc = w.x - (w.y - py) * (v.x - w.x) / (v.y - w.y);
    return px < xc - 1e-9 ? -d : d;
  }
  return d;
}

bool SameSign(double a, double b) { return (a > 0 && b > 0) || (a < 0 && b < 0); }

}  // namespace

bool PointOnLine(double px, double py, TRealPoint a, TRealPoint b) {
  return IsEqualRel(LineValue(px, py, a, b) / 100, 0);
}

bool PointOnSegment(double px, double py, TRealPoint p1, TRealPoint p2) {
  if (std::fabs(LineValue(px, py, p1, p2)) > 1e-14) return false;
  TRealPoint lowX, highX, lowY, highY;
  OrderByX(p1, p2, lowX, highX);
  OrderByY(p1, p2, lowY, highY);
  return lowX.x <= px + 1e-9 && highX.x >= px - 1e-9 && lowY.y <= py + 1e-9 && highY.y >= py - 1e-9;
}

bool PointInPolygon(double px, double py, const TRealPoint* pts, int n) {
  if (n < 1) return false;
  int sum = 0;
  for (int i = 0; i + 1 < n; ++i) {
    if (PointOnSegment(px, py, pts[i], pts[i + 1])) return true;
    sum += QuadrantStep(pts[i], pts[i + 1], px, py);
  }
  if (PointOnSegment(px, py, pts[n - 1], pts[0])) return true;
  sum += QuadrantStep(pts[n - 1], pts[0], px, py);
  return sum == 4 || sum == -4;
}

int SegmentIntersection(TRealPoint p1, TRealPoint p2, TRealPoint q1, TRealPoint q2, TRealPoint& r1,
                        TRealPoint& r2) {
  const double a1 = p2.y - p1.y, b1 = p1.x - p2.x, c1 = p2.x * p1.y - p2.y * p1.x;
  const double s1 = a1 * q1.x + b1 * q1.y + c1, s2 = a1 * q2.x + b1 * q2.y + c1;
  if (!IsEqualRel(s1 / 100, 0) && !IsEqualRel(s2 / 100, 0) && SameSign(s1, s2)) return 1;
  const double a2 = q2.y - q1.y, b2 = q1.x - q2.x, c2 = q2.x * q1.y - q2.y * q1.x;
  const double t1 = a2 * p1.x + b2 * p1.y + c2, t2 = a2 * p2.x + b2 * p2.y + c2;
  if (!IsEqualRel(t1 / 100, 0) && !IsEqualRel(t2 / 100, 0) && SameSign(t1, t2)) return 1;
  const double d = a1 * b2 - a2 * b1;
  if (!IsEqualRel(d / 100, 0)) {
    r1 = {(b1 * c2 - b2 * c1) / d, (a2 * c1 - a1 * c2) / d};
    return 0;
  }
  TRealPoint pLo, pHi, qLo, qHi;
  if (IsEqualRel(p1.x, p2.x)) {
    OrderByY(p1, p2, pLo, pHi);
    OrderByY(q1, q2, qLo, qHi);
    if (qHi.y < pLo.y || pHi.y < qLo.y) return 1;
    r1 = pLo.y > qLo.y ? pLo : qLo;  // tie: the second segment's lower end
    r2 = pHi.y < qHi.y ? pHi : qHi;  // tie: the second segment's upper end
  } else {
    OrderByX(p1, p2, pLo, pHi);
    OrderByX(q1, q2, qLo, qHi);
    if (qHi.x < pLo.x || pHi.x < qLo.x) return 1;
    r1 = qLo.x > pLo.x ? qLo : pLo;  // tie: the first segment's lower end
    r2 = pHi.x < qHi.x ? pHi : qHi;
  }
  return 2;
}

bool IsCollinearVertex(int i, const TRealPoint* pts, int n) {
  if (i <= 0 || i >= n) return false;
  const TRealPoint next = (i == n - 1) ? pts[0] : pts[i + 1];
  return PointOnLine(pts[i].x, pts[i].y, pts[i - 1], next);
}

bool IsSelfTouchVertex(int k, const TRealPoint* pts, int n) {
  auto axisCorner = [&](int i) {
    const TRealPoint prev = pts[i == 0 ? n - 1 : i - 1];
    const TRealPoint next = pts[i == n - 1 ? 0 : i + 1];
    const bool prevOk = IsEqualRel(prev.x, pts[i].x) || IsEqualRel(prev.y, pts[i].y);
    const bool nextOk = IsEqualRel(next.x, pts[i].x) || IsEqualRel(next.y, pts[i].y);
    return prevOk && nextOk;
  };
  if (k < 0 || k >= n) return false;
  for (int i = 0; i < n; ++i) {
    if (i == k) continue;
    if (IsEqualRel(pts[i].x, pts[k].x) && IsEqualRel(pts[i].y, pts[k].y) && axisCorner(i) &&
        axisCorner(k))
      return true;
  }
  return false;
}

}  // namespace quelmar::layoutgeo

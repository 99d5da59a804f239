/*
 * Forwards each predicate, arguments and result unchanged, to the function of the same name in the
 * enclosing namespace, keeping no state of its own.
 */
#include "layout/geometry_bridge.h"

namespace quelmar::layoutgeo {

// The quelmar:: qualifier is essential: unqualified, the name would find this very function first
// and recurse without end.
bool IsEqualAbs(double a, double b) { return quelmar::IsEqualAbs(a, b); }
bool IsEqualRel(double a, double b) { return quelmar::IsEqualRel(a, b); }
bool PointOnSegment(double px, double py, TRealPoint p1, TRealPoint p2) {
  return quelmar::PointOnSegment(px, py, p1, p2);
}
bool PointInPolygon(double px, double py, const TRealPoint* pts, int n) {
  return quelmar::PointInPolygon(px, py, pts, n);
}
// r1 and r2 are the caller's own variables, so the return code decides which of them may be read.
int SegmentIntersection(TRealPoint p1, TRealPoint p2, TRealPoint q1, TRealPoint q2, TRealPoint& r1,
                        TRealPoint& r2) {
  return quelmar::SegmentIntersection(p1, p2, q1, q2, r1, r2);
}
bool PointOnLine(double px, double py, TRealPoint a, TRealPoint b) { return quelmar::PointOnLine(px, py, a, b); }
bool IsCollinearVertex(int i, const TRealPoint* pts, int n) { return quelmar::IsCollinearVertex(i, pts, n); }
bool IsSelfTouchVertex(int k, const TRealPoint* pts, int n) { return quelmar::IsSelfTouchVertex(k, pts, n); }

}  // namespace quelmar::layoutgeo

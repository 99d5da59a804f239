// The planar-geometry predicates the layout model and the mesher apply to outlines: tolerant
// comparisons, point on segment, point in polygon (boundary inside), segment intersection and the
// outline-vertex tests. Lengths in metres; every tolerance is absolute in metres or its square.
// Kept behind this small layer so the model has one place where it reaches the numerics library.
#pragma once

#include "numerics/geometry.h"

namespace quelmar::layoutgeo {

// b lies strictly within 1e-9 of a.
bool IsEqualAbs(double a, double b);
// Relative equality within 1e-5 of the larger magnitude; both below 1e-20 count as equal.
bool IsEqualRel(double a, double b);
bool PointOnSegment(double px, double py, TRealPoint p1, TRealPoint p2);
// Quadrant winding; a point on any edge counts as inside; a double winding (sum 8) is outside.
bool PointInPolygon(double px, double py, const TRealPoint* pts, int n);
// 0 one crossing in r1; 1 no common point; 2 collinear overlap from r1 to r2.
int SegmentIntersection(TRealPoint p1, TRealPoint p2, TRealPoint q1, TRealPoint q2, TRealPoint& r1,
                        TRealPoint& r2);
bool PointOnLine(double px, double py, TRealPoint a, TRealPoint b);
bool IsCollinearVertex(int i, const TRealPoint* pts, int n);
bool IsSelfTouchVertex(int k, const TRealPoint* pts, int n);

}  // namespace quelmar::layoutgeo

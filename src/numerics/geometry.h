// Planar geometry on polygon vertices in the layout plane: x is the layout's x, y holds the
// layout's z. Routines work in the caller's length unit (the layout passes metres); every
// tolerance is an absolute number in that unit or its square. All routines are stateless (but
// TGridInside, which keeps its place in a grid), borrow their inputs and report through their
// result; none throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quelmar {

struct TRealPoint {
  double x = 0.0;
  double y = 0.0;
};

// The coordinate expressions of one vertex as the user typed them (at most 255 characters).
struct TExpPoint {
  std::string x;
  std::string y;
};

// An integer pixel vertex on the editor canvas.
struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
};

// A polygon is an array plus its count: edges (0,1) ... (n-2,n-1) and the closing edge (n-1,0);
// no vertex is repeated to close it. Shapes hold the arrays by value; the P* names are borrowed
// views of them.
using TPointArray = std::vector<TPoint>;
using TRealPointArray = std::vector<TRealPoint>;
using TExpPointArray = std::vector<TExpPoint>;
using PPointArray = TPointArray*;
using PRealPointArray = TRealPointArray*;
using PExpPointArray = TExpPointArray*;

// Vertex expressions are stored (and written to project files) with at most this many bytes.
inline constexpr std::size_t ExpPointTextCapacity = 255;

// The text as a vertex expression holds it: its first 255 bytes.
std::string ExpPointText(std::string_view text);

// b lies strictly within 1e-9 of a.
bool IsEqualAbs(double a, double b);
// b lies strictly within 1e-5 max(|a|, |b|) of a; two values both below 1e-20 in magnitude
// are equal, so IsEqualRel(v, 0) holds exactly for |v| < 1e-20.
bool IsEqualRel(double a, double b);
// IsEqualRel on x and on y.
bool SamePoint(TRealPoint a, TRealPoint b);
// A coordinate on a wall of a box `box` long, on either side of it: the wall at 0 (OnLowWall) or
// at `box` (OnHighWall), within 1e-5 of the box's length (and the box's round-off) of it, by one
// rule at both walls. A length typed in another unit or summed from round-off lands a few ulps off
// the wall on either side; the box dialog and the mesh take anything that close for the same place.
bool OnLowWall(double v, double box);
bool OnHighWall(double v, double box);
// v moved onto the wall it lies on by OnLowWall or OnHighWall (0 or box); any other v as it is.
double OntoWall(double v, double box);

// (px, py) on the infinite line AB: line value / 100 is zero by IsEqualRel (|L| < 1e-18).
bool PointOnLine(double px, double py, TRealPoint A, TRealPoint B);
// (px, py) on segment P1P2: |line value| <= 1e-14 (unscaled by the segment's length) and
// inside the segment's bounding box widened by 1e-9.
bool PointOnSegment(double px, double py, TRealPoint P1, TRealPoint P2);

// Inside or on the boundary, by quadrant winding (winding sum exactly +-4). An empty polygon
// contains nothing.
bool PointInPolygon(double px, double py, const TRealPoint* poly, int count);
// Inside; on one edge or at a vertex is outside, but on an edge the outline covers twice (the
// seam of a merged outline, away from its vertices) is inside.
bool PointStrictlyInPolygon(double px, double py, const TRealPoint* poly, int count);
// PointStrictlyInPolygon of the points (xs[i], ys[j]) of a grid, one column i after the other,
// in about (points + edges within reach of a column) log points when xs and ys are finite and
// rising (else point by point). The outline is borrowed for the object's life.
class TGridInside {
public:
  TGridInside(std::vector<double> xs, std::vector<double> ys, const TRealPoint* poly, int count);
  ~TGridInside();
  TGridInside(const TGridInside&) = delete;
  TGridInside& operator=(const TGridInside&) = delete;
  // The next column's points, row by row: 1 inside.
  void NextColumn(std::vector<char>& inside);

private:
  struct TState;
  std::unique_ptr<TState> state_;
};
// All of the grid's points, at i * ys.size() + j.
std::vector<char> GridStrictlyInPolygon(const std::vector<double>& xs, const std::vector<double>& ys,
                                        const TRealPoint* poly, int count);
// (px, py) equals some vertex (IsEqualRel on x and on y).
bool IsPolygonVertex(double px, double py, const TRealPoint* poly, int count);

// Results of SegmentIntersection.
inline constexpr int SegmentsCross = 0;    // one crossing point, in R1
inline constexpr int SegmentsDisjoint = 1; // no common point
inline constexpr int SegmentsOverlap = 2;  // collinear overlap from R1 to R2 (R1 = R2 on a touch)

// Intersection of segments P1P2 and Q1Q2; R1 and R2 are written only for the results that use
// them.
int SegmentIntersection(TRealPoint P1, TRealPoint P2, TRealPoint Q1, TRealPoint Q2, TRealPoint& R1,
                        TRealPoint& R2);

// Vertex i on the line through its neighbours (the last vertex's next is vertex 0). Vertex 0 is
// never reported, nor is an index outside 0..count-1.
bool IsCollinearVertex(int i, const TRealPoint* poly, int count);
bool HasCollinearPoints(const TRealPoint* poly, int count);
// True for up to two vertices.
bool AllPointsCollinear(const TRealPoint* poly, int count);
// Vertex k is a pinch point: another vertex has its coordinates and both copies are axis
// corners (each neighbour shares x or y with the vertex).
bool IsSelfTouchVertex(int k, const TRealPoint* poly, int count);
// IsSelfTouchVertex of every vertex (1 where it holds), in count log count: each vertex is compared
// only with the axis corners within IsEqualRel's reach of it.
std::vector<char> SelfTouchVertices(const TRealPoint* poly, int count);
// An axis-parallel rectangle, possibly with extra vertices along its sides.
bool IsRectanglePolygon(const TRealPoint* poly, int count);
// Removes collinear vertices one at a time, lowest index first, re-testing the shortened
// outline each time; vertex 0 is kept.
void DeleteCollinearPoints(TRealPointArray& pts);

// The candidate nearer to R (Euclidean); the second wins ties within 1e-9. which := 1 or 2.
TRealPoint NearestOfTwo(TRealPoint C1, TRealPoint C2, TRealPoint R, int& which);

} // namespace quelmar

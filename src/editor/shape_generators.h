// Outlines of the editor's parametric shape tools: the regular polygon of a circle, the flat
// Archimedean spiral strip, the ring (annulus with a zero-width slit along +x), the curved strip
// (a sector of an annulus) and the slanting rectangle. Numeric generators take and give metres;
// the text generators build each vertex's coordinate expressions from the dialog's field texts,
// in the display length unit, so that the shape follows later changes of the project variables.
// Angles: z grows downwards on the canvas, so the circle, ring and spiral run clockwise on the
// screen, and the curve and slanting angles count anticlockwise as seen on the canvas. A
// generator refuses impossible counts with std::invalid_argument.
#pragma once

#include <string>
#include <string_view>

#include "numerics/geometry.h"

namespace quelmar {

// A field text as a factor or term of a generated expression: unchanged when it is a single
// name or an unsigned number, otherwise in parentheses, so "r+1" times a cosine stays the
// radius times the cosine.
std::string ExpressionPiece(std::string_view text);
// A cosine or sine written into a vertex text: enough significant digits that the text reads
// back as the same double, at least three exponent digits ("6.123233995736766E-017").
std::string FactorText(double value);
// True when every text fits a vertex expression (255 bytes); otherwise all texts are dropped,
// since a cut expression would be a different formula. Returns whether they were kept.
bool KeepVertexTextsThatFit(TExpPointArray& texts);

// Circle of n vertices (n >= 3): theta_i = 2 pi i / n, vertex (cx + R cos, cz + R sin).
TRealPointArray CircleVertices(double cx, double cz, double radius, int n);
TExpPointArray CircleVertexTexts(std::string_view ex, std::string_view ez, std::string_view radius, int n);

// One coordinate, relative to the centre, of a point at angle theta on an edge of a spiral
// strip of width w and spacing s: r = (r0, or r0 + w on the outer edge) + (w + s) theta / 2 pi.
double SpiralCoordinate(double r0, double theta, double w, double s, bool useCos, bool innerEdge);
// Vertices on each edge of the strip, M = d T rounded half to even.
int SpiralEdgeVertexCount(double turns, int divisions);
// 2M + 2 vertices: the start square's corner, the inner edge from theta 0 to 2 pi T, the outer
// edge back, the square's other corner; M must be at least 2.
TRealPointArray SpiralVertices(double cx, double cz, double innerRadius, double width, double spacing,
                               double turns, int divisions);

// 2d + 2 vertices: the inner circle from 0 to 2 pi, then the outer circle (R + w) back to 0.
TRealPointArray RingVertices(double cx, double cz, double innerRadius, double width, int divisions);
TExpPointArray RingVertexTexts(std::string_view ex, std::string_view ez, std::string_view radius,
                               std::string_view width, int divisions);

// 2d + 2 vertices: the inner arc from -phi1 to -phi2 degrees, the outer arc back; a vertex at
// angle a lies at (cx + r cos a, cz + r sin a).
TRealPointArray CurveVertices(double cx, double cz, double innerRadius, double width, double startDeg,
                              double stopDeg, int divisions);
TExpPointArray CurveVertexTexts(std::string_view ex, std::string_view ez, std::string_view radius,
                                std::string_view width, double startDeg, double stopDeg, int divisions);

// The rectangle with corner (px, pz), side dx along x and dz along z, turned about the corner by
// the angle anticlockwise on the canvas: P0, P1 (end of the x side), P2 (opposite), P3.
TRealPointArray SlantingVertices(double px, double pz, double dx, double dz, double angleRad);
TExpPointArray SlantingVertexTexts(std::string_view epx, std::string_view epz, std::string_view edx,
                                   std::string_view edz, std::string_view angleDeg);

} // namespace quelmar

// Points, 4 x 4 matrices and number texts of the DXF drawing model. Matrices act on row vectors:
// the point (x, y, z) becomes [x y z 1] * val, the fourth row carries a translation, and in a
// product A * B the matrix A acts first. Coordinates are in drawing units; angles in radians
// unless a name says degrees.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "numerics/geometry.h"

namespace quelmar {

struct Point3D {
  double x = 0, y = 0, z = 0;
};

struct Matrix {
  double val[4][4] = {};
};

// A platform colour: red in the low byte, then green, then blue (the layout's TColor).
using TColor = std::uint32_t;
// Pixels are the editor's TPoint (X, Y).

// The four vertex indexes of one polyface face, from 0; a negative one ends the face.
struct polyface {
  int nf[4] = {-1, -1, -1, -1};
};

inline constexpr Point3D origin3D{0, 0, 0};
inline constexpr Point3D WCS_Y{0, 1, 0};
inline constexpr Point3D WCS_Z{0, 0, 1};
Matrix identity_matrix();

// The 13 drawing colours, indexed by a DXF colour number modulo 13.
extern const TColor colour_table[13];
// The table entry of a colour number; a negative number (a layer switched off) takes the
// colour of its magnitude.
TColor ColourOfIndex(int colinx);

Point3D make_point3D(double x, double y, double z);
bool points_equal_3D(const Point3D& a, const Point3D& b);
Point3D sub3D(const Point3D& a, const Point3D& b);
Point3D add3D(const Point3D& a, const Point3D& b);
Point3D normalize3D(const Point3D& a);
double dist3D(const Point3D& a, const Point3D& b);
double dist2D(const Point3D& a, const Point3D& b);
double sq_dist2D(const Point3D& a, const Point3D& b);
Point3D scale3D(const Point3D& a, double s);
Point3D cross3D(const Point3D& a, const Point3D& b);
Matrix rotation_matrix(double c, double s);
Matrix scale_matrix(const Point3D& s);
Matrix translation_matrix(const Point3D& t);
Matrix matrix_product(const Matrix& A, const Matrix& B);
// B when A is absent, A when B is absent, else A * B; absent when both are.
std::optional<Matrix> combine_matrices(const Matrix* A, const Matrix* B);
Matrix axes_matrix(const Point3D& a, const Point3D& b, const Point3D& c);
Point3D transform_point(const Point3D& p, const Matrix& m);
void extend_max(Point3D& e, const Point3D& p);
void extend_min(Point3D& e, const Point3D& p);

// Coordinates as the DXF files carry them: fixed notation with at least 3 decimals and as many
// more as the value rounded to 7 significant digits needs (12.5 gives 12.500, 0.00035 gives
// 0.00035, so sub-unit features survive any unit choice); exponent notation beyond 7 digits
// before the point.
std::string float_to_dxf(double x);
// "(" x ", " y ", " z ")", 7 significant digits with 2 decimals each.
std::string point_to_text(const Point3D& p);
std::string bool_to_text(bool b);

} // namespace quelmar

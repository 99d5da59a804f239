/*
 * Supplies the vector, matrix, colour and number-text arithmetic of the DXF model. The functions
 * keep no state and return their results by value, except extend_max and extend_min, which widen a
 * box corner in place. Matrices start from the identity, are joined by matrix_product or
 * combine_matrices and are applied by transform_point. All of them assume row vectors, so the
 * layout of one builder cannot be changed alone.
 */
#include "cadexchange/dxf_geometry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/number_text.h"

namespace quelmar {

const TColor colour_table[13] = {0x000000, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0x800080,
                                 0x000000, 0x008080, 0xFF00FF, 0x808000, 0x808080, 0x808080};

// The remainder is taken before the magnitude, so even the lowest int stays in range. -3 gives
// entry 3, and 256 gives entry 9, as 256 = 19 * 13 + 9.
TColor ColourOfIndex(int colinx) {
  return colour_table[std::abs(colinx % 13)];
}

Matrix identity_matrix() {
  Matrix m;
  for (int i = 0; i < 4; ++i)
    m.val[i][i] = 1;
  return m;
}

Point3D make_point3D(double x, double y, double z) {
  return {x, y, z};
}
// The comparison is exact, without a tolerance; a difference in the last bit makes two points
// distinct.
bool points_equal_3D(const Point3D& a, const Point3D& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
Point3D sub3D(const Point3D& a, const Point3D& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point3D add3D(const Point3D& a, const Point3D& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
// The length is not tested, so the caller must rule out a zero vector, which would give NaN;
// read_entity_groups does so before it calls.
Point3D normalize3D(const Point3D& a) {
  const double l = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  return {a.x / l, a.y / l, a.z / l};
}
double dist3D(const Point3D& a, const Point3D& b) {
  const Point3D d = sub3D(a, b);
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
double dist2D(const Point3D& a, const Point3D& b) {
  return std::sqrt(sq_dist2D(a, b));
}
double sq_dist2D(const Point3D& a, const Point3D& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}
Point3D scale3D(const Point3D& a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
Point3D cross3D(const Point3D& a, const Point3D& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Applied to a row vector, c = 0 and s = 1 take (1, 0, 0) to (0, -1, 0).
Matrix rotation_matrix(double c, double s) {
  Matrix m = identity_matrix();
  m.val[0][0] = c;
  m.val[0][1] = -s;
  m.val[1][0] = s;
  m.val[1][1] = c;
  return m;
}
Matrix scale_matrix(const Point3D& s) {
  Matrix m = identity_matrix();
  m.val[0][0] = s.x;
  m.val[1][1] = s.y;
  m.val[2][2] = s.z;
  return m;
}
Matrix translation_matrix(const Point3D& t) {
  Matrix m = identity_matrix();
  m.val[3][0] = t.x;
  m.val[3][1] = t.y;
  m.val[3][2] = t.z;
  return m;
}
// The sum relies on r starting as all zeros, which Matrix's initialiser provides.
Matrix matrix_product(const Matrix& A, const Matrix& B) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k)
        r.val[i][j] += A.val[i][k] * B.val[k][j];
  return r;
}
std::optional<Matrix> combine_matrices(const Matrix* A, const Matrix* B) {
  if (!A && !B) return std::nullopt;
  if (!A) return *B;
  if (!B) return *A;
  return matrix_product(*A, *B);
}
// The axes become rows, so transform_point takes (1, 0, 0) to a, (0, 1, 0) to b and (0, 0, 1) to
// c.
Matrix axes_matrix(const Point3D& a, const Point3D& b, const Point3D& c) {
  Matrix m = identity_matrix();
  const Point3D rows[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    m.val[i][0] = rows[i].x;
    m.val[i][1] = rows[i].y;
    m.val[i][2] = rows[i].z;
  }
  return m;
}
// The fixed fourth component 1 is what lets row 3 add the translation. The fourth column is not
// used, so there is no perspective division.
Point3D transform_point(const Point3D& p, const Matrix& m) {
  const double v[4] = {p.x, p.y, p.z, 1};
  double r[3] = {};
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 4; ++k)
      r[j] += v[k] * m.val[k][j];
  return {r[0], r[1], r[2]};
}
// Each coordinate is compared by itself, so the corner may combine several points. Starting from
// minus infinity, the first finite point replaces it; a NaN compares false and changes nothing.
void extend_max(Point3D& e, const Point3D& p) {
  if (p.x > e.x) e.x = p.x;
  if (p.y > e.y) e.y = p.y;
  if (p.z > e.z) e.z = p.z;
}
void extend_min(Point3D& e, const Point3D& p) {
  if (p.x < e.x) e.x = p.x;
  if (p.y < e.y) e.y = p.y;
  if (p.z < e.z) e.z = p.z;
}

std::string float_to_dxf(double x) {
  // From 9999999.5 on, rounding to 7 digits would give 10000000, which has 8 digits before the
  // point.
  if (!std::isfinite(x) || std::fabs(x) >= 9999999.5) return FloatToStrF(x, FloatFormat::Fixed, 7, 3);
  // The value rounded to 7 significant digits, then the fewest decimals (at least 3) that
  // carry it exactly. Three fixed decimals alone would round away the sub-micron geometry of a
  // drawing exported in millimetres or metres.
  char buf[400];
  // For 12.345678 this gives 1.234568e+01; the loop then tries 12.346 and 12.3457 and stops at
  // 12.34568, the first text that reads back as the same number.
  std::snprintf(buf, sizeof buf, "%.6e", x);
  const double rounded = std::strtod(buf, nullptr);
  for (int decimals = 3; decimals < 330; ++decimals) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, rounded);
    if (std::strtod(buf, nullptr) == rounded) break;
  }
  std::string s = buf;
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1); // no "-0.000"
  return s;
}

std::string point_to_text(const Point3D& p) {
  auto f = [](double v) { return FloatToStrF(v, FloatFormat::Fixed, 7, 2); };
  return "(" + f(p.x) + ", " + f(p.y) + ", " + f(p.z) + ")";
}

std::string bool_to_text(bool b) {
  return b ? "TRUE" : "FALSE";
}

} // namespace quelmar

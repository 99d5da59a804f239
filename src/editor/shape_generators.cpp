/*
 * Builds the vertices of closed polygon outlines, either as numbers or as coordinate expressions
 * to be evaluated later; the spiral has only the numeric form. In the text generators each field
 * goes through ExpressionPiece before being joined with operators, and cosines or sines worked out
 * here go through FactorText. The ring and curve forms share one index-to-angle helper per shape,
 * so vertex i means the same point in both. Nothing is kept between calls. Text length is not
 * checked during generation: KeepVertexTextsThatFit is a separate step on the finished array.
 */
#include "editor/shape_generators.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "layout/shape.h"
#include "platform/number_text.h"

namespace quelmar {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// The casts to unsigned char matter because the cctype functions are undefined for negative char
// values.
bool IsName(std::string_view t) {
  if (t.empty() || !(std::isalpha(static_cast<unsigned char>(t[0])) || t[0] == '_')) return false;
  for (char c : t)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

bool IsUnsignedNumber(std::string_view t) {
  // A signed number is refused here so that ExpressionPiece puts it in parentheses: "-3" after a
  // minus becomes "-(-3)" rather than "--3".
  if (t.empty() || t[0] == '+' || t[0] == '-') return false;
  double v = 0;
  return Val(t, v) == 0;
}

std::string_view Trimmed(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
    t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back())))
    t.remove_suffix(1);
  return t;
}

std::string Str(std::string_view t) {
  return std::string(t);
}

// Callers run this before sizing an array or dividing by the count, since a negative count cast to
// size_t would become enormous.
void RequireDivisions(int d, int least) {
  if (d < least) throw std::invalid_argument("too few divisions for a polygon outline");
}

// Angle [rad] of vertex i of the curve's inner arc (0..d) or outer arc (d+1..2d+1); a1 and a2 are
// the negated start and stop angles in degrees.
double CurveTheta(int i, int d, double a1, double a2) {
  if (i <= d) return i * std::numbers::pi * ((a2 - a1) / 180) / d + a1 * std::numbers::pi / 180;
  // The outer arc starts where the inner one ended: i = d+1 gives a2 and i = 2d+1 gives a1, so
  // both end edges of the strip are radial.
  return a2 * std::numbers::pi / 180 - ((a2 - a1) / 180) * std::numbers::pi * (i - d - 1) / d;
}

// Angle [rad] of vertex i of the ring: inner circle 0..d upwards, outer circle back from 2 pi.
double RingTheta(int i, int d) {
  // Vertex d lies at 2 pi, repeating vertex 0 up to rounding, because the inner circle must close
  // before the outline crosses to the outer one.
  if (i <= d) return (i * 2) * std::numbers::pi / d;
  return 2 * std::numbers::pi - 2 * std::numbers::pi * (i - d - 1) / d;
}

} // namespace

std::string ExpressionPiece(std::string_view text) {
  const std::string_view t = Trimmed(text);
  if (t.empty()) return "0"; // an empty field evaluates to zero
  if (IsName(t) || IsUnsignedNumber(t)) return Str(t);
  return "(" + Str(t) + ")";
}

std::string FactorText(double value) {
  // Tries the shortest text first and accepts it only if it parses back to exactly the same
  // double; 0.5 passes at 8 digits, while a value such as 1/3 needs more.
  for (int digits = 8; digits < 18; ++digits) {
    std::string text = FloatToStrF(value, FloatFormat::General, digits, 3);
    double back = 0;
    if (Val(text, back) == 0 && back == value) return text;
  }
  return FloatToStrF(value, FloatFormat::General, 18, 3);
}

bool KeepVertexTextsThatFit(TExpPointArray& texts) {
  for (const TExpPoint& p : texts)
    if (p.x.size() > ExpPointTextCapacity || p.y.size() > ExpPointTextCapacity) {
      // Clearing invalidates p, so the return must follow at once. An empty input array returns
      // true, so the return value, not emptiness, tells whether texts were dropped.
      texts.clear();
      return false;
    }
  return true;
}

TRealPointArray CircleVertices(double cx, double cz, double radius, int n) {
  RequireDivisions(n, 3);
  TRealPointArray p(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The angle 2 pi itself is not produced, so the first vertex is not repeated: n = 4 gives 0,
    // 90, 180 and 270 degrees.
    const double theta = i * 2 * std::numbers::pi / n;
    p[static_cast<std::size_t>(i)] = {radius * std::cos(theta) + cx, radius * std::sin(theta) + cz};
  }
  return p;
}

TExpPointArray CircleVertexTexts(std::string_view ex, std::string_view ez, std::string_view radius, int n) {
  RequireDivisions(n, 3);
  const std::string x = ExpressionPiece(ex), z = ExpressionPiece(ez), r = ExpressionPiece(radius);
  TExpPointArray t(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The parentheses also serve as those of the cos or sin call. With fields "cx" and "r+1", n =
    // 8 and i = 1, x reads "cx+(r+1)*cos(1*2*pi/8)".
    const std::string angle = "(" + std::to_string(i) + "*2*pi/" + std::to_string(n) + ")";
    t[static_cast<std::size_t>(i)] = {x + "+" + r + "*cos" + angle, z + "+" + r + "*sin" + angle};
  }
  return t;
}

double SpiralCoordinate(double r0, double theta, double w, double s, bool useCos, bool innerEdge) {
  // With r0 = 2, w = 1 and s = 1, the outer edge starts at radius 3 and the inner edge reaches 4
  // after one turn, leaving the gap s between turns.
  const double base = innerEdge ? r0 : r0 + w;
  // Archimedean: the radius grows by one pitch (width plus spacing) per turn.
  const double r = base + (w + s) * theta / kTwoPi;
  return useCos ? r * std::cos(theta) : r * std::sin(theta);
}

int SpiralEdgeVertexCount(double turns, int divisions) {
  return RoundHalfEven(divisions * turns);
}

TRealPointArray SpiralVertices(double cx, double cz, double innerRadius, double width, double spacing,
                               double turns, int divisions) {
  const int m = SpiralEdgeVertexCount(turns, divisions);
  // Two vertices per edge are the least possible because the angle steps below divide by m - 1.
  RequireDivisions(m, 2);
  const double R = innerRadius, w = width, s = spacing;
  TRealPointArray p;
  p.reserve(static_cast<std::size_t>(2 * m + 2));
  // The start is lengthened by a w x w square towards -z, so the strip begins with a straight
  // edge a port can sit on.
  p.push_back({cx + R, cz - w});
  for (int i = 0; i < m; ++i) {
    // Dividing by m - 1 puts vertices on both ends of the edge: one turn with m = 5 steps by 90
    // degrees from 0 to 360.
    const double theta = kTwoPi * turns * i / (m - 1);
    p.push_back({cx + SpiralCoordinate(R, theta, w, s, true, true),
                 cz + SpiralCoordinate(R, theta, w, s, false, true)});
  }
  // Runs backwards from the outer end to theta 0, so the outline goes round the strip without
  // crossing itself at the end.
  for (int i = m; i < 2 * m; ++i) {
    const double theta = kTwoPi * turns - kTwoPi * turns * (i - m) / (m - 1);
    p.push_back({cx + SpiralCoordinate(R, theta, w, s, true, false),
                 cz + SpiralCoordinate(R, theta, w, s, false, false)});
  }
  p.push_back({cx + R + w, cz - w});
  return p;
}

TRealPointArray RingVertices(double cx, double cz, double innerRadius, double width, int divisions) {
  const int d = divisions;
  RequireDivisions(d, 3);
  TRealPointArray p(static_cast<std::size_t>(2 * d + 2));
  // For d = 4, vertices 0 to 4 are the inner circle and 5 to 9 the outer. The step from 4 to 5 and
  // the closing edge from 9 to 0 lie on the same ray, forming the slit.
  for (int i = 0; i <= 2 * d + 1; ++i) {
    const double r = i <= d ? innerRadius : innerRadius + width;
    const double theta = RingTheta(i, d);
    p[static_cast<std::size_t>(i)] = {cx + r * std::cos(theta), cz + r * std::sin(theta)};
  }
  return p;
}

TExpPointArray RingVertexTexts(std::string_view ex, std::string_view ez, std::string_view radius,
                               std::string_view width, int divisions) {
  const int d = divisions;
  RequireDivisions(d, 3);
  const std::string x = ExpressionPiece(ex), z = ExpressionPiece(ez), r = ExpressionPiece(radius);
  // The sum needs its own parentheses, or the cosine would multiply only the width.
  const std::string outer = "(" + r + "+" + ExpressionPiece(width) + ")";
  TExpPointArray t(static_cast<std::size_t>(2 * d + 2));
  for (int i = 0; i <= 2 * d + 1; ++i) {
    TExpPoint& v = t[static_cast<std::size_t>(i)];
    if (i <= d) {
      const std::string angle = "(" + std::to_string(i) + "*2*pi/" + std::to_string(d) + ")";
      v = {x + "+" + r + "*cos" + angle, z + "+" + r + "*sin" + angle};
    } else {
      // Outer vertices carry the cosine and sine as numbers, while the radius and width stay
      // symbolic and still follow the variables.
      const double theta = RingTheta(i, d);
      v = {x + "+" + outer + "*" + FactorText(std::cos(theta)),
           z + "+" + outer + "*" + FactorText(std::sin(theta))};
    }
  }
  return t;
}

TRealPointArray CurveVertices(double cx, double cz, double innerRadius, double width, double startDeg,
                              double stopDeg, int divisions) {
  const int d = divisions;
  // One division is enough here: the two ends of each arc already give a four-sided outline.
  RequireDivisions(d, 1);
  TRealPointArray p(static_cast<std::size_t>(2 * d + 2));
  for (int i = 0; i <= 2 * d + 1; ++i) {
    const double r = i <= d ? innerRadius : innerRadius + width;
    // Negating the degrees turns the arc upwards on the canvas. For 0 to 90 degrees with d = 1,
    // the vertices are (cx+R, cz), (cx, cz-R), (cx, cz-R-width) and (cx+R+width, cz).
    const double theta = CurveTheta(i, d, -startDeg, -stopDeg);
    p[static_cast<std::size_t>(i)] = {cx + r * std::cos(theta), cz + r * std::sin(theta)};
  }
  return p;
}

TExpPointArray CurveVertexTexts(std::string_view ex, std::string_view ez, std::string_view radius,
                                std::string_view width, double startDeg, double stopDeg, int divisions) {
  const int d = divisions;
  RequireDivisions(d, 1);
  const std::string x = ExpressionPiece(ex), z = ExpressionPiece(ez), r = ExpressionPiece(radius);
  const std::string outer = "(" + r + "+" + ExpressionPiece(width) + ")";
  TExpPointArray t(static_cast<std::size_t>(2 * d + 2));
  for (int i = 0; i <= 2 * d + 1; ++i) {
    // The angles are numbers in the texts: the arc keeps its angles when variables change.
    const double theta = CurveTheta(i, d, -startDeg, -stopDeg);
    const std::string& radial = i <= d ? r : outer;
    t[static_cast<std::size_t>(i)] = {x + "+" + radial + "*" + FactorText(std::cos(theta)),
                                      z + "+" + radial + "*" + FactorText(std::sin(theta))};
  }
  return t;
}

TRealPointArray SlantingVertices(double px, double pz, double dx, double dz, double angleRad) {
  // The x side points along (c, -s) and the z side along (s, c); at 90 degrees P1 is (px, pz-dx)
  // and P3 is (px+dz, pz).
  const double c = std::cos(angleRad), s = std::sin(angleRad);
  return {{px, pz},
          {px + dx * c, pz - dx * s},
          {px + dx * c + dz * s, pz - dx * s + dz * c},
          {px + dz * s, pz + dz * c}};
}

TExpPointArray SlantingVertexTexts(std::string_view epx, std::string_view epz, std::string_view edx,
                                   std::string_view edz, std::string_view angleDeg) {
  const std::string x = ExpressionPiece(epx), z = ExpressionPiece(epz);
  // The angle field is in degrees, unlike the radians of SlantingVertices, and stays symbolic, so
  // a variable in it keeps turning the shape: "phi+5" becomes "(phi+5)*pi/180".
  const std::string a = ExpressionPiece(angleDeg) + "*pi/180";
  const std::string dxCos = ExpressionPiece(edx) + "*cos(" + a + ")",
                    dxSin = ExpressionPiece(edx) + "*sin(" + a + ")";
  const std::string dzCos = ExpressionPiece(edz) + "*cos(" + a + ")",
                    dzSin = ExpressionPiece(edz) + "*sin(" + a + ")";
  return {{x, z},
          {x + "+" + dxCos, z + "-" + dxSin},
          {x + "+" + dxCos + "+" + dzSin, z + "-" + dxSin + "+" + dzCos},
          {x + "+" + dzSin, z + "+" + dzCos}};
}

} // namespace quelmar

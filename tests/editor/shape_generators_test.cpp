#include "editor/shape_generators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "solver/solver_unit.h"
#include "solver_settings/expression.h"

namespace quelmar {
namespace {

constexpr double kPi = std::numbers::pi;

// Shoelace area of a closed outline.
double Area(const TRealPointArray& p) {
  double a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const TRealPoint& u = p[i];
    const TRealPoint& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

double Perimeter(const TRealPointArray& p, std::size_t from, std::size_t to) {
  double len = 0;
  for (std::size_t i = from; i < to; ++i)
    len += std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
  return len;
}

// Every generated text, evaluated with the variables set, is the numeric vertex in display units.
void ExpectTextsGiveVertices(const TExpPointArray& texts, const TRealPointArray& pts, double unit) {
  ASSERT_EQ(texts.size(), pts.size());
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const double scale = 1e-12 * std::max(1.0, std::hypot(pts[i].x, pts[i].y) / unit);
    EXPECT_NEAR(EvaluateExpression(texts[i].x) * unit, pts[i].x, scale * unit) << i << ": " << texts[i].x;
    EXPECT_NEAR(EvaluateExpression(texts[i].y) * unit, pts[i].y, scale * unit) << i << ": " << texts[i].y;
  }
}

class ShapeGeneratorTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitSolverUnit();
    ExprParser.SetVar("r1", 0.75);
    ExprParser.SetVar("cx", 5);
    ExprParser.SetVar("w", 0.125);
    ExprParser.SetVar("a", 30);
  }
  void TearDown() override { ExprParser.ClearVariables(); }
};

TEST(ShapeGeneratorPieces, CompoundTextsAreParenthesisedSimpleOnesKeptAsTyped) {
  const struct {
    const char* text;
    const char* piece;
  } cases[] = {{"r1", "r1"},   {"0.5", "0.5"},   {"1e-3", "1e-3"}, {" cx ", "cx"},        {"r+1", "(r+1)"},
               {"-2", "(-2)"}, {"a*b", "(a*b)"}, {"", "0"},        {"sin(a)", "(sin(a))"}};
  for (const auto& c : cases)
    EXPECT_EQ(ExpressionPiece(c.text), c.piece) << c.text;
  EXPECT_EQ(FactorText(0.5), "0.5");
  EXPECT_EQ(FactorText(std::cos(kPi / 2)), "6.123233995736766E-017");
}

TEST(ShapeGeneratorPieces, AnOverlongTextDropsEveryTextOfTheShape) {
  TExpPointArray texts{{"a", "b"}, {std::string(255, 'x'), "c"}};
  EXPECT_TRUE(KeepVertexTextsThatFit(texts));
  texts[0].y = std::string(256, 'y');
  EXPECT_FALSE(KeepVertexTextsThatFit(texts));
  EXPECT_TRUE(texts.empty());
}

TEST_F(ShapeGeneratorTest, CircleIsTheRegularPolygonOfItsRadius) {
  for (int n : {4, 8, 12, 100, 1000}) {
    const TRealPointArray p = CircleVertices(5e-3, 5e-3, 1e-3, n);
    ASSERT_EQ(p.size(), static_cast<std::size_t>(n));
    // Area of the regular n-gon inscribed in R: n R^2 sin(2 pi / n) / 2; clockwise on screen =
    // positive in (x, z) with z down.
    EXPECT_NEAR(Area(p), n * 1e-6 * std::sin(2 * kPi / n) / 2, 1e-18) << n;
    for (const TRealPoint& v : p)
      EXPECT_NEAR(std::hypot(v.x - 5e-3, v.y - 5e-3), 1e-3, 1e-15);
    EXPECT_DOUBLE_EQ(p[0].x, 6e-3);
    EXPECT_DOUBLE_EQ(p[0].y, 5e-3);
  }
  const TRealPointArray sq = CircleVertices(0, 0, 1, 4);
  EXPECT_NEAR(sq[1].x, 0, 1e-15);
  EXPECT_NEAR(sq[1].y, 1, 1e-15); // second vertex below the centre (z grows downwards)
  EXPECT_THROW(CircleVertices(0, 0, 1, 2), std::invalid_argument);
}

TEST_F(ShapeGeneratorTest, SpiralHasItsTurnsPitchAndStartSquare) {
  const double R = 100e-6, w = 10e-6, s = 5e-6;
  struct Case {
    double turns;
    int divisions, m;
  };
  // M = d T rounded half to even: 12.5 -> 12.
  for (const Case c : {Case{3.0, 20, 60}, Case{2.5, 20, 50}, Case{2.5, 5, 12}}) {
    EXPECT_EQ(SpiralEdgeVertexCount(c.turns, c.divisions), c.m);
    const TRealPointArray p = SpiralVertices(0, 0, R, w, s, c.turns, c.divisions);
    ASSERT_EQ(p.size(), static_cast<std::size_t>(2 * c.m + 2));
    // The inner edge turns 2 pi T: count the angle it sweeps.
    double swept = 0;
    for (int i = 1; i < c.m; ++i)
      swept += std::remainder(std::atan2(p[i + 1].y, p[i + 1].x) - std::atan2(p[i].y, p[i].x), 2 * kPi);
    EXPECT_NEAR(swept / (2 * kPi), c.turns, 1e-12);
    // Its end lies one pitch (w + s) per turn beyond the start radius.
    EXPECT_NEAR(std::hypot(p[c.m].x, p[c.m].y), R + (w + s) * c.turns, 1e-15);
    // Across the strip the outer edge is w further out at the same angle.
    EXPECT_NEAR(std::hypot(p[c.m + 1].x, p[c.m + 1].y) - std::hypot(p[c.m].x, p[c.m].y), w, 1e-15);
    // Start square: w x w towards -z.
    EXPECT_DOUBLE_EQ(p[0].x, R);
    EXPECT_DOUBLE_EQ(p[0].y, -w);
    EXPECT_DOUBLE_EQ(p.back().x, R + w);
    EXPECT_DOUBLE_EQ(p.back().y, -w);
    // Length of the inner edge against the Archimedean arc length integral (fine polygon).
    const TRealPointArray fine = SpiralVertices(0, 0, R, w, s, c.turns, 4000);
    const int mf = SpiralEdgeVertexCount(c.turns, 4000);
    const double b = (w + s) / (2 * kPi);
    const auto arc = [&](double t) {
      const double r = R + b * t;
      return (r * std::sqrt(r * r + b * b) + b * b * std::asinh(r / b)) / (2 * b);
    };
    EXPECT_NEAR(Perimeter(fine, 1, static_cast<std::size_t>(mf)), arc(2 * kPi * c.turns) - arc(0), 1e-9);
  }
  // T = 2.5 ends on the -x side of the centre.
  const TRealPointArray half = SpiralVertices(0, 0, R, w, s, 2.5, 20);
  EXPECT_LT(half[50].x, 0);
  EXPECT_NEAR(half[50].y, 0, 1e-15);
  EXPECT_THROW(SpiralVertices(0, 0, R, w, s, 0.05, 20), std::invalid_argument); // M = 1
}

TEST_F(ShapeGeneratorTest, RingEnclosesTheAnnulusOfItsPolygons) {
  const double R = 2e-3, w = 0.5e-3;
  const int d = 8;
  const TRealPointArray p = RingVertices(1e-3, 2e-3, R, w, d);
  ASSERT_EQ(p.size(), 18u);
  for (int i = 0; i <= 2 * d + 1; ++i)
    EXPECT_NEAR(std::hypot(p[i].x - 1e-3, p[i].y - 2e-3), i <= d ? R : R + w, 1e-15) << i;
  EXPECT_NEAR(p[0].x, p[d].x, 1e-15); // the slit: both circles start and end on +x
  EXPECT_NEAR(p[d + 1].x, p[2 * d + 1].x, 1e-15);
  // Area: outer polygon minus inner polygon, n R^2 sin(2 pi / n) / 2 each; the outer runs
  // anticlockwise on screen, so the outline's signed area is negative.
  const double k = d * std::sin(2 * kPi / d) / 2;
  EXPECT_NEAR(Area(p), -k * ((R + w) * (R + w) - R * R), 1e-18);
}

TEST_F(ShapeGeneratorTest, CurveSpansItsAnglesAnticlockwiseOnScreen) {
  const TRealPointArray p = CurveVertices(0, 0, 1, 0.5, 0, 90, 3);
  ASSERT_EQ(p.size(), 8u);
  const double inner[4] = {0, 30, 60, 90};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(p[i].x, std::cos(inner[i] * kPi / 180), 1e-15);
    EXPECT_NEAR(p[i].y, -std::sin(inner[i] * kPi / 180), 1e-15); // above the centre: smaller z
    EXPECT_NEAR(std::hypot(p[7 - i].x, p[7 - i].y), 1.5, 1e-15);
  }
  // Area of the sector of the annulus, polygonal: d sin(span / d) (Ro^2 - Ri^2) / 2.
  EXPECT_NEAR(std::abs(Area(CurveVertices(0, 0, 1, 0.5, 10, 130, 6))),
              6 * std::sin(120.0 / 6 * kPi / 180) * (2.25 - 1) / 2, 1e-14);
}

TEST_F(ShapeGeneratorTest, SlantingRectangleTurnsAboutItsCorner) {
  const TRealPointArray flat = SlantingVertices(1, 2, 5, 1, 0);
  EXPECT_DOUBLE_EQ(flat[1].x, 6);
  EXPECT_DOUBLE_EQ(flat[2].y, 3);
  const TRealPointArray up = SlantingVertices(0, 0, 5, 1, kPi / 2);
  EXPECT_NEAR(up[1].x, 0, 1e-15);
  EXPECT_NEAR(up[1].y, -5, 1e-15); // straight above P0
  EXPECT_NEAR(up[3].x, 1, 1e-15);  // straight to its right
  EXPECT_NEAR(std::abs(Area(SlantingVertices(0.3, 0.2, 5, 1, 0.7))), 5, 1e-13);
}

TEST_F(ShapeGeneratorTest, VertexTextsEvaluateToTheVerticesForSimpleAndCompoundInputs) {
  const double unit = 1e-3; // texts are in millimetres, vertices in metres
  struct Fields {
    const char *x, *z, *radius, *width;
  };
  for (const Fields f : {Fields{"5", "4", "r1", "w"}, Fields{"cx", "cx-1", "r1+0.25", "w*2"},
                         Fields{"cx/2+1", "-1+cx", "2*r1-0.5", "w+w"}}) {
    const double cx = EvaluateExpression(f.x) * unit, cz = EvaluateExpression(f.z) * unit;
    const double r = EvaluateExpression(f.radius) * unit, w = EvaluateExpression(f.width) * unit;
    SCOPED_TRACE(f.radius);
    ExpectTextsGiveVertices(CircleVertexTexts(f.x, f.z, f.radius, 12), CircleVertices(cx, cz, r, 12), unit);
    ExpectTextsGiveVertices(RingVertexTexts(f.x, f.z, f.radius, f.width, 8), RingVertices(cx, cz, r, w, 8),
                            unit);
    ExpectTextsGiveVertices(CurveVertexTexts(f.x, f.z, f.radius, f.width, 15, 200, 7),
                            CurveVertices(cx, cz, r, w, 15, 200, 7), unit);
    for (const char* angle : {"45", "a", "a+15", "-a"})
      ExpectTextsGiveVertices(SlantingVertexTexts(f.x, f.z, f.radius, f.width, angle),
                              SlantingVertices(cx, cz, r, w, EvaluateExpression(angle) * kPi / 180), unit);
  }
  // The texts the tools have always written for plain names.
  EXPECT_EQ(RingVertexTexts("0", "0", "r1", "w", 8)[1].x, "0+r1*cos(1*2*pi/8)");
  EXPECT_EQ(SlantingVertexTexts("px", "pz", "dx", "dz", "45")[1].y, "pz-dx*sin(45*pi/180)");
}

} // namespace
} // namespace quelmar

/*
 * Runs the minimisers on functions with known minima and checks the point reached, the return code
 * and, in several tests, how often the function was evaluated. Counted supplies the shared test
 * functions and counts their evaluations, so that a test can bound or fix the cost of a search. A
 * search starts from the vector passed in and leaves its result there, with the minimum value in
 * fmin. Vectors are used from index 1 and the first and last index are passed along, which is why
 * element 0 is a filler.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "design/minimisers.h"
#include "numerics/random_sort.h"

namespace quelmar {
namespace {

// f = (x1 - 3)^2 + 2 (x2 + 1)^2, minimum 0 at (3, -1); Rosenbrock's valley, minimum 0 at (1, 1).
struct Counted {
  int calls = 0;
  // The returned function holds a pointer to this object, so the Counted must outlive it; both
  // functions add to the same counter.
  TFuncNVar Quadratic() {
    return [this](const TVector& x) {
      ++calls;
      return (x[1] - 3) * (x[1] - 3) + 2 * (x[2] + 1) * (x[2] + 1);
    };
  }
  TFuncNVar Rosenbrock() {
    return [this](const TVector& x) {
      ++calls;
      return 100 * std::pow(x[2] - x[1] * x[1], 2) + std::pow(1 - x[1], 2);
    };
  }
};

enum class Method { Simplex, Marquardt, BFGS };

struct Case {
  Method method;
  bool rosenbrock;
  // tol goes to the minimiser, while closeness is how far each coordinate may end from the true
  // minimum.
  double tol, closeness;
  int maxCalls;
};

TEST(Minimisers, ReachTheMinimumOfQuadraticAndRosenbrockWithinTheirBudgets) {
  const Case cases[] = {
      {Method::Simplex, false, 1e-8, 1e-4, 400},   {Method::Simplex, true, 1e-10, 1e-4, 1500},
      {Method::Marquardt, false, 1e-6, 1e-5, 300}, {Method::Marquardt, true, 1e-6, 1e-4, 6000},
      {Method::BFGS, false, 1e-6, 1e-5, 300},      {Method::BFGS, true, 1e-6, 1e-3, 6000},
  };
  for (const Case& c : cases) {
    Counted count;
    const TFuncNVar f = c.rosenbrock ? count.Rosenbrock() : count.Quadratic();
    // Both starts lie well off the minimum: f is 24.2 at (-1.2, 1) on Rosenbrock and 10.75 at
    // (0.5, 0.5) on the quadratic.
    TVector x = c.rosenbrock ? TVector{0, -1.2, 1} : TVector{0, 0.5, 0.5};
    const double x1 = c.rosenbrock ? 1 : 3, x2 = c.rosenbrock ? 1 : -1;
    double fmin = -1;
    TMatrix hinv;
    int code = 0;
    switch (c.method) {
    case Method::Simplex:
      code = SimplexMinimize(f, x, 1, 2, 2000, c.tol, fmin);
      break;
    case Method::Marquardt:
      code = MarquardtMinimize(f, NumericHessian, x, 1, 2, 200, c.tol, fmin, hinv);
      break;
    case Method::BFGS:
      // NumericGradient evaluates f four times per gradient in two variables, and those calls
      // count towards maxCalls.
      code = BFGSMinimize(f, NumericGradient, x, 1, 2, 200, c.tol, fmin, hinv);
      break;
    }
    const std::string what =
        std::to_string(static_cast<int>(c.method)) + (c.rosenbrock ? " rosenbrock" : " quadratic");
    EXPECT_EQ(code, MinimiserOk) << what;
    EXPECT_NEAR(x[1], x1, c.closeness) << what;
    EXPECT_NEAR(x[2], x2, c.closeness) << what;
    EXPECT_EQ(x[0], 0) << what; // index 0 lies outside the range and is never touched
    EXPECT_LE(count.calls, c.maxCalls) << what;
    EXPECT_LT(fmin, 1e-6) << what;
  }
}

TEST(Minimisers, AnnealingStaysInItsBoundsAndFindsTheQuadraticsMinimum) {
  Counted count;
  const TFuncNVar f = count.Quadratic();
  TVector x{0, -4, 4}, lo{0, -5, -5}, hi{0, 5, 5};
  double fmin = 0;
  // Fixed seeds make the random search repeat, so the tolerances below cannot fail by chance.
  InitRandomMwc(1802, 9373);
  AnnealingCycle(f, x, lo, hi, 1, 2, 200, 1e-4, fmin);
  EXPECT_NEAR(x[1], 3, 0.05);
  EXPECT_NEAR(x[2], -1, 0.05);
  EXPECT_NEAR(fmin, f(x), 1e-12);

  // A variable whose bounds coincide stays at the bound.
  TVector y{0, 1, 0}, ylo{0, 2, -5}, yhi{0, 2, 5};
  InitRandomMwc(7, 11);
  AnnealingCycle(f, y, ylo, yhi, 1, 2, 50, 1e-4, fmin);
  // The start value 1 lies outside the bounds 2 and 2, so the cycle has to move it.
  EXPECT_EQ(y[1], 2);
  EXPECT_NEAR(y[2], -1, 0.05);
}

TEST(Minimisers, SimplexMovesAVariableThatStartsAtZero) {
  // A first step taken in proportion to the start value would be zero here and leave the simplex
  // without extent.
  TVector x{0, 0};
  double fmin = 0;
  const TFuncNVar f = [](const TVector& v) { return (v[1] - 3) * (v[1] - 3); };
  EXPECT_EQ(SimplexMinimize(f, x, 1, 1, 500, 1e-6, fmin), MinimiserOk);
  EXPECT_NEAR(x[1], 3, 1e-5);
}

TEST(Minimisers, SimplexWithNoIterationsLeftRunsOneAndReportsTheLimit) {
  Counted count;
  TVector x{0, 0.5, 0.5};
  double fmin = 0;
  EXPECT_EQ(SimplexMinimize(count.Quadratic(), x, 1, 2, 0, 1e-6, fmin), MinimiserIterationLimit);
  EXPECT_GE(count.calls, 4); // three vertices and at least the reflection
  EXPECT_LE(count.calls, 6);
}

TEST(Minimisers, SimplexStopsWhenAsked) {
  Counted count;
  TVector x{0, 0.5, 0.5};
  double fmin = 0;
  int steps = 0;
  TMinimiserWatch watch;
  watch.Step = [&steps] { ++steps; };
  watch.StopRequested = [&steps] { return steps >= 3; };
  // The stop comes at the third step, well before the 100 iterations are used up, and counts as
  // success rather than as the iteration limit.
  EXPECT_EQ(SimplexMinimize(count.Quadratic(), x, 1, 2, 100, 1e-12, fmin, watch), MinimiserOk);
  EXPECT_EQ(steps, 3);
  EXPECT_NEAR(fmin, (x[1] - 3) * (x[1] - 3) + 2 * (x[2] + 1) * (x[2] + 1), 1e-12); // Fmin is X's value
}

TEST(Minimisers, LineToolsAndDerivatives) {
  // Golden section with tolerance 0 uses its floor and still converges.
  double xmin = 0, ymin = 0;
  EXPECT_EQ(
      GoldenSectionMinimize([](double t) { return (t - 2.5) * (t - 2.5) + 1; }, 0, 1, 200, 0, xmin, ymin),
      MinimiserOk);
  EXPECT_NEAR(xmin, 2.5, 1e-6);
  // Near the minimum an error of 1e-6 in t changes the value by only 1e-12, so the two tolerances
  // match.
  EXPECT_NEAR(ymin, 1, 1e-12);
  // A line that keeps falling ends its bracket instead of running to overflow.
  double a = 0, b = 1, c = 0, fa = 0, fb = 0, fc = 0;
  BracketLineMinimum([](double t) { return -t; }, a, b, c, fa, fb, fc);
  EXPECT_TRUE(std::isfinite(c));

  Counted count;
  TVector x{0, 1, 2}, g(3), g2(3);
  TMatrix h(3, TVector(3));
  NumericGradient(count.Quadratic(), x, 1, 2, g);
  // Two evaluations per variable; the exact slopes are 2 (1 - 3) = -4 and 4 (2 + 1) = 12.
  EXPECT_EQ(count.calls, 4);
  EXPECT_NEAR(g[1], -4, 1e-6);
  EXPECT_NEAR(g[2], 12, 1e-6);
  count.calls = 0;
  NumericHessian(count.Rosenbrock(), x, 1, 2, g2, h);
  EXPECT_EQ(count.calls, 1 + 4 + 1);
  // d2f/dx2 = 1200 x^2 - 400 y + 2, d2f/dxdy = -400 x, d2f/dy2 = 200 at (1, 2).
  EXPECT_NEAR(h[1][1], 402, 1e-2);
  EXPECT_NEAR(h[1][2], -400, 1e-2);
  EXPECT_NEAR(h[2][2], 200, 1e-2);
  // The comparison is exact, so shifting a variable for a difference must leave no rounding error
  // behind in x.
  EXPECT_EQ(x, (TVector{0, 1, 2}));

  // BFGS at a point of zero gradient returns at once.
  TVector at{0, 0, 0};
  // 7 is not the value at the start, so the check for 5 proves that fmin is written on the early
  // return too.
  double fmin = 7;
  TMatrix hinv;
  int calls = 0;
  const TFuncNVar bowl = [&calls](const TVector& v) {
    ++calls;
    return v[1] * v[1] + v[2] * v[2] + 5;
  };
  EXPECT_EQ(BFGSMinimize(bowl, NumericGradient, at, 1, 2, 50, 1e-6, fmin, hinv), MinimiserOk);
  EXPECT_EQ(at, (TVector{0, 0, 0}));
  EXPECT_EQ(fmin, 5);
  // One call for the value and four for the gradient: no line search was begun.
  EXPECT_EQ(calls, 5);
}

TEST(Minimisers, ParametersConvergedIsAbsoluteBelowOneAndRelativeAbove) {
  const struct {
    double x1, x, tol;
    bool converged;
  } cases[] = {{0.5, 0.509, 1e-2, true},
               {0.5, 0.511, 1e-2, false},
               {100, 100.9, 1e-2, true},
               {100, 101.1, 1e-2, false}};
  for (const auto& c : cases)
    EXPECT_EQ(ParametersConverged({0, c.x1}, {0, c.x}, 1, 1, c.tol), c.converged) << c.x1 << " " << c.x;
}

} // namespace
} // namespace quelmar

/*
 * Minimises a real function of several variables by one of four strategies, all working on the
 * index range lb..ub of one-based style vectors. Simplex and annealing use function values alone,
 * while Marquardt and BFGS take derivative callbacks, for which NumericHessian and NumericGradient
 * fit, and turn each direction into a step through LineMinimize. That step reduces the problem to
 * one variable, brackets a minimum and narrows it by golden section. X is moved in place
 * throughout, so an objective must read the vector it is handed and not keep a reference to it for
 * later.
 */
#include "design/minimisers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <utility>

#include "numerics/random_sort.h"
#include "numerics/real_basics.h"

namespace quelmar {

// The cube root of 2^-63 is 2^-21, about 4.77e-7.
const double DerivativeStep = std::cbrt(std::ldexp(1.0, -63));

namespace {

constexpr double Gold = 1.618033988749895;                   // golden ratio, the bracket's expansion factor
constexpr double GoldRatio = 0.38196601125010515;            // 2 - golden ratio, the section's step
const double MinTolerance = std::sqrt(std::ldexp(1.0, -63)); // relative precision the section can reach
constexpr double Ln2 = 0.6931471805599453;

// Holds ub + 1 elements so that index ub itself is valid; the elements below lb exist but stay
// unused.
TVector Sized(int ub) {
  return TVector(static_cast<std::size_t>(ub + 1), 0.0);
}

TMatrix Square(int ub) {
  return TMatrix(static_cast<std::size_t>(ub + 1), Sized(ub));
}

// The step scales with the variable, so x = 200 gives about 9.5e-5. At x = 0 a relative step would
// vanish and the difference quotients would divide by zero, hence the absolute one.
double Step(double x) {
  return x == 0 ? DerivativeStep : DerivativeStep * std::abs(x);
}

} // namespace

bool ParametersConverged(const TVector& X1, const TVector& X, int lb, int ub, double Tol) {
  // The test is written as a negated "less than" so that a NaN counts as not converged. With Tol =
  // 0.01, a previous value of 50 allows a change below 0.5, and one of 0.2 a change below 0.01.
  for (int i = lb; i <= ub; ++i)
    if (!(std::abs(X[i] - X1[i]) < Tol * std::max(1.0, std::abs(X1[i])))) return false;
  return true;
}

// Walks downhill from A and B in growing steps until the value stops falling. For f = (x - 3)^2
// from 0 and 1 the values are 9 and 4, C becomes 2.618 with 0.146, still lower, so the points
// shift to 1, 2.618 and 5.236, where f = 5 ends the walk.
void BracketLineMinimum(const TFunc& f, double& A, double& B, double& C, double& FA, double& FB, double& FC) {
  if (A > B) std::swap(A, B);
  FA = f(A);
  FB = f(B);
  // After this swap B is the lower point, so going from A through B is downhill, which may mean
  // towards smaller x.
  if (FB > FA) {
    std::swap(A, B);
    std::swap(FA, FB);
  }
  C = B + Gold * (B - A);
  FC = f(C);
  for (int expansions = 0; FB > FC && expansions < MaxBracketExpansions; ++expansions) {
    A = B, B = C, FA = FB, FB = FC;
    C = B + Gold * (B - A);
    FC = f(C);
  }
  // A leftward walk ends with A > C; the section search expects ascending points, and B lies
  // between them either way.
  if (A > C) {
    std::swap(A, C);
    std::swap(FA, FC);
  }
}

// A and B only start the bracket and are no limits: the minimum found may lie outside them. Four
// points x0 < x1 < x2 < x3 are kept, and each pass drops the outer part beside the worse inner
// point, at the price of one evaluation.
int GoldenSectionMinimize(const TFunc& f, double A, double B, int MaxIter, double Tol, double& Xmin,
                          double& Ymin) {
  // Near a minimum the function is flat to second order, so a finer tolerance would only compare
  // rounding noise.
  Tol = std::max(Tol, MinTolerance);
  double a = A, b = B, c = 0, fa = 0, fb = 0, fc = 0;
  BracketLineMinimum(f, a, b, c, fa, fb, fc);
  double x0 = a, x3 = c, x1 = 0, x2 = 0, f1 = 0, f2 = 0;
  // The second inner point goes into the longer part of the bracket. With 1, 2.618 and 5.236 the
  // right part is longer, so x1 = 2.618 and x2 = 2.618 + 0.382 * 2.618 = 3.618.
  if (c - b > b - a) {
    x1 = b, f1 = fb;
    x2 = b + GoldRatio * (c - b), f2 = f(x2);
  } else {
    x2 = b, f2 = fb;
    x1 = b - GoldRatio * (b - a), f1 = f(x1);
  }
  int i = 0;
  // The width is judged against the size of the inner points. For a minimum at 0 that size shrinks
  // with the interval, so there MaxIter can be what ends the loop.
  while (i <= MaxIter && std::abs(x3 - x0) > Tol * (std::abs(x1) + std::abs(x2))) {
    if (f1 > f2) {
      // The order of the assignments matters: x1 must take the old x2 before x2 moves on, and its
      // known value goes with it.
      x0 = x1, x1 = x2, f1 = f2;
      x2 = x2 + GoldRatio * (x3 - x2), f2 = f(x2);
    } else {
      x3 = x2, x2 = x1, f2 = f1;
      x1 = x1 - GoldRatio * (x1 - x0), f1 = f(x1);
    }
    ++i;
  }
  if (f2 > f1)
    Xmin = x1, Ymin = f1;
  else
    Xmin = x2, Ymin = f2;
  return i > MaxIter ? MinimiserIterationLimit : MinimiserOk;
}

// On any code other than MinimiserOk, X and Fmin stay as they were; callers can tell a failed
// search by an unmoved X.
int LineMinimize(const TFuncNVar& f, TVector& X, const TVector& DeltaX, int lb, int ub, int MaxIter,
                 double Tol, double& Fmin) {
  // Copying all of X keeps the elements outside lb..ub as the objective expects them.
  TVector trial = X;
  const auto along = [&](double t) {
    for (int i = lb; i <= ub; ++i)
      trial[i] = X[i] + t * DeltaX[i];
    return f(trial);
  };
  double t = 0, value = 0;
  // The step t may be negative or above 1. If f rises from t = 0 to t = 1, the bracket turns round
  // and next tries t = -1.618.
  const int code = GoldenSectionMinimize(along, 0, 1, MaxIter, Tol, t, value);
  if (code == MinimiserOk) {
    for (int i = lb; i <= ub; ++i)
      X[i] += t * DeltaX[i];
    Fmin = value;
  }
  return code;
}

// Takes two evaluations per variable. X is shifted in place, so an exception from f leaves the
// current variable displaced.
void NumericGradient(const TFuncNVar& f, TVector& X, int lb, int ub, TVector& G) {
  for (int i = lb; i <= ub; ++i) {
    const double x = X[i], h = Step(x);
    X[i] = x - h;
    const double fm = f(X);
    X[i] = x + h;
    const double fp = f(X);
    // The saved value is written back, since adding and subtracting h could leave a rounding error
    // in X.
    X[i] = x;
    G[i] = (fp - fm) / (2 * h);
  }
}

// Fills the gradient as well, from the same probes. It costs 1 + 2n + n(n-1)/2 evaluations, so 10
// for three variables.
void NumericHessian(const TFuncNVar& f, TVector& X, int lb, int ub, TVector& G, TMatrix& H) {
  const double f0 = f(X);
  TVector h = Sized(ub), fp = Sized(ub), fm = Sized(ub);
  for (int i = lb; i <= ub; ++i) {
    const double x = X[i];
    h[i] = Step(x);
    X[i] = x - h[i];
    fm[i] = f(X);
    X[i] = x + h[i];
    fp[i] = f(X);
    X[i] = x;
    G[i] = (fp[i] - fm[i]) / (2 * h[i]);
    H[i][i] = (fp[i] + fm[i] - 2 * f0) / (h[i] * h[i]);
  }
  // The mixed terms need fp and h of both variables, so the first loop must have finished. For f =
  // xy the four values combine to h[i] * h[j], and the quotient is 1.
  for (int i = lb; i <= ub; ++i)
    for (int j = i + 1; j <= ub; ++j) {
      const double xi = X[i], xj = X[j];
      X[i] = xi + h[i];
      X[j] = xj + h[j];
      const double fij = f(X);
      X[i] = xi;
      X[j] = xj;
      H[i][j] = H[j][i] = (fij - fp[i] - fp[j] + f0) / (h[i] * h[j]);
    }
}

// Keeps n + 1 vertices and on each pass replaces the worst one by a reflected, expanded or
// contracted point, or else shrinks the whole simplex. X is read at the start and written only at
// the end.
int SimplexMinimize(const TFuncNVar& f, TVector& X, int lb, int ub, int MaxIter, double Tol, double& Fmin,
                    const TMinimiserWatch& watch) {
  const int n = ub - lb + 1;
  const int last = ub + 1; // vertices lb..ub+1
  // Every vertex starts as a copy of X; the one at index last is never displaced and remains the
  // start point.
  std::vector<TVector> P(static_cast<std::size_t>(last + 1), X);
  TVector F(static_cast<std::size_t>(last + 1), 0.0);
  // Each vertex moves one coordinate by half its value; a coordinate at 0 moves by 0.5 instead,
  // or the simplex would have no extent along it and that variable could never change.
  for (int i = lb; i <= ub; ++i)
    P[i][i] = X[i] == 0 ? 0.5 : X[i] * 1.5;
  for (int v = lb; v <= last; ++v)
    F[v] = f(P[v]);
  const auto replaceWorst = [&](int H, const TVector& point, double value) {
    P[H] = point;
    F[H] = value;
  };
  int k = 1;
  double spread = 0;
  TVector C = Sized(ub), R = Sized(ub), E = Sized(ub), K = Sized(ub);
  do {
    // L becomes the lowest and H the highest vertex. If all values are equal both stay at lb, the
    // spread below is then 0 unless the vertex moves, and the loop can end.
    int L = lb, H = lb;
    for (int v = lb + 1; v <= last; ++v) {
      if (F[L] > F[v])
        L = v;
      else if (F[v] > F[H])
        H = v;
    }
    // This is the centroid of the n vertices other than the worst, hence the division by n.
    for (int j = lb; j <= ub; ++j) {
      double sum = 0;
      for (int v = lb; v <= last; ++v)
        if (v != H) sum += P[v][j];
      C[j] = sum / n;
    }
    for (int j = lb; j <= ub; ++j)
      R[j] = 2 * C[j] - P[H][j];
    const double FR = f(R);
    if (FR < F[L]) {
      // E lies three times as far from the centroid as R. In one dimension, with the worst vertex
      // at 1 and C = 2, R is 3 and E is 5.
      for (int j = lb; j <= ub; ++j)
        E[j] = 3 * R[j] - 2 * C[j];
      const double FE = f(E);
      if (FE < F[L])
        replaceWorst(H, E, FE);
      else
        replaceWorst(H, R, FR);
    } else {
      // The reflected point is accepted outright only if it beats some vertex besides the worst;
      // otherwise it would be the worst again and the next pass would reflect it straight back.
      bool better = false;
      for (int v = lb; v <= last; ++v)
        if (v != H && F[v] > FR) better = true;
      if (better) {
        replaceWorst(H, R, FR);
      } else {
        // Taking R first when it is no worse than H makes the contraction start from the better
        // side of the centroid.
        if (FR <= F[H]) replaceWorst(H, R, FR);
        for (int j = lb; j <= ub; ++j)
          K[j] = 0.5 * (P[H][j] + C[j]);
        const double FK = f(K);
        if (FK <= F[H]) {
          replaceWorst(H, K, FK);
        } else {
          // Shrink towards the best vertex; the moved vertices are evaluated anew, or later
          // choices would compare values of points that no longer exist.
          for (int v = lb; v <= last; ++v) {
            if (v == L) continue;
            for (int j = lb; j <= ub; ++j)
              P[v][j] = 0.5 * (P[v][j] + P[L][j]);
            F[v] = f(P[v]);
          }
        }
      }
    }
    spread = 0;
    for (int j = lb; j <= ub; ++j)
      spread = std::max(spread, std::abs(P[H][j] - P[L][j]));
    ++k;
    if (watch.Step) watch.Step();
  } while (spread >= Tol && k <= MaxIter && !(watch.StopRequested && watch.StopRequested()));
  // The search is repeated because L was chosen before the last pass moved its vertices.
  int best = lb;
  for (int v = lb + 1; v <= last; ++v)
    if (F[v] < F[best]) best = v;
  X = P[best];
  Fmin = F[best];
  // A stop asked for through watch also ends here, with MinimiserOk if the limit was not passed.
  return k > MaxIter ? MinimiserIterationLimit : MinimiserOk;
}

// Solves the damped system (H with its diagonal times 1 + lambda) D = -G and line-searches along
// D. Small lambda gives nearly a Newton step, large lambda a short one close to scaled descent. A
// rejected step raises lambda tenfold and an accepted one lowers it tenfold.
int MarquardtMinimize(const TFuncNVar& f, const THessGrad& HessGrad, TVector& X, int lb, int ub, int MaxIter,
                      double Tol, double& Fmin, TMatrix& Hinv) {
  double lambda = 0.01;
  Fmin = f(X);
  int k = 1, code = MinimiserOk;
  bool converged = false, done = false;
  TVector G = Sized(ub), D = Sized(ub), X1;
  TMatrix H = Square(ub), A;
  if (static_cast<int>(Hinv.size()) <= ub) Hinv = Square(ub);
  double det = 0;
  do {
    X1 = X;
    HessGrad(f, X, lb, ub, G, H);
    // Only the diagonal of A is rewritten for each new lambda, so the loop relies on the solver
    // leaving the rest of A, and G, unchanged.
    A = H;
    for (int i = lb; i <= ub; ++i)
      G[i] = -G[i];
    // Once the parameters have settled, one more pass solves with A still equal to the undamped H,
    // so Hinv is not distorted by lambda.
    if (converged) {
      // The last step is the undamped Newton step; its value is not computed.
      code = GaussJordanInvert(A, G, lb, ub, Hinv, D, det);
      if (code == 0)
        for (int i = lb; i <= ub; ++i)
          X[i] = X1[i] + D[i];
      done = true;
    } else {
      bool accepted = false;
      double F1 = Fmin;
      do {
        for (int i = lb; i <= ub; ++i)
          A[i][i] = (1 + lambda) * H[i][i];
        code = GaussJordanInvert(A, G, lb, ub, Hinv, D, det);
        if (code == 0) {
          // A rejected line search has already moved X, so each new damping starts again from X1.
          X = X1;
          code = LineMinimize(f, X, D, lb, ub, 100, 0.01, F1);
          // For a positive Fmin a rise within rounding is tolerated: with Fmin = 2, anything below
          // 2 + 2e-10 passes.
          accepted = code == 0 && F1 - Fmin < Fmin * 1e-10;
          if (code == 0 && !accepted) {
            lambda *= 10;
            if (lambda > 1000) code = MinimiserLambdaTooLarge;
          }
        }
      } while (!accepted && code == 0);
      if (accepted) {
        converged = ParametersConverged(X1, X, lb, ub, Tol);
        lambda *= 0.1;
        Fmin = F1;
      }
    }
    ++k;
    // The closing Newton pass is exempt, or a converged run could be reported as having hit the
    // limit.
    if (k > MaxIter && code == 0 && !done) code = MinimiserIterationLimit;
  } while (!done && code == 0);
  return code;
}

// Builds an approximate inverse Hessian from successive gradient changes, so no second derivatives
// are evaluated. Starting from the unit matrix makes the first direction plain steepest descent.
int BFGSMinimize(const TFuncNVar& f, const TGradient& Gradient, TVector& X, int lb, int ub, int MaxIter,
                 double Tol, double& Fmin, TMatrix& Hinv) {
  int k = 0;
  bool converged = false;
  Fmin = f(X);
  Hinv = Square(ub);
  for (int i = lb; i <= ub; ++i)
    Hinv[i][i] = 1;
  TVector G = Sized(ub), G1, X1, D = Sized(ub), S = Sized(ub), Y = Sized(ub), U = Sized(ub);
  Gradient(f, X, lb, ub, G);
  double gmax = 0;
  for (int i = lb; i <= ub; ++i)
    gmax = std::max(gmax, std::abs(G[i]));
  if (gmax <= std::ldexp(1.0, -63))
    converged = true;
  else
    for (int i = lb; i <= ub; ++i)
      D[i] = -G[i];
  while (!converged && k < MaxIter) {
    double dmax = 0;
    for (int i = lb; i <= ub; ++i)
      dmax = std::max(dmax, std::abs(D[i]));
    // The line search first tries t = 1, so the largest component is cut to 1: (4, -2) becomes (1,
    // -0.5). Shorter directions are left alone.
    if (dmax > 1)
      for (int i = lb; i <= ub; ++i)
        D[i] /= dmax;
    X1 = X;
    G1 = G;
    LineMinimize(f, X, D, lb, ub, 100, 0.01, Fmin);
    Gradient(f, X, lb, ub, G);
    double a = 0, b = 0;
    for (int i = lb; i <= ub; ++i) {
      S[i] = X[i] - X1[i];
      Y[i] = G[i] - G1[i];
    }
    for (int i = lb; i <= ub; ++i) {
      U[i] = 0;
      for (int j = lb; j <= ub; ++j)
        U[i] += Hinv[i][j] * Y[j];
      a += S[i] * Y[i];
    }
    for (int i = lb; i <= ub; ++i)
      b += Y[i] * U[i];
    // Both are divisors in the update below. They vanish when the step or the gradient change is
    // zero, and the loop then ends as converged.
    if (a == 0 || b == 0) {
      converged = true;
      break;
    }
    // Inverse-Hessian update: H += S S'/a - U U'/b + b V V', V = S/a - U/b.
    for (int i = lb; i <= ub; ++i)
      for (int j = lb; j <= ub; ++j) {
        // In one dimension with Hinv = 1, S = 0.5 and Y = 2, U is 2, a is 1 and b is 4, so V = 0
        // and Hinv becomes 1 + 0.25 - 1 = 0.25, the inverse of the slope Y / S = 4.
        const double r3i = S[i] / a - U[i] / b, r3j = S[j] / a - U[j] / b;
        Hinv[i][j] += S[i] / a * S[j] - U[i] / b * U[j] + b * r3i * r3j;
      }
    for (int i = lb; i <= ub; ++i) {
      D[i] = 0;
      for (int j = lb; j <= ub; ++j)
        D[i] -= Hinv[i][j] * G[j];
    }
    converged = ParametersConverged(X1, X, lb, ub, Tol);
    ++k;
  }
  return converged ? MinimiserOk : MinimiserIterationLimit;
}

int AnnealingMinimize(const TFuncNVar& f, TVector& X, const TVector& Xmin, const TVector& Xmax, int lb,
                      int ub, int MaxIter, double Tol, double& Fmin) {
  // The clock-seeded engine serves only to draw the two seeds; the annealing itself draws from
  // RandomUniform.
  std::mt19937 clock(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::uniform_int_distribution<int> seed(0, 9999);
  const int s1 = seed(clock), s2 = seed(clock);
  InitRandomMwc(s1, s2);
  int code = MinimiserOk;
  for (int cycle = 0; cycle < AnnealingCycles; ++cycle) {
    code = AnnealingCycle(f, X, Xmin, Xmax, lb, ub, MaxIter, Tol, Fmin);
    if (code != MinimiserOk) break;
  }
  return code;
}

// Random moves of one variable at a time, with uphill moves accepted less often as T falls. Both
// bounds must be set for every variable, because they define the range from which points are
// drawn.
int AnnealingCycle(const TFuncNVar& f, TVector& X, const TVector& Xmin, const TVector& Xmax, int lb, int ub,
                   int MaxIter, double Tol, double& Fmin) {
  TVector range = Sized(ub), step = Sized(ub), Xopt = X;
  std::vector<int> accepted(static_cast<std::size_t>(ub + 1), 0);
  for (int i = lb; i <= ub; ++i) {
    range[i] = Xmax[i] - Xmin[i];
    step[i] = 0.5 * range[i];
  }
  double F = f(X);
  Fmin = F;
  // Start temperature: the median rise over 50 random trials makes a typical uphill move
  // accepted with probability 1/2.
  TVector rises(1, 0.0);
  // Element 0 of rises is a placeholder, so the median runs over 1..risesUb. Trials change the
  // variables in turn.
  double previous = f(X);
  for (int trial = 0, i = lb; trial < 50; ++trial) {
    X[i] = Xmin[i] + RandomUniform() * range[i];
    const double value = f(X);
    if (value > previous) rises.push_back(value - previous);
    previous = value;
    i = i == ub ? lb : i + 1;
  }
  const int risesUb = static_cast<int>(rises.size()) - 1;
  // A median rise of 3 gives T = 4.33, and exp(-3 / 4.33) is 1/2. Without any rise there is no
  // median, so T starts at 1.
  double T = risesUb >= 1 ? MedianOfVector(rises, 1, risesUb) / Ln2 : 1.0;
  int j = 0;
  const auto stepsConverged = [&] {
    for (int i = lb; i <= ub; ++i)
      if (!(step[i] < Tol * std::max(1.0, std::abs(Xopt[i])))) return false;
    return true;
  };
  do {
    for (int pass = 0; pass < AnnealingTempLoops; ++pass) {
      for (int sweep = 0; sweep < AnnealingStepLoops; ++sweep)
        for (int i = lb; i <= ub; ++i) {
          const double x = X[i];
          X[i] = X[i] + (2 * RandomUniform() - 1) * step[i];
          // A move past a bound is redrawn over the whole range instead of being clipped, so
          // points do not pile up on the bounds.
          if (X[i] < Xmin[i] || X[i] > Xmax[i]) X[i] = Xmin[i] + RandomUniform() * range[i];
          const double F1 = f(X), dF = F1 - F;
          if (dF < 0 || SafeExp(-dF / T) > RandomUniform()) {
            ++accepted[static_cast<std::size_t>(i)];
            F = F1;
          } else {
            X[i] = x;
          }
          if (Fmin > F) Xopt = X, Fmin = F;
        }
      for (int i = lb; i <= ub; ++i) {
        // The step aims at accepting 40 to 60 percent of the moves. With 12 of 15 accepted the
        // ratio is 0.8 and the step doubles, up to the full range; with 3 of 15 it is halved.
        const double ratio = static_cast<double>(accepted[static_cast<std::size_t>(i)]) / AnnealingStepLoops;
        if (ratio > 0.6)
          step[i] = std::min(step[i] * (1 + 2 * (ratio - 0.6) / 0.4), range[i]);
        else if (ratio < 0.4)
          step[i] = step[i] / (1 + 2 * (0.4 - ratio) / 0.4);
        accepted[static_cast<std::size_t>(i)] = 0;
      }
    }
    T *= AnnealingCoolingFactor;
    ++j;
  } while (!stepsConverged() && j <= MaxIter);
  // The walk may have ended uphill, so the best point seen is returned.
  X = Xopt;
  return j > MaxIter ? MinimiserIterationLimit : MinimiserOk;
}

} // namespace quelmar

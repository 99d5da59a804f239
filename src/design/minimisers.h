// General minimisers of a real function of several real variables, with the bracketing, golden
// section, line search and central-difference derivatives they share: the Nelder-Mead simplex,
// Levenberg-Marquardt on a numeric Hessian, BFGS on a numeric gradient, and simulated annealing
// within bounds. Vectors are TVector indexed lb..ub (callers counting from 1 leave element 0
// alone); X is the start point on entry and the result on exit. Each returns a result code
// (MinimiserOk, MinimiserSingular, MinimiserLambdaTooLarge, MinimiserIterationLimit); an exception
// raised by the objective passes through. They know nothing of electromagnetics.
#pragma once

#include <functional>

#include "numerics/real_matrix.h"

namespace quelmar {

inline constexpr int MinimiserOk = 0;
inline constexpr int MinimiserSingular = -1;       // the damped system's pivot fell below 1e-150
inline constexpr int MinimiserLambdaTooLarge = -2; // the Marquardt damping grew beyond 1000
inline constexpr int MinimiserIterationLimit = -3; // the iteration limit came before convergence

using TFunc = std::function<double(double)>;
using TFuncNVar = std::function<double(const TVector&)>;
using TGradient = std::function<void(const TFuncNVar&, TVector& X, int lb, int ub, TVector& G)>;
using THessGrad = std::function<void(const TFuncNVar&, TVector& X, int lb, int ub, TVector& G, TMatrix& H)>;

// What a long minimisation reports between iterations (only the simplex asks): a step of the
// caller's progress bar, and whether the caller asked it to stop.
struct TMinimiserWatch {
  std::function<void()> Step;
  std::function<bool()> StopRequested;
};

// Relative step of the numeric derivatives: (2^-63)^(1/3).
extern const double DerivativeStep;
// Annealing settings: passes at one temperature, sweeps between step adjustments, cooling
// factor per temperature, and cycles.
inline constexpr int AnnealingTempLoops = 5;
inline constexpr int AnnealingStepLoops = 15;
inline constexpr double AnnealingCoolingFactor = 0.9;
inline constexpr int AnnealingCycles = 1;
// A bracket expands at most this many times along a line that keeps falling (the values would
// otherwise grow until they overflow).
inline constexpr int MaxBracketExpansions = 200;

// For every i: |X[i] - X1[i]| < Tol * max(1, |X1[i]|).
bool ParametersConverged(const TVector& X1, const TVector& X, int lb, int ub, double Tol);

void BracketLineMinimum(const TFunc& f, double& A, double& B, double& C, double& FA, double& FB, double& FC);
int GoldenSectionMinimize(const TFunc& f, double A, double B, int MaxIter, double Tol, double& Xmin,
                          double& Ymin);
// Minimises f(X + t DeltaX) over t from the bracket (0, 1) and moves X there.
int LineMinimize(const TFuncNVar& f, TVector& X, const TVector& DeltaX, int lb, int ub, int MaxIter,
                 double Tol, double& Fmin);

void NumericGradient(const TFuncNVar& f, TVector& X, int lb, int ub, TVector& G);
void NumericHessian(const TFuncNVar& f, TVector& X, int lb, int ub, TVector& G, TMatrix& H);

int SimplexMinimize(const TFuncNVar& f, TVector& X, int lb, int ub, int MaxIter, double Tol, double& Fmin,
                    const TMinimiserWatch& watch = {});
int MarquardtMinimize(const TFuncNVar& f, const THessGrad& HessGrad, TVector& X, int lb, int ub, int MaxIter,
                      double Tol, double& Fmin, TMatrix& Hinv);
int BFGSMinimize(const TFuncNVar& f, const TGradient& Gradient, TVector& X, int lb, int ub, int MaxIter,
                 double Tol, double& Fmin, TMatrix& Hinv);
// Seeds the generator from the clock (two numbers 0..9999), then runs AnnealingCycle.
int AnnealingMinimize(const TFuncNVar& f, TVector& X, const TVector& Xmin, const TVector& Xmax, int lb,
                      int ub, int MaxIter, double Tol, double& Fmin);
// One annealing run on the generator as it stands.
int AnnealingCycle(const TFuncNVar& f, TVector& X, const TVector& Xmin, const TVector& Xmax, int lb, int ub,
                   int MaxIter, double Tol, double& Fmin);

} // namespace quelmar

// Rational fitting of sampled network data: a ratio of two polynomials in a normalised
// frequency X = f / Fo is fitted through the samples and evaluated elsewhere. The complex fit
// H(X) = (Ae(X) + j Ao(X)) / (Be(X) + j Bo(X)) has real coefficients (even powers in a and b,
// odd powers in ai and bi), the numerator's constant term fixed at 1, numerator degree N - 1
// and denominator degree N for N samples: 2N real unknowns, two real equations per sample, so
// the fit interpolates. It is a rational function of s = jX with real coefficients, which is
// what a lumped network's Y or Z is. All frequencies are in GHz.
//
// The fit state (last coefficients, last system) is shared by every call, as the adaptive
// sweep and the macro model read it after a fit: one fit at a time per object.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "numerics/complex_matrix.h"
#include "numerics/fit_solve.h" // ResidualBelowTolerance, the solve of every fit
#include "numerics/real_matrix.h"

namespace quelmar {

// Per port pair [i][k]: the coefficient array of that element's fit.
using TCoeffMatrix = std::vector<std::vector<TVector>>;

// Sum of coef[p] xv^p over the whole array (Horner's rule).
double PolynomialValue(double xv, const TVector& coef);

// Result codes of the fits.
inline constexpr int FitOk = 0;
inline constexpr int FitNoData = -1;      // no input points
inline constexpr int FitSolveFailed = -2; // a linear solve failed, or a Y to invert was singular
inline constexpr int FitDeclined = -10;   // the user declined a very large input set

// Above this many inputs the events window gets a caution; above the second the user is asked.
inline constexpr int FitCautionInputs = 49;
inline constexpr int FitQuestionInputs = 99;

// What the coefficients of an object's last fit were made of, for the readers that must not take
// them for another's: nothing the program knows of, the current simulation's results as the store
// held them (Id: SimulationResultsGeneration), or an external data set (Id: its Serial). Whoever
// fits data the program holds sets it (FitOriginOfSource, design/interpolated_data_set.h).
struct TFitOrigin {
  enum class TKind : std::uint8_t { Unknown, Simulation, DataSet };
  TKind Kind = TKind::Unknown;
  std::uint64_t Id = 0;
};

class TRationalFit {
public:
  TVector x; // solution of the last linear system (coefficients in solver order)
  TVector c; // right-hand side of the last linear system
  TVector a, b, ai, bi;
  TMatrix M; // system matrix of the last fit (after the solve: overwritten by U on the SVD path)
  double Fo = 0.0;
  bool storeCoeff = false; // keep every element's coefficients in AM, BM, AIM, BIM
  TCoeffMatrix AM, BM, AIM, BIM;
  TFitOrigin Origin; // of the coefficients above

  bool cbNoSVD = false;           // solve by Gauss-Jordan only
  double EfiltThereshold = 1000.; // singular values below this times the smallest are dropped
  // Asked before fitting more than FitQuestionInputs inputs; false declines (-10). Unset: go on.
  std::function<bool()> ConfirmLargeInput;

  // Fits every element [i][k] of the input matrices (Y, or Z = Y^-1 with interpFromZ) over the
  // input frequencies and writes the fitted Y at each target frequency into the caller's
  // numPorte x numPorte output matrices (one per target). With reciprocal only k >= i is
  // fitted, [i][k] is copied to [k][i] and the real part of every fitted Y is checked for
  // passivity (a caution line per failing frequency). Returns 0 or the first failure code of
  // any element (the others are still fitted and written); -1 for no input or lists of unequal
  // length; -2 also when an input Y (or a fitted Z) of a Z-based fit cannot be inverted, the
  // outputs then left as they were.
  int CreateInterpolatedDataSET(const std::vector<PComplexMatrix>& ListaMatriciYInput,
                                const std::vector<double>& ListaFrequenzeInput, int numPorte, bool reciprocal,
                                const std::vector<double>& ListaFrequenzeDaInterpolare, bool UseOnlyFirstFreq,
                                bool InterpFromZ,
                                const std::vector<PComplexMatrix>& ListaMatriciYInterpolata);

  // Real fits of the first 2 (n div 2) points of a line for InterpolatedValue: 0, -1 (fewer
  // than 2 points, or x and y of unequal length), -2 (the solve failed). The plain variant
  // fits (1 + sum a_k x^k) / sum b_d x^d; the second fits an odd function, an even numerator
  // over an odd denominator.
  int EvaluateCoefficients(const TVector& xs, const TVector& ys);
  int EvaluateCoefficients2(const TVector& xs, const TVector& ys);
  // P(x) / Q(x) over the whole of a and b; a Q of exactly 0 counts as 1e-20. x is not normalised.
  double InterpolatedValue(double xv) const;

  // Appends one line of numerator coefficients to "a.txt" and one of denominator coefficients
  // to "b.txt" in the folder, ascending powers, even powers from a/b and odd from ai/bi; a
  // power beyond the array it would come from is written as 0. False when a file cannot be
  // opened or written.
  bool SaveCoeff(const std::string& folder) const;

private:
  int SolveSystem(int n);
};

// The real n x n matrix has no eigenvalue with a real part below -0.001 (wr, wi receive the
// eigenvalues; G is not changed).
bool EigenvaluesAboveLimit(const TMatrix& G, TVector& wr, TVector& wi, int n);

struct TLocalExtrema {
  TVector maxValues, minValues;
  TIntVector maxIndices, minIndices;
};

// Interior maxima and minima of |list[t][row][col]| along the list; with none of a kind, the
// end point with the larger (maxima) or smaller (minima) magnitude stands in. An empty list
// gives no extrema.
TLocalExtrema FindLocalExtrema(const std::vector<PComplexMatrix>& list, int row, int col);

// Keeps of freqs only the frequencies where some element [r][s] (0 <= r <= s <= last) of the
// fitted list (one matrix per grid frequency) has an extremum, plus the band edges fMin and
// fMax; then drops repeats so that the last of each group of equal frequencies stays.
void ReduceFrequencyList(std::vector<double>& freqs, const std::vector<PComplexMatrix>& fitted,
                         const std::vector<double>& grid, int last, double fMin, double fMax);

} // namespace quelmar

/*
 * Fits ratios of two polynomials through samples by making each sample a linear equation:
 * numerator minus sample times denominator is zero, with the numerator's fixed 1 moved to the
 * right as -1. The complex fit takes one matrix element at a time: it fills M and c, solves into
 * x, spreads x over a, ai, b and bi, and evaluates the targets before the next element overwrites
 * them. The real line fits use a local matrix and leave their result in a and b, which
 * InterpolatedValue reads. The extrema search and the list reduction share no state with the fits
 * and work on matrices handed to them.
 */
#include "design/rational_fit.h"

#include "platform/files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "numerics/fit_solve.h"
#include "numerics/geometry.h"
#include "numerics/real_eigen.h"
#include "platform/message_log.h"
#include "platform/number_text.h"

namespace quelmar {
namespace {

// A real as the text files have always held it: 23 characters, right-aligned, sign place,
// 15 significant digits and a four-digit exponent (" 1.00000000000000E+0000").
std::string CoefficientText(double v) {
  char buf[64];
  // For 1.0 this gives 20 characters with a two-digit exponent; two more exponent zeros and one
  // leading blank make the 23.
  std::snprintf(buf, sizeof buf, "%.14E", v);
  std::string s = buf;
  const auto e = s.find('E');
  // INF and NAN contain no E, so they skip the exponent step and are only padded to the width.
  if (e != std::string::npos && e + 2 < s.size()) {
    std::string digits = s.substr(e + 2);
    while (digits.size() < 4)
      digits.insert(0, "0");
    s = s.substr(0, e + 2) + digits;
  }
  if (s.size() < 23) s.insert(0, 23 - s.size(), ' ');
  return s;
}

// Y^-1 into Z; false when Y is singular.
bool Invert(PComplexMatrix Y, PComplexMatrix Z, int n) {
  std::uint8_t err = 0;
  ComplexMatrixInverse(n, Y, Z, err);
  if (err != 0) return false;
  // The error code alone is not enough: a nearly singular matrix can get through elimination and
  // still overflow to infinity or NaN.
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k)
      if (!std::isfinite(Z[i][k].Re) || !std::isfinite(Z[i][k].Im)) return false;
  return true;
}

// Solves the 2D x 2D real system of a line fit; columns from the caller per point and unknown.
template <class Column>
int SolveLineFit(const TVector& xs, const TVector& ys, int D, TVector& sol, Column column) {
  // Row r states numerator(x) - y * denominator(x) = 0 for point r, hence -1 throughout rhs. Only
  // the first 2D points are read, so both vectors must hold at least that many.
  const int n = 2 * D;
  TMatrix A;
  AllocMatrix(A, n - 1, n - 1);
  TVector rhs(n, -1.0);
  AllocVector(sol, n - 1);
  for (int r = 0; r < n; ++r)
    for (int m = 0; m < n; ++m)
      A[r][m] = column(xs[r], ys[r], m);
  return SolveFitSystem(A, rhs, n, {.noSvd = true}, sol) ? FitOk : FitSolveFailed;
}

} // namespace

bool EigenvaluesAboveLimit(const TMatrix& G, TVector& wr, TVector& wi, int n) {
  // The eigenvalue routine works on a scratch copy, which keeps the promise that G is not changed.
  TMatrix work = G;
  AllocVector(wr, n - 1);
  AllocVector(wi, n - 1);
  GeneralEigenvalues(work, 0, n - 1, wr, wi);
  // Only the real parts decide: -0.0005 passes, -0.002 fails. The imaginary parts are just handed
  // back in wi.
  for (int i = 0; i < n; ++i)
    if (wr[i] < -0.001) return false;
  return true;
}

// Expects M and c to be filled for n unknowns and leaves the solution in x. The object's own
// solver settings apply here, while the line fits always ask for noSvd.
int TRationalFit::SolveSystem(int n) {
  const TFitSolveOptions options{.noSvd = cbNoSVD, .filterThreshold = EfiltThereshold};
  return SolveFitSystem(M, c, n, options, x) ? FitOk : FitSolveFailed;
}

int TRationalFit::CreateInterpolatedDataSET(const std::vector<PComplexMatrix>& ListaMatriciYInput,
                                            const std::vector<double>& ListaFrequenzeInput, int numPorte,
                                            bool reciprocal,
                                            const std::vector<double>& ListaFrequenzeDaInterpolare,
                                            bool UseOnlyFirstFreq, bool InterpFromZ,
                                            const std::vector<PComplexMatrix>& ListaMatriciYInterpolata) {
  // Cleared before any early return, so a declined or empty call leaves no earlier fit in these
  // vectors. AM, BM, AIM, BIM and Origin are not reset here.
  a.clear();
  b.clear();
  ai.clear();
  bi.clear();
  c.clear();
  x.clear();
  const int count = static_cast<int>(ListaMatriciYInput.size());
  if (count > FitCautionInputs)
    LogAdd("Caution! interpolation is made over a large set of input points; interpolation might be poor");
  if (count > FitQuestionInputs && ConfirmLargeInput && !ConfirmLargeInput()) return FitDeclined;
  if (count == 0 || ListaFrequenzeInput.size() != ListaMatriciYInput.size() || numPorte < 1 ||
      ListaMatriciYInterpolata.size() < ListaFrequenzeDaInterpolare.size())
    return FitNoData;

  const int N = UseOnlyFirstFreq ? 1 : count;
  // For an ascending list this is the middle of the band: 1 to 3 GHz gives Fo = 2 and X from 0.5
  // to 1.5, which keeps the high powers of X moderate. The whole list counts even when only its
  // first point is fitted.
  Fo = ListaFrequenzeInput.front() + std::fabs(ListaFrequenzeInput.back() - ListaFrequenzeInput.front()) / 2;

  // The elements fitted: Y itself, or Z of every input point. A singular Y has no Z: fitting
  // what an inversion left behind would hand NaN or garbage to every later stage.
  std::vector<OwnedComplexMatrix> zIn;
  if (InterpFromZ) {
    for (int p = 0; p < N; ++p) {
      zIn.emplace_back(numPorte, numPorte);
      // All input inversions come first, so this return happens before any output matrix has been
      // written.
      if (!Invert(ListaMatriciYInput[p], zIn.back().Get(), numPorte)) return FitSolveFailed;
    }
  }

  const int n = 2 * N;
  // The bounds are highest indices: a and ai get powers 0..N-1, b and bi powers 0..N.
  AllocVector(a, N - 1);
  AllocVector(ai, N - 1);
  AllocVector(b, N);
  AllocVector(bi, N);
  int result = FitOk;
  const int targets = static_cast<int>(ListaFrequenzeDaInterpolare.size());

  for (int i = 0; i < numPorte; ++i) {
    for (int k = reciprocal ? i : 0; k < numPorte; ++k) {
      // Set up anew for each element, because the solve may overwrite M. Only the N real rows get
      // -1 in c; the imaginary rows have no constant term and count on the 0 from AllocVector.
      AllocMatrix(M, n - 1, n - 1);
      AllocVector(c, n - 1);
      for (int r = 0; r < N; ++r)
        c[r] = -1.0;
      for (int r = 0; r < n; ++r) {
        // Rows 0..N-1 are the real equations of the points and rows N..2N-1 the imaginary ones:
        // with N = 3, row 4 is the imaginary equation of point 1.
        const int p = r % N;
        const double X = ListaFrequenzeInput[p] / Fo;
        const Complesso h = InterpFromZ ? zIn[p][i][k] : ListaMatriciYInput[p][i][k];
        const bool realRow = r < N;
        double xPow = X; // numerator powers 1..N-1 at positions 0..N-2
        for (int m = 0; m + 1 < N; ++m, xPow *= X) {
          const bool even = (m + 1) % 2 == 0;
          // Even numerator powers are real and odd ones imaginary, so each power enters just one
          // of a point's two rows.
          M[r][m] = (realRow == even) ? xPow : 0.0;
        }
        xPow = 1.0; // denominator powers 0..N at positions N-1..2N-1
        for (int d = 0; d <= N; ++d, xPow *= X) {
          const bool even = d % 2 == 0;
          double v;
          // These are the real and imaginary parts of -h * (Be + j Bo). With N = 1, X = 1 and h =
          // 0.5 + 0.5j the rows are -0.5 b0 + 0.5 b1 = -1 and -0.5 b0 - 0.5 b1 = 0, so b0 = 1 and
          // b1 = -1, and 1 / (1 - j) gives h back.
          if (realRow)
            v = even ? -xPow * h.Re : xPow * h.Im;
          else
            v = even ? -xPow * h.Im : -xPow * h.Re;
          M[r][N - 1 + d] = v;
        }
      }
      const int code = SolveSystem(n);
      // The first failure code is kept and the loop goes on, so a failed element is still
      // evaluated from whatever the solve left in x.
      if (result == FitOk) result = code;

      // PolynomialValue sums whole arrays, so the places of the other parity must be 0 and not
      // hold the previous element's values.
      std::fill(a.begin(), a.end(), 0.0);
      std::fill(ai.begin(), ai.end(), 0.0);
      std::fill(b.begin(), b.end(), 0.0);
      std::fill(bi.begin(), bi.end(), 0.0);
      // With N = 3, x holds ai[1], a[2], b[0], bi[1], b[2], bi[3] in that order.
      for (int pw = 1; pw < N; ++pw)
        (pw % 2 == 0 ? a : ai)[pw] = x[pw - 1];
      for (int d = 0; d <= N; ++d)
        (d % 2 == 0 ? b : bi)[d] = x[N - 1 + d];
      a[0] = 1.0;

      for (int q = 0; q < targets; ++q) {
        // Targets must be scaled by the same Fo as the samples, or the coefficients would not fit
        // them.
        const double X = ListaFrequenzeDaInterpolare[q] / Fo;
        const Complesso num{PolynomialValue(X, a), PolynomialValue(X, ai)};
        Complesso den{PolynomialValue(X, b), PolynomialValue(X, bi)};
        // Exactly on a pole the quotient becomes very large instead of a division by zero.
        if (MODULO(den) == 0.0) den.Re = 1e-50;
        Complesso v;
        CDIV(num, den, v);
        ListaMatriciYInterpolata[q][i][k] = v;
        if (reciprocal && i != k) ListaMatriciYInterpolata[q][k][i] = v;
      }
      // AM, BM, AIM and BIM must already be sized to numPorte x numPorte, as they are not resized
      // here. With reciprocal only the entries with k >= i are written.
      if (storeCoeff) {
        AM[i][k] = a;
        BM[i][k] = b;
        AIM[i][k] = ai;
        BIM[i][k] = bi;
      }
    }
  }

  // Until this step the outputs hold fitted Z. Each one is replaced only once its inverse has
  // succeeded; otherwise the fitted Z stays in place and the result code tells of it.
  if (InterpFromZ) {
    OwnedComplexMatrix y(numPorte, numPorte);
    for (int q = 0; q < targets; ++q) {
      if (Invert(ListaMatriciYInterpolata[q], y.Get(), numPorte))
        CopyComplexMatrix(y.Get(), ListaMatriciYInterpolata[q], numPorte);
      else if (result == FitOk)
        result = FitSolveFailed; // a fitted Z with no inverse: no Y at that frequency
    }
  }

  // Runs after the inversion so that it tests Y, not Z. A failing frequency only logs a line and
  // does not change the result.
  if (reciprocal) {
    TMatrix G;
    TVector wr, wi;
    for (int q = 0; q < targets; ++q) {
      AllocMatrix(G, numPorte - 1, numPorte - 1);
      for (int i = 0; i < numPorte; ++i)
        for (int k = 0; k < numPorte; ++k)
          G[i][k] = ListaMatriciYInterpolata[q][i][k].Re;
      if (!EigenvaluesAboveLimit(G, wr, wi, numPorte))
        LogAdd("Caution: either interpolation or EM solution are not reliable at " +
               FloatToStrF(ListaFrequenzeDaInterpolare[q], FloatFormat::General, 8, 0) + " GHz");
    }
  }
  return result;
}

int TRationalFit::EvaluateCoefficients(const TVector& xs, const TVector& ys) {
  // An odd last point is dropped: 5 points give D = 2 and use the first 4. The points (1, 1) and
  // (2, 0.5) give D = 1, b0 = 0 and b1 = 1, which is 1/x.
  const int D = static_cast<int>(std::min(xs.size(), ys.size()) / 2);
  if (D == 0 || xs.size() != ys.size()) return FitNoData;
  // Unknowns: numerator powers 1..D-1, then denominator powers 0..D.
  const int code = SolveLineFit(xs, ys, D, x, [D](double xv, double yv, int m) {
    return m < D - 1 ? std::pow(xv, m + 1) : -yv * std::pow(xv, m - (D - 1));
  });
  // Both are replaced even when the solve failed, so the code must be checked before
  // InterpolatedValue is used. ai and bi are not touched.
  AllocVector(a, D - 1);
  AllocVector(b, D);
  for (int k = 1; k < D; ++k)
    a[k] = x[k - 1];
  for (int d = 0; d <= D; ++d)
    b[d] = x[D - 1 + d];
  a[0] = 1.0;
  return code;
}

int TRationalFit::EvaluateCoefficients2(const TVector& xs, const TVector& ys) {
  const int D = static_cast<int>(std::min(xs.size(), ys.size()) / 2);
  if (D == 0 || xs.size() != ys.size()) return FitNoData;
  // Unknowns: numerator powers 2, 4, .., 2D-2, then denominator powers 1, 3, .., 2D+1.
  const int code = SolveLineFit(xs, ys, D, x, [D](double xv, double yv, int m) {
    return m < D - 1 ? std::pow(xv, 2 * (m + 1)) : -yv * std::pow(xv, 2 * (m - (D - 1)) + 1);
  });
  // Sized by highest power, with the solved values spread over every second place; the places
  // between must stay 0.
  AllocVector(a, 2 * D - 2);
  AllocVector(b, 2 * D + 1);
  for (int k = 1; k < D; ++k)
    a[2 * k] = x[k - 1];
  for (int d = 0; d <= D; ++d)
    b[2 * d + 1] = x[D - 1 + d];
  a[0] = 1.0;
  return code;
}

double PolynomialValue(double xv, const TVector& coef) {
  double s = 0.0;
  // From the highest power down: {1, 0, 2} at 3 runs 2, 6, 19. An empty array gives 0.
  for (auto it = coef.rbegin(); it != coef.rend(); ++it)
    s = s * xv + *it;
  return s;
}

double TRationalFit::InterpolatedValue(double xv) const {
  // Reads a and b only, so it suits the two real line fits; after the complex fit these hold just
  // the even powers.
  double q = PolynomialValue(xv, b);
  if (q == 0.0) q = 1e-20;
  return PolynomialValue(xv, a) / q;
}

bool TRationalFit::SaveCoeff(const std::string& folder) const {
  const auto line = [](const TVector& even, const TVector& odd) {
    std::string s;
    const std::size_t len = std::max(even.size(), odd.size());
    // Takes powers in turn from the two arrays: a complex fit with N = 2 writes a[0], ai[1] to one
    // line and b[0], bi[1], b[2] to the other, with a comma after each number.
    for (std::size_t p = 0; p < len; ++p) {
      const TVector& from = p % 2 == 0 ? even : odd;
      s += CoefficientText(p < from.size() ? from[p] : 0.0) + ",";
    }
    return s;
  };
  const std::string base = folder.empty() ? std::string() : folder + "/";
  // a.txt comes first, so when b.txt fails a.txt has already gained its line.
  const std::pair<std::string, std::string> files[] = {{"a.txt", line(a, ai)}, {"b.txt", line(b, bi)}};
  // Each line is added to the file through the program's one writer: a link at the name is
  // replaced, never written through.
  for (const auto& [name, text] : files)
    if (AppendToFile(base + name, text + "\n") != 0) return false;
  return true;
}

TLocalExtrema FindLocalExtrema(const std::vector<PComplexMatrix>& list, int row, int col) {
  TLocalExtrema e;
  const int K = static_cast<int>(list.size());
  if (K == 0) return e;
  const auto m = [&](int t) { return MODULO(list[t][row][col]); };
  bool rising = false;
  bool falling = false;
  // A turn is recorded at the point before the slope changes sign, which on a flat top is its last
  // point: 1, 3, 3, 2 gives a maximum at index 2.
  for (int t = 0; t + 1 < K; ++t) {
    const double delta = m(t + 1) - m(t);
    if (rising && delta < 0) {
      e.maxIndices.push_back(t);
      e.maxValues.push_back(m(t));
      rising = false;
      falling = true;
    } else if (falling && delta > 0) {
      e.minIndices.push_back(t);
      e.minValues.push_back(m(t));
      rising = true;
      falling = false;
    } else if (delta >= 0) {
      rising = true;
    } else {
      falling = true;
    }
  }
  // Equal ends pick the last point. A list of one matrix yields index 0 as both maximum and
  // minimum.
  if (e.maxIndices.empty()) {
    const int t = m(0) > m(K - 1) ? 0 : K - 1;
    e.maxIndices.push_back(t);
    e.maxValues.push_back(m(t));
  }
  if (e.minIndices.empty()) {
    const int t = m(0) < m(K - 1) ? 0 : K - 1;
    e.minIndices.push_back(t);
    e.minValues.push_back(m(t));
  }
  return e;
}

void ReduceFrequencyList(std::vector<double>& freqs, const std::vector<PComplexMatrix>& fitted,
                         const std::vector<double>& grid, int last, double fMin, double fMax) {
  std::vector<double> atExtrema;
  for (int r = 0; r <= last; ++r)
    for (int s = r; s <= last; ++s) {
      // The end points that stand in for a missing maximum or minimum count too, so a monotonic
      // element adds both ends of the grid.
      const TLocalExtrema e = FindLocalExtrema(fitted, r, s);
      for (const auto* indices : {&e.maxIndices, &e.minIndices})
        for (int t : *indices)
          if (t < static_cast<int>(grid.size())) atExtrema.push_back(grid[t]);
    }
  // Frequencies are compared by IsEqualRel and not by ==, as values from separate computations may
  // differ in their last digits.
  const auto keep = [&](double f) {
    if (IsEqualRel(f, fMin) || IsEqualRel(f, fMax)) return true;
    return std::any_of(atExtrema.begin(), atExtrema.end(), [f](double g) { return IsEqualRel(f, g); });
  };
  std::erase_if(freqs, [&](double f) { return !keep(f); });
  // The index advances only when nothing was erased, since the next element has moved into place
  // i: {2, 5, 2} becomes {5, 2}.
  for (std::size_t i = 0; i < freqs.size();) {
    const bool repeated = std::any_of(freqs.begin() + static_cast<long>(i) + 1, freqs.end(),
                                      [&](double g) { return IsEqualRel(freqs[i], g); });
    if (repeated)
      freqs.erase(freqs.begin() + static_cast<long>(i));
    else
      ++i;
  }
}

} // namespace quelmar

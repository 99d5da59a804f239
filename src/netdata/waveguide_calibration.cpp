/*
 * Computes the admittance error box between planar ports and a rectangular guide, and formats it
 * as Touchstone text. In the single-mode path SingleModeCalibrationText calls WaveguideErrorBox
 * for each frequency and drops the whole text at the first refused point. In the multimode path y1
 * and y2 of a MultimodePoint hold the terminations per mode, as ShortedModeAdmittances or
 * FillMatchAdmittances produce them; MultimodeCalibrationMatrix solves the point and
 * AppendMultimodeBlock formats the result. Both paths take T11 - T12 as the box's planar block. A
 * failed matrix step in the multimode path is logged and the calculation goes on.
 */
#include "netdata/waveguide_calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

#include "numerics/complex_eigen.h"
#include "numerics/geometry.h"
#include "numerics/physical_constants.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

constexpr double Pi = std::numbers::pi;

Complesso Sqrt(Complesso a) {
  Complesso c;
  CSQRT(a, c);
  return c;
}
bool Finite(Complesso c) {
  return std::isfinite(c.Re) && std::isfinite(c.Im);
}

} // namespace

bool WaveguideErrorBox(double f, Complesso T11, Complesso T12, Complesso M11, double awg, double eps,
                       double mu, bool shortStd, double shortLength, Complesso box[4]) {
  // Written as negated comparisons so that a NaN is refused too.
  if (!(f > 0) || !(awg > 0)) return false;
  // beta^2 = omega^2 eps0 eps mu0 mu - (pi/a)^2 of the TE10 mode.
  const double omega = 2 * Pi * f * 1e9;
  // For an air-filled guide with awg = 0.02286 m cut-off is at 6.557 GHz. At f = 10 the terms are
  // about 43925 - 18886 = 25039, so beta is about 158.2 rad/m.
  const double beta2 = omega * omega * Eps0 * eps * Mu0 * mu - (Pi / awg) * (Pi / awg);
  if (beta2 == 0) return false; // at cut-off the shorted guide's admittance is 0/0
  // The TE10 wave admittance beta / (omega mu0 mu), imaginary below cut-off.
  Complesso Y0;
  if (beta2 > 0) {
    Y0 = {std::sqrt(beta2) / (OmegaMu0PerGHz * f * mu), 0.0};
  } else {
    Y0 = {0.0, -std::sqrt(-beta2) / (OmegaMu0PerGHz * f * mu)};
    LogAdd("Warning: waveguide below cut-off at f " + ShortestText(f) + " GHz");
  }
  // A short at distance L loads the box with -j Y0 cot(beta L).
  if (shortStd) {
    if (beta2 > 0)
      Y0 = {0.0, -Y0.Re / std::tan(std::sqrt(beta2) * shortLength)};
    else
      Y0 = {0.0, -Y0.Im / std::tanh(std::sqrt(-beta2) * shortLength)};
  }
  // Box [[A, B], [B, C]] (planar side A): the Thru gives A = T11 - T12 and A - B^2/C = T11 + T12,
  // the load M11 = A - B^2 / (C + Y0); so C = Y0 (M11 - A) / (T11 + T12 - M11), B^2 = -(C + Y0)(M11 - A).
  const Complesso a = Sub(T11, T12);
  // Y0 is now the admittance of whichever load standard was used. Example: T11 = 3, T12 = 1, M11 =
  // 3, Y0 = 1 give a = 2, c = 1 and d = 2, hence B^2 = -2; the check A - B^2/C = 2 + 2 = 4 equals
  // T11 + T12.
  Complesso c = Div(Sub(M11, a), Sub(Add(T11, T12), M11));
  c = Mul(c, Y0);
  const Complesso d = Mul(Add(c, Y0), Sub(M11, a));
  Complesso g = Sqrt({-d.Re, -d.Im});
  // The standards fix B^2 but not the sign of B. This picks the root with Re <= 0, so the written
  // y21 and y12 have a real part that is not negative.
  if (g.Re > 0) g = {-g.Re, -g.Im};
  // C comes first because port 1 of the box is the guide; the planar block A becomes y22.
  const Complesso out[4] = {{-c.Re, -c.Im}, {-g.Re, -g.Im}, {-g.Re, -g.Im}, {-a.Re, -a.Im}};
  // All four values are tested before the first is copied, so a refusal cannot leave box half
  // filled.
  for (const Complesso& v : out)
    if (!Finite(v)) return false;
  for (int k = 0; k < 4; ++k)
    box[k] = out[k];
  return true;
}

// The shortest of the three lists sets the number of points. Of each load matrix just the element
// [0][0] is used, so a load file with more than one port works too.
std::string SingleModeCalibrationText(const MatrixList& thru, const std::vector<double>& frequencies,
                                      const MatrixList& load, bool shortStd, double awg, double shortLength,
                                      double eps, double mu, std::string& error) {
  error.clear();
  std::string text = "# GHZ Y RI R 1\r\n!Output Calibration file Created by ORLIX_11_1\r\n";
  const std::size_t points = std::min({thru.size(), frequencies.size(), load.size()});
  for (std::size_t i = 0; i < points; ++i) {
    const double f = frequencies[i];
    Complesso box[4];
    if (!WaveguideErrorBox(f, thru[i][0][0], thru[i][0][1], load[i][0][0], awg, eps, mu, shortStd,
                           shortLength, box)) {
      error = "Unable to process calibration file: no finite error box at f " + ShortestText(f) + " GHz";
      return {};
    }
    // One line per frequency: f, then four real and imaginary pairs in Touchstone's two-port order
    // 11, 21, 12, 22, which is the order of box.
    text += RealText23(f) + " ";
    for (const Complesso& v : box)
      text += RealText23(v.Re) + " " + RealText23(v.Im) + " ";
    text += "\r\n";
  }
  return text;
}

// Points are compared index by index, so the same frequencies in another order do not match. Two
// empty lists do.
bool SameFrequencies(const std::vector<double>& a, const std::vector<double>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!IsEqualAbs(a[i], b[i])) return false;
  return true;
}

// ---------- multimode ----------

double ModeCutoffKey(int m, int n, double a, double b) {
  // Proportional to the square of the cut-off frequency. With a = 0.02 and b = 0.01, mode (1,0)
  // gives 2500, while (2,0) and (0,1) both give 10000.
  return (m / a) * (m / a) + (n / b) * (n / b);
}

// The key ignores isTE, so the TE and TM modes of the same m and n compare as equal.
int CompareModeCutoff(const TGuideMode& mode1, const TGuideMode& mode2) {
  const double k1 = ModeCutoffKey(mode1.m, mode1.n, mode1.width, mode1.height);
  const double k2 = ModeCutoffKey(mode2.m, mode2.n, mode2.width, mode2.height);
  if (k1 > k2) return 1;
  if (IsEqualAbs(k1, k2)) return 0;
  return -1;
}

namespace {

// The quicksort whose handling of equal keys fixes the order of degenerate modes.
void SortModes(std::vector<TGuideMode>& list, int lo, int hi) {
  int i = 0;
  do {
    i = lo;
    int j = hi;
    // The pivot is a copy because the swaps below can move the element it was taken from.
    const TGuideMode pivot = list[static_cast<std::size_t>((lo + hi) / 2)];
    do {
      while (CompareModeCutoff(list[static_cast<std::size_t>(i)], pivot) < 0)
        ++i;
      while (CompareModeCutoff(list[static_cast<std::size_t>(j)], pivot) > 0)
        --j;
      if (i <= j) {
        // Both scans stop at keys equal to the pivot, so equal modes get swapped too and the sort
        // is not stable. Another sort algorithm could put TE and TM of one (m, n) the other way
        // round.
        if (i != j) std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    // The left part is sorted by recursion, the right part by the next turn of the outer loop with
    // lo = i.
    if (lo < j) SortModes(list, lo, j);
    lo = i;
  } while (i < hi);
}

} // namespace

// The range cannot miss one of the count lowest modes: a mode with m > count lies above (1,0) to
// (count,0), and one with n > count above (0,1) to (0,count). For count = 1 the list holds four
// modes: TE (0,1), (1,0), (1,1) and TM (1,1).
std::vector<TGuideMode> SortedGuideModes(int count, double a, double b) {
  std::vector<TGuideMode> list;
  for (int m = 0; m <= count; ++m)
    for (int n = 0; n <= count; ++n) {
      if (m == 0 && n == 0) continue;
      list.push_back({m, n, true, a, b});
      // TM modes need both indices non-zero, so (m,0) and (0,n) exist as TE alone.
      if (m != 0 && n != 0) list.push_back({m, n, false, a, b});
    }
  if (list.size() > 1) SortModes(list, 0, static_cast<int>(list.size()) - 1);
  return list;
}

// y gets one entry per mode in the order of SortedGuideModes, and a negative count gives an empty
// list. The entries are purely imaginary because a lossless shorted guide takes up no power.
int ShortedModeAdmittances(int count, double fGHz, double a, double b, double d, double epsr, double mur,
                           std::vector<Complesso>& y) {
  const std::vector<TGuideMode> modes = SortedGuideModes(count, a, b);
  y.assign(static_cast<std::size_t>(count > 0 ? count : 0), ComplexZero);
  int propagating = 0;
  const double omega = AngularFrequencyOfGHz(fGHz); // [rad/s]
  for (int k = 0; k < count && k < static_cast<int>(modes.size()); ++k) {
    const TGuideMode& mode = modes[static_cast<std::size_t>(k)];
    const double kx = mode.m * Pi / a;
    const double ky = mode.n * Pi / b;
    const double beta2 = omega * omega * Eps0 * epsr * Mu0 * mur - kx * kx - ky * ky;
    // TE: wave admittance beta / (omega mu); TM: omega eps / beta; shorted at d: -j Yw cot(beta d),
    // and with beta = -j alpha below cut-off.
    double im = 0;
    if (beta2 > 0) {
      const double beta = std::sqrt(beta2);
      const double yw =
          mode.isTE ? beta / (OmegaMu0PerGHz * fGHz * mur) : OmegaEps0PerGHz * fGHz * epsr / beta;
      // With beta d = pi/4 this is -yw; near pi/2 it goes to zero, and near a multiple of pi it
      // grows without bound.
      im = -yw / std::tan(beta * d);
      ++propagating;
    } else {
      // Below cut-off the two mode types differ in sign: putting beta = -j alpha into the formulas
      // gives a negative susceptance for TE and a positive one for TM.
      const double alpha = std::sqrt(-beta2);
      if (mode.isTE)
        im = -(alpha / (OmegaMu0PerGHz * fGHz * mur)) / std::tanh(alpha * d);
      else
        im = (OmegaEps0PerGHz * fGHz * epsr / alpha) / std::tanh(alpha * d);
    }
    y[static_cast<std::size_t>(k)] = {0.0, im};
  }
  return propagating;
}

// Gives every mode the same real admittance, whatever the frequency.
void FillMatchAdmittances(int count, std::vector<Complesso>& y) {
  y.assign(static_cast<std::size_t>(count > 0 ? count : 0), Complesso{1.0 / 377.0, 0.0});
}

Complesso NearestEigenvalue(Complesso expected, double fGHz, const std::vector<Complesso>& eigenvalues,
                            bool reactive, bool quiet) {
  if (eigenvalues.empty()) return ComplexZero;
  // The ratio y2 / y1 of two imaginary admittances is real, while that of an imaginary and a real
  // one is imaginary. Just the part that carries the information is compared.
  auto part = [reactive](Complesso c) { return reactive ? c.Re : c.Im; };
  const double e = part(expected);
  Complesso best = eigenvalues[0];
  // The comparison is strict, so on a tie the earlier eigenvalue stays. An expected 2 with a
  // nearest value of 3.2 deviates by 0.6 and is logged, as the limit is 0.5.
  for (std::size_t k = 1; k < eigenvalues.size(); ++k)
    if (std::fabs(e - part(best)) > std::fabs(e - part(eigenvalues[k]))) best = eigenvalues[k];
  // A zero expected part has no relative deviation to judge.
  if (!quiet && e != 0 && std::fabs(e - part(best)) / std::fabs(e) > 0.5)
    LogAdd("Eigenvalue reconstruction possibly affected by large error at " + ShortestText(fGHz) + " GHz");
  return best;
}

namespace {

using Mat = OwnedComplexMatrix;

Mat Block(PComplexMatrix T, int r0, int c0, int n) {
  Mat b(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      b[i][j] = T[r0 + i][c0 + j];
  return b;
}
Mat Plus(const Mat& a, const Mat& b) {
  Mat c(a.Rows(), a.Cols());
  ComplexMatrixSum(a.Get(), b.Get(), c.Get(), a.Rows(), a.Cols());
  return c;
}
Mat Minus(const Mat& a, const Mat& b) {
  Mat c(a.Rows(), a.Cols());
  ComplexMatrixDifference(a.Get(), b.Get(), c.Get(), a.Rows(), a.Cols());
  return c;
}
Mat Times(const Mat& a, const Mat& b) {
  Mat c(a.Rows(), b.Cols());
  std::uint8_t err = 0;
  ComplexMatrixProduct(a.Get(), b.Get(), c.Get(), a.Rows(), a.Cols(), b.Rows(), b.Cols(), err);
  return c;
}
Mat Transposed(const Mat& a) {
  Mat t(a.Cols(), a.Rows());
  TransposeComplexMatrix(a.Get(), t.Get(), a.Rows(), a.Cols());
  return t;
}
// The inverse, or what the inversion left with the error byte; the input is not changed.
Mat Inverse(const Mat& a, std::uint8_t& err) {
  Mat work = Mat::CopyOf(a.Get(), a.Rows(), a.Cols());
  Mat inv(a.Rows(), a.Cols());
  ComplexMatrixInverse(a.Rows(), work.Get(), inv.Get(), err);
  return inv;
}
// A code beyond the table gives an empty text instead of an index out of range.
std::string ErrorText(std::uint8_t err) {
  return err < MatrixErrorTexts.size() ? MatrixErrorTexts[err] : std::string();
}

// Parts of the box [[A, B], [B^T, C]]: Yodd is A, V is B up to the sign of its columns, Vt its
// transpose, and W = V^T Tc^-1 V equals -C.
struct Blocks {
  Mat Yodd, V, Vt, W;
};

void EigenvalueMethod(const MultimodePoint& p, const Mat& Yodd, const Mat& Tc, Blocks& out,
                      std::string* report) {
  const int n = p.n;
  const Mat M = Block(p.M, 0, 0, n);
  const Mat S = Block(p.S, 0, 0, n);
  std::uint8_t err = 0;
  Mat TcInv = Inverse(Tc, err);
  if (err != 0) LogAdd("Failure inverting Yno-Yns ");
  const Mat X1 = Inverse(Minus(M, Yodd), err);
  if (err != 0) LogAdd("Failure inverting Yn1-Yns ");
  const Mat X2 = Inverse(Minus(S, Yodd), err);
  if (err != 0) LogAdd("Failure inverting Yn2-Yns ");
  // X = (X1 - Tc^-1)^-1 (X2 - Tc^-1) = B diag(y2 / y1) B^-1: its eigenvectors are the box's columns.
  const Mat left = Inverse(Minus(X1, TcInv), err);
  if (err != 0) LogAdd("Failure inverting Csi1 ");
  const Mat X = Times(left, Minus(X2, TcInv));

  std::vector<Complesso> lambda(static_cast<std::size_t>(n));
  {
    // The eigenvalue call works on a copy because X is needed again for the eigenvector systems
    // and the residual check. Its eigenvectors are not used.
    Mat copy = Mat::CopyOf(X.Get(), n, n);
    Mat vectors(n, n);
    PComplexMatrix vp = vectors.Get();
    PComplexArray lp = lambda.data();
    std::string msg;
    ComplexEigenvalues(copy.Get(), vp, lp, n, msg);
    if (!msg.empty()) FileErrorText = msg;
  }
  // The eigenvalues come in no order tied to the modes. The known ratio y2 / y1 of each mode tells
  // which eigenvalue, and so which column of V, belongs to it.
  std::vector<Complesso> expected(static_cast<std::size_t>(n));
  for (int q = 0; q < n; ++q)
    expected[static_cast<std::size_t>(q)] =
        Div(p.y2[static_cast<std::size_t>(q)], p.y1[static_cast<std::size_t>(q)]);

  Mat V(n, n);
  // Each eigenvector is found by setting its first component to 1 and solving the last n - 1 rows
  // of (X - l I) v = 0, which needs a non-zero first component. For X = [[2, 1], [1, 2]] and l = 3
  // the one equation (2 - 3) v = -1 gives v = 1, so the column is (1, 1).
  for (int q = 0; q < n; ++q) {
    const Complesso e = expected[static_cast<std::size_t>(q)];
    const int m = n - 1;
    // With n = 1 there is no system to solve; the size of 1 avoids empty matrices, and the column
    // is just the 1 set below.
    Mat Q(m > 0 ? m : 1, m > 0 ? m : 1);
    std::vector<Complesso> r(static_cast<std::size_t>(m > 0 ? m : 1)), v(r.size());
    for (int i = 0; i < m; ++i) {
      for (int c = 0; c < m; ++c)
        Q[i][c] = X[i + 1][c + 1];
      const Complesso l = NearestEigenvalue(e, p.f, lambda, p.reactive, false);
      Q[i][i] = Sub(Q[i][i], l);
      r[static_cast<std::size_t>(i)] = {-X[i + 1][0].Re, -X[i + 1][0].Im};
    }
    std::uint8_t solveErr = 0;
    ComplexLinearSolve(m, Q.Get(), r.data(), v.data(), solveErr);
    if (solveErr != 0)
      LogAdd("Failure in solving Eigenvector system: " + std::to_string(static_cast<int>(solveErr)));
    V[0][q] = ComplexOne;
    for (int i = 0; i < m; ++i)
      V[i + 1][q] = v[static_cast<std::size_t>(i)];
  }
  // Puts each column back into all n rows. The first row was left out of the solve, so it is the
  // one that shows whether l really is an eigenvalue. A residual is logged and changes nothing.
  for (int q = 0; q < n; ++q) {
    const Complesso l =
        NearestEigenvalue(expected[static_cast<std::size_t>(q)], p.f, lambda, p.reactive, true);
    for (int i = 0; i < n; ++i) {
      Complesso sum = ComplexZero;
      for (int c = 0; c < n; ++c) {
        Complesso x = X[i][c];
        if (c == i) x = Sub(x, l);
        sum = Add(sum, Mul(x, V[c][q]));
      }
      if (!IsEqualAbs(sum.Re, 0) || !IsEqualAbs(sum.Im, 0))
        LogAdd("Debug Failure in solving Eigenvector system ");
    }
  }
  TcInv = Inverse(Tc, err);
  if (err != 0) LogAdd("Error while converting Wapp matrix (YLLs+YLRs-YLLe): " + ErrorText(err));
  Mat Vt = Transposed(V);
  Mat W = Times(Times(Vt, TcInv), V);
  // D = W - V^T (M - Yodd)^-1 V = K diag(y1) K for V = B K: the scale of each column.
  const Mat X1b = Inverse(Minus(M, Yodd), err);
  if (err != 0) LogAdd("Error while converting W matrix: " + ErrorText(err));
  const Mat D = Minus(W, Times(Times(Vt, X1b), V));
  for (int q = 0; q < n; ++q) {
    // D[q][q] is k^2 y1 for a column that is k times too long, so s = 1/k. With D[q][q] = 4 y1 the
    // column is halved. The sign of k stays open.
    const Complesso s = Div(ComplexOne, Sqrt(Div(D[q][q], p.y1[static_cast<std::size_t>(q)])));
    for (int i = 0; i < n; ++i)
      V[i][q] = Mul(V[i][q], s);
  }
  // Vt and W were built from the unscaled columns and have to be computed again.
  Vt = Transposed(V);
  W = Times(Times(Vt, TcInv), V);
  if (report) {
    *report += ShortestText(p.f) + " ";
    // Per mode four numbers follow the frequency: the expected eigenvalue and the one found, each
    // as real and imaginary part.
    for (int q = 0; q < n; ++q) {
      const Complesso e = expected[static_cast<std::size_t>(q)];
      const Complesso l = NearestEigenvalue(e, p.f, lambda, p.reactive, false);
      *report += ShortestText(e.Re) + " " + ShortestText(e.Im) + " " + ShortestText(l.Re) + " " +
                 ShortestText(l.Im) + " ";
    }
    *report += "\r\n";
  }
  out.V = std::move(V);
  out.Vt = std::move(Vt);
  out.W = std::move(W);
}

// Needs one termination instead of two, at the price of assuming a symmetric coupling block B.
// With the same y1 for each mode, G is then -B^2 / y1, and B follows from a matrix square root.
void SquareRootMethod(const MultimodePoint& p, const Mat& Yodd, const Mat& Tc, Blocks& out) {
  const int n = p.n;
  const Mat M = Block(p.M, 0, 0, n);
  std::uint8_t err = 0;
  const Mat X1 = Inverse(Minus(M, Yodd), err);
  if (err != 0) LogAdd("Error while converting W matrix (Ysm-YLLe): " + ErrorText(err));
  const Mat TcInv = Inverse(Tc, err);
  if (err != 0) LogAdd("Error while converting W matrix (YLLs+YLRs-YLLe): " + ErrorText(err));
  // G = (X1 - Tc^-1)^-1 = -B y^-1 B^T: a symmetric box is j sqrt(y) sqrt(G) up to sign.
  const Mat G = Inverse(Minus(X1, TcInv), err);
  if (err != 0) LogAdd("Error while converting W matrix (complete): " + ErrorText(err));
  Mat V(n, n);
  {
    Mat copy = Mat::CopyOf(G.Get(), n, n);
    PComplexMatrix vp = V.Get();
    std::string msg;
    ComplexMatrixSqrt(copy.Get(), vp, n, msg);
    if (!msg.empty()) {
      FileErrorText = msg;
      LogAdd(msg);
    }
  }
  for (int q = 0; q < n; ++q) {
    const Complesso root = Sqrt(p.y1[static_cast<std::size_t>(q)]);
    // Example for n = 1 with B = 3 and y1 = 4: G = -9/4, its root is 1.5j up to sign, and times 2j
    // this gives 3 or -3.
    const Complesso t{-root.Im, root.Re}; // j sqrt(ym)
    for (int i = 0; i < n; ++i)
      V[i][q] = Mul(V[i][q], t);
  }
  Mat Vt = Transposed(V);
  Mat W = Times(Times(Vt, TcInv), V);
  // Self-tests: V W^-1 V^T gives back 2 T12, and V^T (M - Yodd)^-1 V - W the termination.
  const Mat P = Times(Times(V, Inverse(W, err)), Vt);
  // Compares imaginary parts here and real parts in the next test. A miss is logged and the result
  // is still handed out.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (!IsEqualRel(P[i][j].Im, Tc[i][j].Im)) LogAdd("test 2 failed ");
  const Mat D = Minus(Times(Times(Vt, X1), V), W);
  for (int q = 0; q < n; ++q)
    if (!IsEqualRel(D[q][q].Re, -p.y1[static_cast<std::size_t>(q)].Re)) LogAdd("test 3 failed ");
  out.V = std::move(V);
  out.Vt = std::move(Vt);
  out.W = std::move(W);
}

} // namespace

OwnedComplexMatrix MultimodeCalibrationMatrix(const MultimodePoint& p, std::string* report) {
  const int n = p.n;
  const Mat T11 = Block(p.T, 0, 0, n);
  const Mat T12 = Block(p.T, 0, n, n);
  Blocks b;
  b.Yodd = Minus(T11, T12);
  const Mat Yeven = Plus(T11, T12);
  // Equals 2 T12. A Thru with T11 = 3 and T12 = 1 gives Yodd = 2, Yeven = 4 and Tc = 2.
  const Mat Tc = Minus(Yeven, b.Yodd);
  // b is both the source of Yodd and the output, so the two methods must write V, Vt and W and
  // leave Yodd alone.
  if (p.S)
    EigenvalueMethod(p, b.Yodd, Tc, b, report);
  else
    SquareRootMethod(p, b.Yodd, Tc, b);
  const double sign = p.dontInvert ? -1.0 : 1.0;
  Mat Z(2 * n, 2 * n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      Z[i][j] = {-sign * b.Yodd[i][j].Re, -sign * b.Yodd[i][j].Im};
      Z[i][n + j] = {-sign * b.V[i][j].Re, -sign * b.V[i][j].Im};
      Z[n + i][j] = {-sign * b.Vt[i][j].Re, -sign * b.Vt[i][j].Im};
      // W already equals -C, so it takes the opposite factor; the four written blocks are then -A,
      // -B, -B^T and -C, as in the single-mode box.
      Z[n + i][n + j] = {sign * b.W[i][j].Re, sign * b.W[i][j].Im};
    }
  return Z;
}

void AppendMultimodeHeader(std::string& text) {
  text += "# GHZ Y RI R 1\r\n!Output Multimode Calibration file Created by  Orlix 12.1.4\r\n";
}

void AppendMultimodeBlock(std::string& text, double f, const OwnedComplexMatrix& Z) {
  const int N = Z.Rows();
  auto pair = [&](int i, int j) { return RealText23(Z[i][j].Re) + " " + RealText23(Z[i][j].Im); };
  text += RealText23(f) + " ";
  // A 2 x 2 block fits one line. Its two off-diagonal elements are equal for a calibration matrix,
  // so their order does not matter.
  if (N == 2) {
    text += pair(0, 0) + " " + pair(0, 1) + " " + pair(1, 0) + " " + pair(1, 1) + "\r\n";
    return;
  }
  // Every row starts a line; at most four elements a line; continuation lines start with 7 blanks.
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) {
      text += pair(i, j) + " ";
      const bool last = i == N - 1 && j == N - 1;
      if (last) {
        text += "\r\n";
      } else if ((j + 1) % 4 == 0 || j == N - 1) {
        // For N = 6 each row breaks after its fourth and its sixth element. For N = 4 both
        // conditions hold at j = 3 and still give one break.
        text += "\r\n       ";
      }
    }
  }
}

} // namespace quelmar

#include "netdata/spice_model.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "netdata/net_conversions.h"
#include "numerics/fit_solve.h"
#include "numerics/geometry.h"
#include "numerics/physical_constants.h"
#include "numerics/real_eigen.h"
#include "platform/number_text.h"

namespace quelmar {

namespace {

using Cx = std::complex<double>;

Cx ToCx(Complesso c) {
  return {c.Re, c.Im};
}
Complesso FromCx(Cx c) {
  return {c.real(), c.imag()};
}

// The least relative change that writing a value with 8 significant digits can make.
constexpr double kWrittenRounding = 5e-9;

std::string Value(double v) {
  return FloatToStrF(v, FloatFormat::General, 8, 0);
}

struct Counters {
  int R = 1, C = 1, L = 1, Node = 0;
};

void Element(std::vector<std::string>& lines, char kind, int number, int a, int b, double v) {
  lines.push_back(std::string(1, kind) + std::to_string(number) + " " + std::to_string(a) + " " +
                  std::to_string(b) + " " + Value(v));
}

// One branch between node k + 1 and far (0 = ground).
void FitBranch(const std::vector<Cx>& B, const std::vector<double>& x, double wc, int k, int l, int far,
               bool noSvd, Counters& n, std::vector<std::string>& lines) {
  const int P = static_cast<int>(B.size());
  const int m = P - 1;
  const int size = 2 * P;
  TMatrix A;
  AllocMatrix(A, size - 1, size - 1);
  TVector rhs;
  AllocVector(rhs, size - 1);
  for (int q = 0; q < P; ++q)
    rhs[q] = -1;
  // Re N(jx) = Re(D(jx) B) and Im N(jx) = Im(D(jx) B), N's constant 1 on the right.
  for (int q = 0; q < P; ++q) {
    const double yr = B[q].real(), yi = B[q].imag();
    for (int c = 0; c < m; ++c) {
      const double xp = std::pow(x[q], c + 1);
      if ((c + 1) % 2 == 0)
        A[q][c] = xp;
      else
        A[P + q][c] = xp;
    }
    for (int d = 0; d <= P; ++d) {
      const double xd = std::pow(x[q], d);
      if (d % 2 == 1) {
        A[q][m + d] = xd * yi;
        A[P + q][m + d] = -xd * yr;
      } else {
        A[q][m + d] = -xd * yr;
        A[P + q][m + d] = -xd * yi;
      }
    }
  }
  const std::string which = std::to_string(k + 1) + "," + std::to_string(l + 1);
  TVector u;
  if (!SolveFitSystem(A, rhs, size, {.noSvd = noSvd}, u))
    lines.push_back("* CAUTION: failure when handling Y" + which);

  auto sign = [](int p) { return (p / 2) % 2 == 0 ? 1.0 : -1.0; };
  TVector a, b;
  AllocVector(a, m);
  AllocVector(b, P);
  a[0] = 1;
  for (int p = 1; p <= m; ++p)
    a[p] = u[p - 1] * sign(p);
  for (int d = 0; d <= P; ++d)
    b[d] = u[m + d] * sign(d);
  // A vanishing leading coefficient means data that a lower degree fits: lower it, so the roots
  // never divide by zero.
  int deg = P;
  while (deg > 0 && b[deg] == 0)
    --deg;

  TVector re, im;
  AllocVector(re, P);
  AllocVector(im, P);
  int nR = 0, nC = 0;
  if (deg > 0) {
    if (PolynomialRoots(b, deg, re, im) < 0)
      lines.push_back("* FAILURE: failure when evaluating roots for Y" + which);
    CountDistinctRoots(re, im, deg, nR, nC);
  }
  const int kept = nR + nC;
  auto root = [&](int i) { return Cx(re[i], im[i]); };
  auto residue = [&](int i) {
    Cx prod = b[deg];
    for (int j = 0; j < kept; ++j)
      if (j != i) prod *= root(i) - root(j);
    if (IsEqualRel(std::abs(prod), 0)) prod.real(1e-20);
    return ToCx(PolyValueComplex(a, m, FromCx(root(i)))) / prod;
  };

  const double Cn = ToCx(RationalValue(a, m, b, deg, {1e7, 0})).real() / 1e7;
  const double CF = Cn / wc;
  double G = ToCx(RationalValue(a, m, b, deg, {0, 0})).real();
  std::vector<double> rReal(static_cast<std::size_t>(nR));
  for (int i = 0; i < nR; ++i) {
    rReal[i] = residue(i).real();
    if (re[i] != 0) G += rReal[i] / re[i];
  }
  std::vector<Cx> rPair;
  for (int i = 0; 2 * i + 1 < nC; ++i) {
    rPair.push_back(residue(nR + 2 * i));
    G += 2 * (rPair.back() / root(nR + 2 * i)).real();
  }

  const int near = k + 1;
  // A series resistance smaller than the rounding of its inductor's written value (8 digits: at
  // least 5e-9 of it) at every fit frequency is below what the netlist resolves: it is shorted.
  // Kept, it ties two nodes by a conductance so large (10^9 S and more for an all but lossless
  // resonator) that a double-precision simulator adding it to the other admittances at a node
  // loses their digits, on which the branch hangs near its series resonance.
  const double wMin = *std::min_element(x.begin(), x.end()) * wc; // the lowest fit frequency [rad/s]
  auto negligibleBeside = [wMin](double R, double L) {
    return std::abs(R) <= kWrittenRounding * std::abs(L) * wMin;
  };
  if (std::abs(G) > 1e-9) Element(lines, 'R', n.R++, near, far, 1 / G);
  if (std::abs(CF) > 1e-20) Element(lines, 'C', n.C++, near, far, CF);
  for (int i = 0; i < nR; ++i) {
    // r/(s - p) in s = jw/wc is a series L-R branch: L = 1/(r wc), R = -p/r. A term without
    // residue has no branch.
    if (rReal[i] == 0) continue;
    const double R = -re[i] / rReal[i];
    const double L = 1 / (rReal[i] * wc);
    if (negligibleBeside(R, L)) { // a pole at s = 0 or all but: a plain inductor
      Element(lines, 'L', n.L++, near, far, L);
      continue;
    }
    const int t = n.Node++;
    Element(lines, 'L', n.L++, near, t, L);
    Element(lines, 'R', n.R++, t, far, R);
  }
  for (std::size_t i = 0; i < rPair.size(); ++i) {
    const Cx r = rPair[i], p = root(nR + 2 * static_cast<int>(i));
    if (r.real() == 0) continue;
    // The pair's admittance (a1 s + a0)/(s^2 + b1 s + b0) in real frequency is L + Rs + (1/Gp || Cp).
    const double A0 = -2 * (r * std::conj(p)).real() * wc * wc;
    const double B0 = std::norm(p) * wc * wc;
    const double B1 = -2 * p.real() * wc;
    const double L = 1 / (2 * r.real() * wc);
    const double d = (A0 * L) * (A0 * L) - A0 * B1 * L + B0;
    const double Cp = 1 / (L * d);
    const double Gp = A0 * L * Cp;
    const double Rs = B1 * L - A0 * L * L;
    const int t = n.Node;
    n.Node += 2;
    const bool shortRs = negligibleBeside(Rs, L);
    const int inner = shortRs ? t : t + 1;
    Element(lines, 'L', n.L++, near, t, L);
    if (!shortRs) Element(lines, 'R', n.R, t, inner, Rs);
    if (Gp != 0) Element(lines, 'R', n.R + 1, inner, far, 1 / Gp);
    n.R += 2;
    Element(lines, 'C', n.C++, inner, far, Cp);
  }
}

} // namespace

std::string RemoveBlanks(const std::string& s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

Complesso PolyValueComplex(const TVector& c, int n, Complesso z) {
  Cx sum = 0, power = 1;
  const Cx zz = ToCx(z);
  for (int i = 0; i <= n; ++i) {
    sum += c[i] * power;
    power *= zz;
  }
  return FromCx(sum);
}

Complesso RationalValue(const TVector& num, int numDeg, const TVector& den, int denDeg, Complesso z) {
  Cx d = ToCx(PolyValueComplex(den, denDeg, z));
  if (d == Cx(0, 0)) d = 1e-7;
  return FromCx(ToCx(PolyValueComplex(num, numDeg, z)) / d);
}

void CountDistinctRoots(TVector& re, TVector& im, int ub, int& nReal, int& nComplex) {
  std::vector<Cx> realRoots, complexRoots;
  for (int i = 0; i <= ub; ++i) {
    bool repeated = false;
    for (int j = i + 1; j <= ub && !repeated; ++j)
      repeated = IsEqualRel(re[i], re[j]) && IsEqualRel(im[i], im[j]);
    if (repeated) continue;
    if (IsEqualRel(im[i], 0))
      realRoots.emplace_back(re[i], 0);
    else
      complexRoots.emplace_back(re[i], im[i]);
  }
  nReal = static_cast<int>(realRoots.size());
  nComplex = static_cast<int>(complexRoots.size());
  for (int i = 0; i <= ub; ++i) {
    Cx v = i < nReal ? realRoots[i] : i < nReal + nComplex ? complexRoots[i - nReal] : Cx();
    re[i] = v.real();
    im[i] = v.imag();
  }
}

void ExtractFosterModel(const MatrixList& matrices, const std::vector<double>& frequencies, int n,
                        const std::string& modelName, std::vector<std::string>& lines, bool noSvd) {
  const int P = static_cast<int>(std::min(matrices.size(), frequencies.size()));
  if (P == 0 || n < 1) {
    lines.push_back("* No data available from the selected source; model extraction aborted");
    return;
  }
  for (const OwnedComplexMatrix& Y : matrices)
    if (Y.Rows() < n || Y.Cols() < n) {
      lines.push_back("* No data available from the selected source; model extraction aborted");
      return;
    }
  const OwnedComplexMatrix& Y0 = matrices[0];
  for (int r = 0; r < n; ++r)
    for (int c = r; c < n; ++c)
      if (!IsEqualRel(MODULO(Y0[r][c]), MODULO(Y0[c][r]))) {
        lines.push_back("* The selected data source is not reciprocal; model extraction aborted");
        return;
      }
  const double fc = frequencies[0] + std::abs(frequencies[P - 1] - frequencies[0]) / 2; // [GHz]
  const double wc = AngularFrequencyOfGHz(fc);                                          // [rad/s]
  std::vector<double> x(static_cast<std::size_t>(P));
  for (int q = 0; q < P; ++q)
    x[q] = frequencies[q] / fc;

  lines.push_back("* Spice Netlist: generated by Spice Model Extractor 2.0");
  lines.push_back("* Foster synthesis of the branch admittances of a pi network");
  std::string head = ".SUBCKT " + RemoveBlanks(modelName);
  for (int i = 1; i <= n; ++i)
    head += " " + std::to_string(i);
  lines.push_back(head);
  Counters counters;
  counters.Node = n + 1;
  for (int k = 0; k < n; ++k)
    for (int l = k; l < n; ++l) {
      std::vector<Cx> B(static_cast<std::size_t>(P));
      for (int q = 0; q < P; ++q) {
        const OwnedComplexMatrix& Y = matrices[q];
        if (k == l) {
          for (int c = 0; c < n; ++c)
            B[q] += ToCx(Y[k][c]); // the branch from node k to ground: the row sum
        } else {
          B[q] = -ToCx(Y[k][l]);
        }
      }
      FitBranch(B, x, wc, k, l, k == l ? 0 : l + 1, noSvd, counters, lines);
    }
  lines.push_back(".ENDS");
}

} // namespace quelmar

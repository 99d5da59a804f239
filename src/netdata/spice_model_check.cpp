#include "netdata/spice_model_check.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>
#include <memory>
#include <tuple>

#include "netdata/circuit_netlist.h"
#include "netdata/net_conversions.h"
#include "numerics/blas_threads.h"
#include "numerics/physical_constants.h"
#include "platform/number_text.h"

#include <lapacke.h>

namespace quelmar {

namespace {

using Cx = std::complex<double>;

constexpr double kZ0 = 50; // [ohm]

std::string Value(double v) {
  return FloatToStrF(v, FloatFormat::General, 8, 0);
}

std::string UpperWord(const std::string& line, std::size_t& at) {
  while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
    ++at;
  const std::size_t start = at;
  while (at < line.size() && line[at] != ' ' && line[at] != '\t')
    ++at;
  return line.substr(start, at - start);
}

// A complex number in 113-bit binary floating point (GCC's __float128, done in software): about
// 34 decimal digits, 18 more than double. Only what nodal analysis needs.
struct Quad {
  __float128 re = 0, im = 0;
  Quad() = default;
  Quad(double r, double i = 0) : re(r), im(i) {}
  Quad(__float128 r, __float128 i) : re(r), im(i) {}
  Quad& operator+=(Quad b) {
    re += b.re, im += b.im;
    return *this;
  }
  Quad& operator-=(Quad b) {
    re -= b.re, im -= b.im;
    return *this;
  }
  friend Quad operator*(Quad a, Quad b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
  friend Quad operator/(Quad a, Quad b) {
    // Scaled by the larger part of b, so that the squares cannot overflow or underflow.
    const bool reBigger = (b.re < 0 ? -b.re : b.re) >= (b.im < 0 ? -b.im : b.im);
    if (reBigger) {
      const __float128 r = b.im / b.re, d = b.re + b.im * r;
      return {(a.re + a.im * r) / d, (a.im - a.re * r) / d};
    }
    const __float128 r = b.re / b.im, d = b.im + b.re * r;
    return {(a.re * r + a.im) / d, (a.im * r - a.re) / d};
  }
  bool IsZero() const { return re == 0 && im == 0; }
  // |re| + |im|: enough to choose a pivot, without a square root in 113 bits.
  __float128 Size() const { return (re < 0 ? -re : re) + (im < 0 ? -im : im); }
  Cx ToDouble() const { return {static_cast<double>(re), static_cast<double>(im)}; }
};

// The subcircuit as nodal analysis needs it: ports first, then the internal nodes in order of
// appearance (ground is no node), then one unknown per inductor for its current.
struct TModelCircuit {
  std::vector<std::string> ports;
  TDeviceList devices;
  std::vector<std::vector<int>> terminals; // per device: its nodes' unknowns
  std::vector<int> branch;                 // per device: the inductor's current unknown, or -1
  int unknowns = 0;
};

bool ReadSubckt(const std::vector<std::string>& lines, TModelCircuit& circuit, std::string& error) {
  std::size_t head = 0;
  for (; head < lines.size(); ++head) {
    std::size_t at = 0;
    if (UpperAscii(UpperWord(lines[head], at)) != ".SUBCKT") continue;
    UpperWord(lines[head], at); // the model's name
    for (std::string node = UpperWord(lines[head], at); !node.empty(); node = UpperWord(lines[head], at))
      circuit.ports.push_back(UpperAscii(node));
    break;
  }
  if (head == lines.size() || circuit.ports.empty()) {
    error = "no .SUBCKT line with port nodes";
    return false;
  }
  std::vector<std::string> body;
  std::size_t end = head + 1;
  for (; end < lines.size(); ++end) {
    std::size_t at = 0;
    if (UpperAscii(UpperWord(lines[end], at)) == ".ENDS") break;
    body.push_back(lines[end]);
  }
  if (end == lines.size()) {
    error = "no .ENDS line";
    return false;
  }
  circuit.devices = ParseNetlist(body, error);
  if (!error.empty()) return false;
  std::map<std::string, int> index;
  for (const std::string& p : circuit.ports)
    index.emplace(p, static_cast<int>(index.size()));
  for (const auto& d : circuit.devices) {
    if (std::string("RLCG").find(d->fKind) == std::string::npos) {
      error = std::string("element kind ") + d->fKind + " is not evaluated";
      return false;
    }
    std::vector<int>& t = circuit.terminals.emplace_back();
    for (const std::string& name : d->fConnectionList)
      t.push_back(index.emplace(UpperAscii(name), static_cast<int>(index.size())).first->second);
  }
  circuit.unknowns = static_cast<int>(index.size());
  for (const auto& d : circuit.devices)
    circuit.branch.push_back(d->fKind == 'L' ? circuit.unknowns++ : -1);
  return true;
}

Cx ToDouble(Cx v) {
  return v;
}
Cx ToDouble(Quad v) {
  return v.ToDouble();
}

// Gaussian elimination with partial pivoting of the N x N system A X = B (B: N x P, row-major),
// X left in B.
bool SolveInPlace(std::vector<Quad>& A, std::vector<Quad>& B, int N, int P) {
  auto a = [&](int r, int c) -> Quad& { return A[static_cast<std::size_t>(r) * N + c]; };
  auto b = [&](int r, int c) -> Quad& { return B[static_cast<std::size_t>(r) * P + c]; };
  for (int k = 0; k < N; ++k) {
    int pivot = k;
    for (int r = k + 1; r < N; ++r)
      if (a(r, k).Size() > a(pivot, k).Size()) pivot = r;
    if (a(pivot, k).IsZero()) return false;
    if (pivot != k) {
      for (int c = 0; c < N; ++c)
        std::swap(a(k, c), a(pivot, c));
      for (int c = 0; c < P; ++c)
        std::swap(b(k, c), b(pivot, c));
    }
    for (int r = k + 1; r < N; ++r) {
      if (a(r, k).IsZero()) continue;
      const Quad m = a(r, k) / a(k, k);
      for (int c = k; c < N; ++c)
        a(r, c) -= m * a(k, c);
      for (int c = 0; c < P; ++c)
        b(r, c) -= m * b(k, c);
    }
  }
  for (int r = N - 1; r >= 0; --r)
    for (int c = 0; c < P; ++c) {
      Quad sum = b(r, c);
      for (int j = r + 1; j < N; ++j)
        sum -= a(r, j) * b(j, c);
      b(r, c) = sum / a(r, r);
    }
  return true;
}

// The nodal equations Y X = V at angular frequency w [rad/s]: one column of V per driven port,
// formed in the arithmetic of Num.
template <class Num>
void Assemble(const TModelCircuit& circuit, double w, std::vector<Num>& Y, std::vector<Num>& V) {
  const int N = circuit.unknowns, P = static_cast<int>(circuit.ports.size());
  Y.assign(static_cast<std::size_t>(N) * N, Num());
  V.assign(static_cast<std::size_t>(N) * P, Num());
  auto at = [N, &Y](int r, int c) -> Num& { return Y[static_cast<std::size_t>(r) * N + c]; };
  for (std::size_t e = 0; e < circuit.devices.size(); ++e) {
    const TDevice& d = *circuit.devices[e];
    const double v = d.fValue * UnitPrefixFactor(d.fUnit);
    const std::vector<int>& t = circuit.terminals[e];
    if (d.fKind == 'L') { // v_a - v_b - j w L i = 0, and i leaves a and enters b
      const int br = circuit.branch[e];
      for (std::size_t i = 0; i < t.size(); ++i) {
        const double sign = i == 0 ? 1.0 : -1.0;
        at(t[i], br) += Num(sign);
        at(br, t[i]) += Num(sign);
      }
      at(br, br) -= Num(0, w * v);
      continue;
    }
    // 1/R is divided in the working arithmetic.
    const Num y = d.fKind == 'R' ? Num(1) / Num(v) : d.fKind == 'G' ? Num(v) : Num(0, w * v);
    for (int a : t)
      for (int b : t) {
        if (a == b)
          at(a, b) += y;
        else
          at(a, b) -= y;
      }
  }
  // Norton form of a 2 V source behind 50 ohm: the incident wave is 1, so V - 1 is S.
  for (int p = 0; p < P; ++p) {
    at(p, p) += Num(1 / kZ0);
    V[static_cast<std::size_t>(p) * P + p] = Num(2 / kZ0);
  }
}

// LAPACK's Gaussian elimination with partial pivoting (zgesv), as a double-precision solver does.
bool SolveInPlace(std::vector<Cx>& A, std::vector<Cx>& B, int N, int P) {
  std::vector<lapack_int> pivots(static_cast<std::size_t>(N));
  // A netlist's few dozen unknowns are far below what pays for threads: on a busy machine the
  // pool's start and spin made each check take tens of seconds.
  const double n = N;
  TBlasCallThreads threads(8.0 / 3 * n * n * n + 8.0 * n * n * P);
  return LAPACKE_zgesv(LAPACK_ROW_MAJOR, N, P, reinterpret_cast<lapack_complex_double*>(A.data()), N,
                       pivots.data(), reinterpret_cast<lapack_complex_double*>(B.data()), P) == 0;
}

// S from the nodal equations, solved in the arithmetic they were formed in.
template <class Num> bool Solve(std::vector<Num> Y, std::vector<Num> V, int N, int P, OwnedComplexMatrix& s) {
  bool finite = SolveInPlace(Y, V, N, P);
  s = OwnedComplexMatrix(P, P);
  for (int i = 0; i < P; ++i)
    for (int k = 0; k < P; ++k) {
      const Cx v = ToDouble(V[static_cast<std::size_t>(i) * P + k]) - (i == k ? 1.0 : 0.0);
      finite = finite && std::isfinite(v.real()) && std::isfinite(v.imag());
      s[i][k] = {v.real(), v.imag()};
    }
  return finite;
}

// S at angular frequency w [rad/s] in 113 bits, and S as a double-precision simulator finds it:
// the same stamps formed and summed in double and solved by LAPACK (on the open-stub models it
// misses where ngspice misses, by the same figure, and holds where ngspice holds). False when the nodal
// matrix is singular or the result not finite.
bool PortScattering(const TModelCircuit& circuit, double w, OwnedComplexMatrix& s,
                    OwnedComplexMatrix& sDouble) {
  const int N = circuit.unknowns, P = static_cast<int>(circuit.ports.size());
  std::vector<Quad> Y, V;
  Assemble(circuit, w, Y, V);
  std::vector<Cx> Yd, Vd;
  Assemble(circuit, w, Yd, Vd);
  const bool exact = Solve(std::move(Y), std::move(V), N, P, s);
  // A matrix double finds singular: nothing of the response is left.
  if (exact && !Solve(std::move(Yd), std::move(Vd), N, P, sDouble)) sDouble = OwnedComplexMatrix();
  return exact;
}

// S at each frequency [GHz], and the largest |S| by which the double-precision evaluation
// departs from it at each (infinite where double finds the matrix singular).
bool Evaluate(const TModelCircuit& circuit, const std::vector<double>& fGHz,
              std::vector<OwnedComplexMatrix>& S, std::vector<double>& roundOff, std::string& error) {
  S.clear();
  roundOff.clear();
  for (double f : fGHz) {
    OwnedComplexMatrix s, sDouble;
    if (!PortScattering(circuit, AngularFrequencyOfGHz(f), s, sDouble)) {
      error = "singular nodal matrix at " + Value(f) + " GHz";
      S.clear();
      return false;
    }
    double worst = sDouble.Rows() == s.Rows() ? 0 : HUGE_VAL;
    for (int i = 0; i < sDouble.Rows(); ++i)
      for (int k = 0; k < sDouble.Cols(); ++k) {
        const double d = std::abs(Cx(s[i][k].Re, s[i][k].Im) - Cx(sDouble[i][k].Re, sDouble[i][k].Im));
        if (!(d <= worst)) worst = d;
      }
    S.push_back(std::move(s));
    roundOff.push_back(worst);
  }
  return true;
}

void Widen(TValueRange& range, double v) {
  v = std::abs(v);
  if (range.Largest == 0) {
    range = {v, v};
    return;
  }
  range.Smallest = std::min(range.Smallest, v);
  range.Largest = std::max(range.Largest, v);
}

// The largest |a - b| over the entries and the frequencies, and where (a NaN is the worst of all).
void Worst(const std::vector<OwnedComplexMatrix>& a, const std::vector<OwnedComplexMatrix>& b,
           const std::vector<double>& fs, int n, double& worst, double& atGHz) {
  worst = 0;
  atGHz = fs.empty() ? 0 : fs[0];
  for (std::size_t q = 0; q < fs.size(); ++q)
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) {
        const double d = std::abs(Cx(a[q][i][k].Re, a[q][i][k].Im) - Cx(b[q][i][k].Re, b[q][i][k].Im));
        if (!(d <= worst)) {
          worst = d;
          atGHz = fs[q];
        }
      }
}

std::string Range(const char* what, const TValueRange& r, const char* unit) {
  return std::string(what) + " from " + FloatToStrF(r.Smallest, FloatFormat::General, 2, 0) + " to " +
         FloatToStrF(r.Largest, FloatFormat::General, 2, 0) + " " + unit;
}

} // namespace

TSpiceModelCheck CheckSpiceModel(const std::vector<std::string>& lines, const MatrixList& matrices,
                                 const std::vector<double>& frequencies, int n) {
  TSpiceModelCheck check;
  const std::size_t P = std::min(matrices.size(), frequencies.size());
  const std::vector<double> fs(frequencies.begin(), frequencies.begin() + static_cast<std::ptrdiff_t>(P));
  TModelCircuit circuit;
  std::vector<OwnedComplexMatrix> model;
  std::vector<double> roundOff;
  if (!ReadSubckt(lines, circuit, check.Error) || !Evaluate(circuit, fs, model, roundOff, check.Error))
    return check;
  if (model.empty() || model[0].Rows() != n) {
    check.Error = "the model has " + std::to_string(model.empty() ? 0 : model[0].Rows()) +
                  " ports, the data " + std::to_string(n);
    return check;
  }
  check.Evaluated = true;
  std::vector<OwnedComplexMatrix> source;
  for (std::size_t q = 0; q < P; ++q) {
    PComplexMatrix s = source.emplace_back(n, n).Get();
    ConvertYToS(s, matrices[q].Get(), n, {kZ0, 0});
  }
  Worst(model, source, fs, n, check.WorstDeltaS, check.AtGHz);
  for (std::size_t q = 0; q < P; ++q)
    if (!(roundOff[q] <= check.RoundOffDeltaS)) {
      check.RoundOffDeltaS = roundOff[q];
      check.RoundOffAtGHz = fs[q];
    }
  for (const auto& d : circuit.devices) {
    const double v = d->fValue * UnitPrefixFactor(d->fUnit);
    Widen(d->fKind == 'L' ? check.L : d->fKind == 'C' ? check.C : check.R, d->fKind == 'G' ? 1 / v : v);
  }
  return check;
}

std::vector<std::string> SpiceModelCheckLines(const TSpiceModelCheck& check) {
  if (!check.Evaluated)
    return {"* WARNING: the model cannot be evaluated (" + check.Error + "); do not use it"};
  std::vector<std::string> lines = {
      "* Worst deviation of the model from its data at the fit points: |dS| = " +
      FloatToStrF(check.WorstDeltaS, FloatFormat::General, 3, 0) + " at " + Value(check.AtGHz) +
      " GHz (50 ohm, 34-digit arithmetic)"};
  if (!check.Good())
    lines.push_back("* WARNING: above the tolerance of " + Value(kSpiceModelTolerance) +
                    ": this netlist does not reproduce its data; extract it from fewer frequency points");
  if (check.BeyondDoublePrecision()) {
    std::string span;
    for (const auto& [what, range, unit] : {std::tuple{"|R|", check.R, "ohm"},
                                            std::tuple{"|L|", check.L, "H"}, std::tuple{"|C|", check.C, "F"}})
      if (range.Largest > 0) span += (span.empty() ? "" : ", ") + Range(what, range, unit);
    lines.push_back("* WARNING: the element values span more than double precision resolves (" + span +
                    "): a SPICE simulator evaluating in double precision can miss this netlist's response by "
                    "up to |dS| = " +
                    FloatToStrF(check.RoundOffDeltaS, FloatFormat::General, 3, 0) + " at " +
                    Value(check.RoundOffAtGHz) +
                    " GHz; check it in the target simulator or extract it from fewer frequency points");
  }
  return lines;
}

} // namespace quelmar

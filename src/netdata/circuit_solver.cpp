#include "netdata/circuit_solver.h"

#include <algorithm>
#include <cctype>
#include <complex>
#include <map>
#include <set>

// LAPACK's complex type is laid out as two doubles; use the C++ type for it.
#define lapack_complex_double std::complex<double>
#include <lapacke.h>

#include "platform/number_text.h"

namespace quelmar {

namespace {

bool IsGround(const std::string& name) {
  return name == "0" || UpperAscii(name) == "GND";
}

} // namespace

int PrepareCircuitTopology(TDeviceList& list, std::string& error) {
  error.clear();
  for (auto& d : list)
    for (std::string& name : d->fConnectionList)
      if (UpperAscii(name) == "GND") name = "GND";

  // Node table in order of first appearance; a node counts its terminals, so an element that
  // carries a node twice is joined like any other pair of terminals.
  struct Entry {
    std::string Key, Name;
    int Terminals = 0;
  };
  std::vector<Entry> table;
  std::map<std::string, std::size_t> where;
  for (const auto& d : list)
    for (const std::string& name : d->fConnectionList) {
      if (IsGround(name)) continue;
      const std::string key = UpperAscii(name);
      auto it = where.find(key);
      if (it == where.end()) {
        where[key] = table.size();
        table.push_back({key, name, 1});
      } else {
        ++table[it->second].Terminals;
      }
    }
  for (const Entry& e : table)
    if (e.Terminals == 1) error = "Node " + e.Name + " is floating";

  // Nodes of three or more terminals: each terminal gets its own junction name and one ideal
  // junction element joins them. Junction names skip names the user's nodes already carry.
  const std::size_t existing = list.size();
  int made = 0;
  auto nextJunctionName = [&] {
    std::string name;
    do
      name = "IN" + std::to_string(++made);
    while (where.count(name));
    return name;
  };
  int junctions = 0;
  for (const Entry& e : table) {
    if (e.Terminals <= 2) continue;
    auto junction = std::make_unique<TDevice>();
    junction->fKind = 'I';
    for (std::size_t i = 0; i < existing; ++i)
      for (std::string& name : list[i]->fConnectionList)
        if (UpperAscii(name) == e.Key) {
          name = nextJunctionName();
          junction->fConnectionList.push_back(name);
          ++junctions;
        }
    list.push_back(std::move(junction));
  }

  // Ports first, in their order; the junctions stay at the end.
  std::stable_partition(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(existing),
                        [](const std::unique_ptr<TDevice>& d) { return d->fKind == 'P'; });
  if (std::none_of(list.begin(), list.end(), [](const auto& d) { return d->fKind == 'P'; }))
    error = "No ports specified!";
  return junctions;
}

namespace {

using Cx = std::complex<double>;

struct Terminals {
  std::vector<std::string> Key; // upper-cased node name per terminal
  std::vector<int> Device;      // owning device per terminal
  std::vector<int> First;       // first terminal of each device
  int PortCount = 0;
};

Terminals NumberTerminals(const TDeviceList& list) {
  Terminals t;
  for (std::size_t d = 0; d < list.size(); ++d) {
    t.First.push_back(static_cast<int>(t.Key.size()));
    if (list[d]->fKind == 'P') ++t.PortCount;
    for (const std::string& name : list[d]->fConnectionList) {
      t.Key.push_back(UpperAscii(name));
      t.Device.push_back(static_cast<int>(d));
    }
  }
  return t;
}

// Every element's matrix in list order; the first failure stops with its text.
bool ElementMatrices(const TDeviceList& list, double f, std::vector<OwnedComplexMatrix>& out,
                     std::string& error, const TCircuitSources& sources) {
  out.clear();
  for (const auto& d : list) {
    int size = 0;
    out.push_back(ComponentMatrix(*d, f, size, error, sources));
    if (!error.empty()) return false;
  }
  return true;
}

OwnedComplexMatrix Reference(const TDeviceList& list, const Terminals& t,
                             const std::vector<OwnedComplexMatrix>& element, double f, std::string& error) {
  const int N = static_cast<int>(t.Key.size());
  OwnedComplexMatrix W(N, N);
  for (std::size_t d = 0; d < list.size(); ++d) {
    const int base = t.First[d];
    const int m = static_cast<int>(list[d]->fConnectionList.size());
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < m; ++k)
        W[base + i][base + k] = {-element[d][i][k].Re, -element[d][i][k].Im};
  }
  // Every pair of terminals on one node is joined.
  for (int a = 0; a < N; ++a)
    for (int b = 0; b < N; ++b)
      if (a != b && t.Key[a] == t.Key[b]) W[a][b] = {1.0, 0.0};
  // The ports' columns of W^-1 by LU with partial pivoting: W pairs ideal junctions with
  // elements whose entries cancel exactly, so a pivot taken from the diagonal unless it is
  // zero would be a round-off residue on circuits as plain as two resistors in parallel.
  const int P = t.PortCount;
  std::vector<Cx> a(static_cast<std::size_t>(N) * N), x(static_cast<std::size_t>(N) * P);
  for (int r = 0; r < N; ++r)
    for (int c = 0; c < N; ++c)
      a[static_cast<std::size_t>(r) * N + c] = Cx(W[r][c].Re, W[r][c].Im);
  for (int p = 0; p < P; ++p)
    x[static_cast<std::size_t>(p) * P + p] = Cx(1.0, 0.0);
  const double norm = N > 0 ? LAPACKE_zlange(LAPACK_ROW_MAJOR, '1', N, N, a.data(), N) : 0.0;
  std::vector<lapack_int> pivots(static_cast<std::size_t>(N));
  lapack_int info = N > 0 ? LAPACKE_zgetrf(LAPACK_ROW_MAJOR, N, N, a.data(), N, pivots.data()) : 1;
  double rcond = 0;
  if (info == 0) info = LAPACKE_zgecon(LAPACK_ROW_MAJOR, '1', N, a.data(), N, norm, &rcond);
  if (info != 0 || !(rcond > 1e-15)) {
    error = "Unable to complete circuit calculation @ " + FloatToStrF(f, FloatFormat::General, 8, 0) +
            " GHz: singular matrix";
    return {};
  }
  if (P > 0) LAPACKE_zgetrs(LAPACK_ROW_MAJOR, 'N', N, P, a.data(), N, pivots.data(), x.data(), P);
  OwnedComplexMatrix S(P, P);
  for (int i = 0; i < P; ++i)
    for (int k = 0; k < P; ++k) {
      const Cx v = x[static_cast<std::size_t>(i) * P + k];
      S[i][k] = {v.real(), v.imag()};
    }
  return S;
}

// One network of the fast path: its terminals and its scattering matrix (row-major).
struct Net {
  std::vector<int> Term;
  std::vector<Cx> S;
  int Size() const { return static_cast<int>(Term.size()); }
  Cx& At(int i, int k) { return S[static_cast<std::size_t>(i * Size() + k)]; }
  int Pos(int terminal) const {
    return static_cast<int>(std::find(Term.begin(), Term.end(), terminal) - Term.begin());
  }
};

// Joins terminals k and l of one network (a_k = b_l, a_l = b_k); false when the join's
// denominator vanishes, which the reference path then settles.
bool InnerConnect(Net& n, int k, int l) {
  const int m = n.Size();
  const Cx skk = n.At(k, k), sll = n.At(l, l), skl = n.At(k, l), slk = n.At(l, k);
  const Cx D = (1.0 - skl) * (1.0 - slk) - skk * sll;
  if (std::abs(D) < 1e-10) return false;
  std::vector<Cx> X(static_cast<std::size_t>(m)), Y(static_cast<std::size_t>(m));
  for (int j = 0; j < m; ++j) {
    X[j] = (sll * n.At(k, j) + (1.0 - skl) * n.At(l, j)) / D;
    Y[j] = ((1.0 - slk) * n.At(k, j) + skk * n.At(l, j)) / D;
  }
  Net r;
  for (int i = 0; i < m; ++i)
    if (i != k && i != l) r.Term.push_back(n.Term[i]);
  const int mr = r.Size();
  r.S.resize(static_cast<std::size_t>(mr * mr));
  int ri = 0;
  for (int i = 0; i < m; ++i) {
    if (i == k || i == l) continue;
    int rj = 0;
    for (int j = 0; j < m; ++j) {
      if (j == k || j == l) continue;
      r.At(ri, rj++) = n.At(i, j) + n.At(i, k) * X[j] + n.At(i, l) * Y[j];
    }
    ++ri;
  }
  n = std::move(r);
  return true;
}

void Merge(Net& a, Net& b) {
  const int ma = a.Size(), mb = b.Size(), m = ma + mb;
  Net r;
  r.Term = a.Term;
  r.Term.insert(r.Term.end(), b.Term.begin(), b.Term.end());
  r.S.assign(static_cast<std::size_t>(m * m), Cx());
  for (int i = 0; i < ma; ++i)
    for (int k = 0; k < ma; ++k)
      r.At(i, k) = a.At(i, k);
  for (int i = 0; i < mb; ++i)
    for (int k = 0; k < mb; ++k)
      r.At(ma + i, ma + k) = b.At(i, k);
  a = std::move(r);
  b = Net();
}

// False when the fast path cannot settle the circuit (a node not joining exactly two
// terminals, two ports on one node, a vanishing join denominator).
bool Fast(const TDeviceList& list, const Terminals& t, const std::vector<OwnedComplexMatrix>& element,
          OwnedComplexMatrix& result) {
  const int N = static_cast<int>(t.Key.size());
  std::map<std::string, std::vector<int>> byNode;
  for (int i = 0; i < N; ++i)
    byNode[t.Key[i]].push_back(i);
  std::vector<int> partner(static_cast<std::size_t>(N), -1);
  for (const auto& [key, terms] : byNode) {
    if (terms.size() != 2) return false;
    partner[terms[0]] = terms[1];
    partner[terms[1]] = terms[0];
  }
  auto isPort = [&](int term) { return list[static_cast<std::size_t>(t.Device[term])]->fKind == 'P'; };

  std::vector<Net> nets;
  std::vector<int> netOf(static_cast<std::size_t>(N), -1);
  for (std::size_t d = 0; d < list.size(); ++d) {
    if (list[d]->fKind == 'P') continue;
    Net n;
    const int m = static_cast<int>(list[d]->fConnectionList.size());
    for (int i = 0; i < m; ++i) {
      n.Term.push_back(t.First[d] + i);
      netOf[t.First[d] + i] = static_cast<int>(nets.size());
    }
    n.S.resize(static_cast<std::size_t>(m * m));
    for (int i = 0; i < m; ++i)
      for (int k = 0; k < m; ++k)
        n.At(i, k) = {element[d][i][k].Re, element[d][i][k].Im};
    nets.push_back(std::move(n));
  }
  std::vector<int> outer; // per port, the terminal its wave enters
  std::vector<std::pair<int, int>> joins;
  for (int a = 0; a < N; ++a) {
    const int b = partner[a];
    if (isPort(a)) {
      if (isPort(b)) return false;
      outer.push_back(b);
    } else if (a < b && !isPort(b)) {
      joins.emplace_back(a, b);
    }
  }
  // The join that leaves the smallest network first keeps every matrix small on chains.
  while (!joins.empty()) {
    std::size_t best = 0;
    int bestSize = -1;
    for (std::size_t j = 0; j < joins.size(); ++j) {
      const int na = netOf[joins[j].first], nb = netOf[joins[j].second];
      const int size = na == nb ? nets[na].Size() - 2 : nets[na].Size() + nets[nb].Size() - 2;
      if (bestSize < 0 || size < bestSize) {
        best = j;
        bestSize = size;
      }
    }
    const auto [a, b] = joins[best];
    joins.erase(joins.begin() + static_cast<std::ptrdiff_t>(best));
    const int na = netOf[a], nb = netOf[b];
    if (na != nb) {
      for (int term : nets[nb].Term)
        netOf[term] = na;
      Merge(nets[na], nets[nb]);
    }
    Net& n = nets[na];
    if (!InnerConnect(n, n.Pos(a), n.Pos(b))) return false;
  }
  const int P = static_cast<int>(outer.size());
  result.Allocate(P, P);
  for (int i = 0; i < P; ++i)
    for (int k = 0; k < P; ++k) {
      const int ni = netOf[outer[i]];
      if (ni != netOf[outer[k]]) continue;
      Net& n = nets[ni];
      const Cx v = n.At(n.Pos(outer[i]), n.Pos(outer[k]));
      result[i][k] = {v.real(), v.imag()};
    }
  return true;
}

} // namespace

OwnedComplexMatrix SolveCircuitAtFrequency(const TDeviceList& list, double f, int& ports, std::string& error,
                                           const TCircuitSources& sources, CircuitSolvePath path) {
  error.clear();
  const Terminals t = NumberTerminals(list);
  ports = t.PortCount;
  std::vector<OwnedComplexMatrix> element;
  if (!ElementMatrices(list, f, element, error, sources)) return {};
  if (path == CircuitSolvePath::Fast) {
    OwnedComplexMatrix S;
    if (Fast(list, t, element, S)) return S;
  }
  return Reference(list, t, element, f, error);
}

} // namespace quelmar

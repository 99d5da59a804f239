// Scattering-domain connections by the connection-matrix method: the negated scattering
// matrices of all networks on the block diagonal, +1 (or -1 for a straight-through link
// between an outside port and a structure port) where two terminals are joined; the outside
// block of the inverse is the scattering matrix of the whole seen from the outside ports.
#include "netdata/deembedding.h"

namespace quelmar {

namespace {

void PlaceNegated(OwnedComplexMatrix& M, int at, PComplexMatrix X, int size) {
  for (int i = 0; i < size; ++i)
    for (int j = 0; j < size; ++j)
      M[at + i][at + j] = {-X[i][j].Re, -X[i][j].Im};
}

void Link(OwnedComplexMatrix& M, int a, int b, double value) {
  M[a][b] = {value, 0};
  M[b][a] = {value, 0};
}

} // namespace

void ConnectDeembedStandards(PComplexMatrix S, const StandardMatrices& Sstd, const DeembedSetup& setup,
                             PComplexMatrix Sout, std::uint8_t& err) {
  const int n = setup.n;
  std::array<int, 4> m{};
  for (std::size_t s = 0; s < 4; ++s)
    m[s] = Sstd[s] ? setup.StandardPortCounts[s] : 0;
  const int N = 2 * n + m[0] + m[1] + m[2] + m[3];
  // Block offsets: outside ports, left, right, structure, top, bottom.
  std::array<int, 4> a{};
  a[0] = n;
  a[1] = a[0] + m[0];
  const int aS = a[1] + m[1];
  a[2] = aS + n;
  a[3] = a[2] + m[2];

  OwnedComplexMatrix M(N, N);
  PlaceNegated(M, aS, S, n);
  for (std::size_t s = 0; s < 4; ++s)
    if (m[s] > 0) PlaceNegated(M, a[s], Sstd[s], m[s]);

  std::array<int, 4> t{}; // next free terminal of each standard
  auto straight = [&](int p) {
    if (p >= 0 && p < n) Link(M, aS + p, p, -1.0);
  };
  for (const ShapePorts& shape : setup.Shapes) {
    for (std::size_t s = 0; s < 4; ++s) {
      const int p = shape.WallPort(static_cast<int>(s));
      if (p >= 0 && p < n && m[s] > 0 && !setup.AutoDeEmb[s] && t[s] + 1 < m[s]) {
        Link(M, aS + p, a[s] + t[s], 1.0); // structure port to the standard's wall terminal
        ++t[s];
        Link(M, p, a[s] + t[s], 1.0); // outside port to the standard's far terminal
        ++t[s];
      } else {
        straight(p);
      }
    }
    straight(shape.ViaPort);
    straight(shape.InternalPortH);
    straight(shape.InternalPortV);
  }

  PComplexMatrix inv = M.Get();
  ComplexMatrixInverse(N, inv, inv, err);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      Sout[i][j] = inv[i][j];
}

void ApplyWaveguideCalibration(PComplexMatrix S, PComplexMatrix E, int portCount, bool port1, bool port2,
                               PComplexMatrix Sout, std::uint8_t& err) {
  err = 0;
  if (portCount != 2) {
    err = 100;
    return;
  }
  if (!port1 && !port2) {
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        Sout[i][j] = S[i][j];
    return;
  }
  const int N = (port1 && port2) ? 8 : 6;
  const int e1 = 2;
  const int e2 = port1 ? 4 : 2;
  const int s0 = N - 2;
  OwnedComplexMatrix M(N, N);
  if (port1) PlaceNegated(M, e1, E, 2);
  if (port2) PlaceNegated(M, e2, E, 2);
  PlaceNegated(M, s0, S, 2);
  // Terminal 1 of an error box faces the outside, terminal 2 the structure.
  if (port1) {
    Link(M, s0, e1 + 1, 1.0);
    Link(M, 0, e1, 1.0);
  } else {
    Link(M, s0, 0, -1.0);
  }
  if (port2) {
    Link(M, s0 + 1, e2 + 1, 1.0);
    Link(M, 1, e2, 1.0);
  } else {
    Link(M, s0 + 1, 1, -1.0);
  }
  PComplexMatrix inv = M.Get();
  ComplexMatrixInverse(N, inv, inv, err);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      Sout[i][j] = inv[i][j];
}

} // namespace quelmar

#include "layout/mesh_lines.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "layout/mesh_structure.h"
#include "numerics/geometry.h"

namespace quelmar {

void AddMeshLine(std::vector<double>& half, int& last, double c) {
  ++last;
  if (half.size() <= static_cast<std::size_t>(last)) half.resize(static_cast<std::size_t>(last) + 1);
  half[static_cast<std::size_t>(last)] = c;
}

namespace {

void SortHalf(std::vector<double>& v, int& n, double gap) {
  if (n < 0) return;
  if (v.size() <= static_cast<std::size_t>(n)) v.resize(static_cast<std::size_t>(n) + 1, 0.0);
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 0; i < n; ++i) {
      double& a = v[static_cast<std::size_t>(i)];
      double& b = v[static_cast<std::size_t>(i) + 1];
      if (a <= b && std::fabs(a - b) < gap) {
        a = MergedMeshLine;
        if (!IsEqualRel(b, MergedMeshLine)) changed = true;
      } else if (a > b) {
        std::swap(a, b);
        changed = true;
      }
    }
  }
  int merged = 0;
  for (int i = 0; i <= n; ++i)
    if (IsEqualRel(v[static_cast<std::size_t>(i)], MergedMeshLine)) ++merged;
  n -= merged;
}

} // namespace

void SortMeshLines(TMeshLines& lines, int& nx, int& nz, double gapX, double gapZ) {
  SortHalf(lines.x, nx, gapX);
  SortHalf(lines.z, nz, gapZ);
}

int SubdivisionCount(double count) {
  return count >= 1 && count <= kMaxMeshCells ? static_cast<int>(count) : 0;
}

void SubdivideMeshLines(std::vector<double>& half, int& last, double fl) {
  const int last0 = last;
  for (int k = 0; k < last0; ++k) {
    const double lo = half[static_cast<std::size_t>(k)];
    const double hi = half[static_cast<std::size_t>(k) + 1];
    // The mesh's cell limit refuses cell sizes that make no count before meshing.
    const int n = SubdivisionCount(std::trunc((hi - lo) / fl + 1e-9));
    double prev = lo;
    for (int m = 1; m <= n - 1; ++m) {
      prev = lo + m * fl;
      AddMeshLine(half, last, prev);
    }
    if (n >= 1) AddMeshLine(half, last, (prev + hi) / 2);
  }
}

double NearestMeshLine(const TMeshLines& lines, int n, int half, double v) {
  const std::vector<double>& h = half == 0 ? lines.x : lines.z;
  double best = 1e10;
  for (int i = 0; i < n && static_cast<std::size_t>(i) < h.size(); ++i)
    best = std::fmin(best, std::fabs(v - h[static_cast<std::size_t>(i)]));
  return best;
}

} // namespace quelmar

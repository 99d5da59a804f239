#include "layout/mesh_lines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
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

// Lines within this of the origin never come near the sentinel's merging gap.
constexpr double kFarFromSentinel = MergedMeshLine / 2; // [m]

// The sort below when every run of lines closer than the gap to the next spans less than the gap
// (as repeated lines, or lines a rounding apart, do): lines of different runs never meet within
// the gap, and lines of one run all do, so the sort ends with one line of each run, and that is
// its largest value, since only an equal line can park a largest one. The result is then the
// runs' largest values in order and a sentinel for every line parked, which a sort and one pass
// give in n log n. False (lines untouched) in any other case: a run of lines that spans the gap
// merges in an order that depends on the order the lines come in.
bool SortShortRuns(std::vector<double>& v, int& n, double gap) {
  if (!(gap > 0 && gap < kFarFromSentinel)) return false;
  const auto end = v.begin() + n + 1;
  std::vector<double> sorted(v.begin(), end);
  for (const double c : sorted)
    if (!(std::fabs(c) < kFarFromSentinel)) return false; // not finite, or near the sentinel
  std::stable_sort(sorted.begin(), sorted.end());
  std::size_t kept = 0;
  for (std::size_t first = 0, last = 0; first < sorted.size(); first = ++last) {
    while (last + 1 < sorted.size() && std::fabs(sorted[last] - sorted[last + 1]) < gap)
      ++last;
    if (!(std::fabs(sorted[first] - sorted[last]) < gap)) return false;
    // The largest value stays; its copies must not differ in their bits (0 and -0).
    for (std::size_t k = first; k < last; ++k)
      if (sorted[k] == sorted[last] && std::memcmp(&sorted[k], &sorted[last], sizeof(double)) != 0)
        return false;
    sorted[kept++] = sorted[last];
  }
  std::copy(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(kept), v.begin());
  std::fill(v.begin() + static_cast<std::ptrdiff_t>(kept), end, MergedMeshLine);
  n = static_cast<int>(kept) - 1;
  return true;
}

void SortHalf(std::vector<double>& v, int& n, double gap) {
  if (n < 0) return;
  if (v.size() <= static_cast<std::size_t>(n)) v.resize(static_cast<std::size_t>(n) + 1, 0.0);
  if (SortShortRuns(v, n, gap)) return;
  // Runs of close lines that span the gap: the bubble sort itself.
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

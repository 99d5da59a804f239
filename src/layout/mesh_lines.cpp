#include "layout/mesh_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <utility>

#include "layout/cell_index.h"
#include "layout/mesh_structure.h"
#include "numerics/geometry.h"

namespace quelmar {

void AddMeshLine(std::vector<double>& half, int& last, double c) {
  ++last;
  if (half.size() <= static_cast<std::size_t>(last)) half.resize(static_cast<std::size_t>(last) + 1);
  half[static_cast<std::size_t>(last)] = c;
}

void AddRepeatedMeshLines(std::vector<double>& half, int& last, std::vector<TLineRepeat>& repeats,
                          const std::vector<double>& block, int copies) {
  if (block.empty() || copies < 1) return;
  for (const double c : block)
    AddMeshLine(half, last, c);
  if (copies > 1)
    repeats.push_back(
        {last + 1 - static_cast<int>(block.size()), static_cast<int>(block.size()), copies - 1});
}

namespace {

// The bubble sort with merging, pass by pass, on lines 0..n: kept for lines the stream below does
// not hold for (not finite, or near the sentinel).
void BubbleSortHalf(std::vector<double>& v, int& n, double gap) {
  bool changed = true;
  while (changed) {
    changed = false;
    for (int i = 0; i < n; ++i) {
      double& a = v[static_cast<std::size_t>(i)];
      double& b = v[static_cast<std::size_t>(i) + 1];
      ++MeshPlacementComparisons();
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

// The sentinel stays above every line and never within the gap of one, so that a merged line only
// travels to the end: the stream below holds.
bool SentinelApart(const std::vector<double>& v, int n, double gap) {
  for (int i = 0; i <= n; ++i) {
    const double c = v[static_cast<std::size_t>(i)];
    if (!(std::isfinite(c) && c < MergedMeshLine) || std::fabs(c - MergedMeshLine) < gap ||
        IsEqualRel(c, MergedMeshLine))
      return false;
  }
  return true;
}

// Each given line in its place, its repeated blocks given again in full.
std::vector<double> Expanded(const std::vector<double>& v, int n, const std::vector<TLineRepeat>& repeats) {
  std::vector<double> all;
  std::size_t r = 0;
  for (int i = 0; i <= n; ++i) {
    all.push_back(v[static_cast<std::size_t>(i)]);
    for (; r < repeats.size() && repeats[r].First + repeats[r].Count - 1 == i; ++r)
      for (int k = 0; k < repeats[r].Extra; ++k)
        all.insert(all.end(), v.begin() + repeats[r].First, v.begin() + i + 1);
  }
  return all;
}

// Lines within this of the origin never come near the sentinel's merging gap.
constexpr double kFarFromSentinel = MergedMeshLine / 2; // [m]

// The sort when every run of lines closer than the gap to the next spans less than the gap (as
// repeated lines, or lines a rounding apart, do), the common case, in a plain sort and one pass:
// lines of different runs never meet within the gap, and lines of one run all do, so the sort
// ends with one line of each run, and that is its largest value, since only an equal line can
// park a largest one. A repeated block changes nothing here. False (lines untouched) in any other
// case: a run of lines that spans the gap merges in an order that depends on the order the lines
// come in.
bool SortShortRuns(std::vector<double>& v, int& n, double gap) {
  if (!(gap > 0 && gap < kFarFromSentinel)) return false;
  const auto end = v.begin() + n + 1;
  std::vector<double> sorted(v.begin(), end);
  for (const double c : sorted)
    if (!(std::fabs(c) < kFarFromSentinel)) return false; // not finite, or near the sentinel
  std::stable_sort(sorted.begin(), sorted.end(), [](double a, double b) {
    ++MeshPlacementComparisons();
    return a < b;
  });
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

// What the bubble sort with merging computes, in n log n. Each pass carries the largest line seen
// so far to the right: a smaller line moves one place left, and a line at least as large takes
// over, parking the carried one as the sentinel when the two lie closer than the gap. The passes
// compose into one stream through a chain of carriers, pass k's carrier taking what pass k - 1
// leaves behind, so that the carried lines fall from the first carrier to the last. A new line
// passes the carriers whose lines lie above it and lands before the first whose line does not;
// from there each carrier hands its line on to the next, until one receives a line closer than
// the gap: that carrier's own line is parked, and the sentinel left behind stops the next carrier
// (a pass does no more work beyond the first sentinel the last pass left), whose line goes on to
// the carrier after it, and so on down. At the end of the lines each carrier in turn hands its
// line down the same way. So the carried lines form one falling list, and each new line, then
// each end of a pass, walks it from where it lands: the lower line of a close pair met goes, and
// the walk goes on from the line after it. Close pairs are kept in a set, so that a walk costs a
// step per line it parks. A block given again and again stops changing the list after a few
// copies; the rest are then left out, since they would change nothing.
class TMergingStream {
public:
  TMergingStream(double gap) : gap_(gap) {}

  void Add(double line) {
    const auto it = carried_.insert({line, time_++}).first;
    if (it != carried_.begin()) Mark(std::prev(it));
    Mark(it);
    Walk(*it);
  }

  // Gives the block `copies` more times, or until one copy leaves the list as it was.
  void AddAgain(const double* block, int count, int copies) {
    for (int k = 0; k < copies; ++k) {
      copyFrom_ = time_;
      left_.clear();
      for (int i = 0; i < count; ++i)
        Add(block[i]);
      std::vector<double> kept;
      for (auto it = carried_.begin(); it != carried_.end(); ++it)
        if (it->time >= copyFrom_) kept.push_back(it->line);
      copyFrom_ = 0;
      // No two equal lines are ever carried together: the list is as it was when the lines the
      // copy parked are the lines it keeps.
      if (SameBits(kept, left_)) return;
    }
  }

  // Ends the passes; the lines kept, from the lowest up.
  std::vector<double> Kept() {
    while (!closeAbove_.empty())
      Walk(*carried_.begin());
    std::vector<double> kept;
    kept.reserve(carried_.size());
    for (auto it = carried_.rbegin(); it != carried_.rend(); ++it)
      kept.push_back(it->line);
    return kept;
  }

private:
  struct TLine {
    double line;
    std::uint64_t time; // when it came: of equal lines the later lands first
  };
  struct TFirst {
    bool operator()(const TLine& a, const TLine& b) const {
      ++MeshPlacementComparisons();
      return a.line > b.line || (a.line == b.line && a.time > b.time);
    }
  };
  using TList = std::set<TLine, TFirst>;

  static bool SameBits(std::vector<double> a, std::vector<double> b) {
    if (a.size() != b.size()) return false;
    const auto bits = [](std::vector<double>& v) {
      std::vector<std::uint64_t> u(v.size());
      std::memcpy(u.data(), v.data(), v.size() * sizeof(double));
      std::sort(u.begin(), u.end());
      return u;
    };
    return bits(a) == bits(b);
  }

  // Whether a carried line and the next one down lie closer than the gap.
  void Mark(TList::iterator it) {
    const auto next = std::next(it);
    ++MeshPlacementComparisons();
    if (next != carried_.end() && std::fabs(it->line - next->line) < gap_)
      closeAbove_.insert(*it);
    else
      closeAbove_.erase(*it);
  }

  // From `from` down: the lower line of each close pair met goes, and the walk goes on from the
  // line after it.
  void Walk(TLine from) {
    for (;;) {
      const auto close = closeAbove_.lower_bound(from);
      if (close == closeAbove_.end()) return;
      const auto upper = carried_.find(*close);
      const auto lower = std::next(upper);
      closeAbove_.erase(*lower);
      if (lower->time < copyFrom_) left_.push_back(lower->line);
      const auto after = carried_.erase(lower);
      Mark(upper);
      if (after == carried_.end()) return;
      from = *after;
    }
  }

  double gap_;
  std::uint64_t time_ = 0;
  TList carried_;              // the carried lines, falling
  TList closeAbove_;           // those closer than the gap to the next one down
  std::uint64_t copyFrom_ = 0; // the time the copy being given began
  std::vector<double> left_;   // lines carried before it that it parked
};

void SortHalf(std::vector<double>& v, int& n, double gap, std::vector<TLineRepeat>& repeats) {
  if (n < 0) {
    repeats.clear();
    return;
  }
  if (v.size() <= static_cast<std::size_t>(n)) v.resize(static_cast<std::size_t>(n) + 1, 0.0);
  if (!SentinelApart(v, n, gap)) {
    if (!repeats.empty()) {
      v = Expanded(v, n, repeats);
      n = static_cast<int>(v.size()) - 1;
    }
    repeats.clear();
    BubbleSortHalf(v, n, gap);
    return;
  }
  if (SortShortRuns(v, n, gap)) {
    repeats.clear();
    return;
  }
  TMergingStream stream(gap);
  std::size_t r = 0;
  for (int i = 0; i <= n; ++i) {
    stream.Add(v[static_cast<std::size_t>(i)]);
    for (; r < repeats.size() && repeats[r].First + repeats[r].Count - 1 == i; ++r)
      stream.AddAgain(v.data() + repeats[r].First, repeats[r].Count, repeats[r].Extra);
  }
  repeats.clear();
  const std::vector<double> kept = stream.Kept();
  std::copy(kept.begin(), kept.end(), v.begin());
  std::fill(v.begin() + static_cast<std::ptrdiff_t>(kept.size()), v.begin() + n + 1, MergedMeshLine);
  n = static_cast<int>(kept.size()) - 1;
}

} // namespace

void SortMeshLines(TMeshLines& lines, int& nx, int& nz, double gapX, double gapZ) {
  SortHalf(lines.x, nx, gapX, lines.xRepeats);
  SortHalf(lines.z, nz, gapZ, lines.zRepeats);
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

void SnapOntoWalls(std::vector<double>& half, int last, double box) {
  // A half rooftop reaching past the wall by 2e-8 m of a 10 mm box (a box typed as 393.7 mil
  // under a 10 mm line) moved |S| by 2.2e-4 from the line cut to the box; from the wall, by 9e-6.
  if (last < 1 || half.size() <= static_cast<std::size_t>(last)) return;
  const std::size_t end = static_cast<std::size_t>(last);
  if (half[0] != 0 && OnLowWall(half[0], box) && half[1] > 0) half[0] = 0;
  if (half[end] != box && OnHighWall(half[end], box) && half[end - 1] < box) half[end] = box;
}

double NearestMeshLine(const TMeshLines& lines, int n, int half, double v) {
  const std::vector<double>& h = half == 0 ? lines.x : lines.z;
  double best = 1e10;
  for (int i = 0; i < n && static_cast<std::size_t>(i) < h.size(); ++i)
    best = std::fmin(best, std::fabs(v - h[static_cast<std::size_t>(i)]));
  return best;
}

} // namespace quelmar

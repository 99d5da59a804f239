#include "numerics/box_index.h"

#include <algorithm>
#include <cmath>

namespace quelmar {

namespace {

// A box spanning more buckets than this is kept in one list that every query scans: a few large
// shapes (a ground plane) must not fill thousands of buckets each.
constexpr std::int64_t kMaxBucketsPerBox = 64;
// Bucket coordinates stay far inside the key's 32 bits per axis.
constexpr double kMaxCell = 1e9;

bool Finite(const TBox& b) {
  return std::isfinite(b.x0) && std::isfinite(b.x1) && std::isfinite(b.y0) && std::isfinite(b.y1);
}

bool Meet(const TBox& a, const TBox& b) {
  return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
}

// The middle of the sorted positive values, or 0 when there are none.
double MedianPositive(std::vector<double> v) {
  std::erase_if(v, [](double d) { return !(d > 0 && std::isfinite(d)); });
  if (v.empty()) return 0;
  auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
  std::nth_element(v.begin(), mid, v.end());
  return *mid;
}

} // namespace

TBox BoundsOf(const TRealPoint* points, int count, double pad) {
  if (count <= 0) return {};
  TBox b{points[0].x, points[0].x, points[0].y, points[0].y};
  for (int i = 1; i < count; ++i) {
    // NaN must reach the box: min and max would drop it.
    const double x = points[i].x, y = points[i].y;
    b.x0 = x < b.x0 || std::isnan(x) ? x : b.x0;
    b.x1 = x > b.x1 || std::isnan(x) ? x : b.x1;
    b.y0 = y < b.y0 || std::isnan(y) ? y : b.y0;
    b.y1 = y > b.y1 || std::isnan(y) ? y : b.y1;
  }
  return {b.x0 - pad, b.x1 + pad, b.y0 - pad, b.y1 + pad};
}

TBoxIndex::TBoxIndex(double cellX, double cellY) : cellX_(cellX), cellY_(cellY) {
  bucketed_ = std::isfinite(cellX) && std::isfinite(cellY) && cellX > 0 && cellY > 0;
}

TBoxIndex TBoxIndex::Of(const std::vector<TBox>& boxes) {
  std::vector<double> widths, heights;
  widths.reserve(boxes.size());
  heights.reserve(boxes.size());
  for (const TBox& b : boxes)
    if (Finite(b)) {
      widths.push_back(b.x1 - b.x0);
      heights.push_back(b.y1 - b.y0);
    }
  // Buckets of twice the typical box: most boxes fall into one to four of them.
  double cx = 2 * MedianPositive(widths), cy = 2 * MedianPositive(heights);
  if (cx <= 0) cx = cy;
  if (cy <= 0) cy = cx;
  TBoxIndex index(cx, cy);
  for (const TBox& b : boxes)
    index.Add(b);
  return index;
}

std::uint64_t TBoxIndex::Key(std::int64_t i, std::int64_t j) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 32) | static_cast<std::uint32_t>(j);
}

bool TBoxIndex::CellRange(const TBox& b, std::int64_t& i0, std::int64_t& i1, std::int64_t& j0,
                          std::int64_t& j1) const {
  if (!bucketed_ || !Finite(b)) return false;
  const double fi0 = std::floor(b.x0 / cellX_), fi1 = std::floor(b.x1 / cellX_);
  const double fj0 = std::floor(b.y0 / cellY_), fj1 = std::floor(b.y1 / cellY_);
  for (double f : {fi0, fi1, fj0, fj1})
    if (!(std::fabs(f) <= kMaxCell)) return false;
  i0 = static_cast<std::int64_t>(fi0), i1 = static_cast<std::int64_t>(fi1);
  j0 = static_cast<std::int64_t>(fj0), j1 = static_cast<std::int64_t>(fj1);
  return true;
}

int TBoxIndex::Add(const TBox& box) {
  const int id = static_cast<int>(boxes_.size());
  boxes_.push_back(box);
  std::int64_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
  if (!CellRange(box, i0, i1, j0, j1) || (i1 - i0 + 1) * (j1 - j0 + 1) > kMaxBucketsPerBox) {
    unbucketed_.push_back(id);
    return id;
  }
  for (std::int64_t i = i0; i <= i1; ++i)
    for (std::int64_t j = j0; j <= j1; ++j)
      buckets_[Key(i, j)].push_back(id);
  return id;
}

void TBoxIndex::Query(const TBox& box, std::vector<int>& out) const {
  out.clear();
  const bool finiteQuery = Finite(box);
  const auto take = [&](int id) {
    const TBox& b = boxes_[static_cast<std::size_t>(id)];
    if (!finiteQuery || !Finite(b) || Meet(b, box)) out.push_back(id);
  };
  for (int id : unbucketed_)
    take(id);
  std::int64_t i0 = 0, i1 = 0, j0 = 0, j1 = 0;
  if (!CellRange(box, i0, i1, j0, j1)) {
    // A query that is not finite, or beyond the buckets' range: every box is a candidate.
    for (const auto& [key, ids] : buckets_)
      for (int id : ids)
        take(id);
  } else if (static_cast<double>(i1 - i0 + 1) * static_cast<double>(j1 - j0 + 1) >
             static_cast<double>(buckets_.size())) {
    // A query wider than the filled buckets: walk those instead of the empty ones.
    for (const auto& [key, ids] : buckets_)
      for (int id : ids)
        take(id);
  } else {
    for (std::int64_t i = i0; i <= i1; ++i)
      for (std::int64_t j = j0; j <= j1; ++j)
        if (const auto it = buckets_.find(Key(i, j)); it != buckets_.end())
          for (int id : it->second)
            take(id);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

} // namespace quelmar

#include "layout/cell_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "numerics/geometry.h"

namespace quelmar {

namespace {
// Half-width of the values IsEqualRel can match with q, with a margin: a relative match lies
// within 1e-5 max(|q|, |v|) < 1.0001e-5 |q| of q, and values below 1e-20 match each other.
double Window(double q) {
  return 2e-5 * std::fabs(q) + 4e-20;
}
// Larger coordinates are scanned: their window cannot be bucketed without overflow.
constexpr double MaxBucketed = 1e250;
} // namespace

bool SameCellFootprint(const TCellFootprint& a, const TCellFootprint& b) {
  return a.dLayer == b.dLayer && IsEqualRel(a.x1, b.x1) && IsEqualRel(a.x2, b.x2) && IsEqualRel(a.z1, b.z1) &&
         IsEqualRel(a.z2, b.z2);
}

std::size_t TCellFootprintIndex::KeyHash::operator()(const Key& k) const {
  std::uint64_t h = static_cast<std::uint64_t>(k.bx) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::uint64_t>(k.bz) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
  h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.dLayer)) * 0xC2B2AE3D27D4EB4Full;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

void TCellFootprintIndex::Clear() {
  width_ = 0;
  footprints_.clear();
  buckets_.clear();
  unbucketed_.clear();
}

bool TCellFootprintIndex::Bucketable(double v) {
  return std::fabs(v) <= MaxBucketed; // false for NaN too
}

std::int64_t TCellFootprintIndex::Bucket(double v) const {
  return static_cast<std::int64_t>(std::floor(v / width_));
}

void TCellFootprintIndex::Rebucket(double width) {
  width_ = width;
  buckets_.clear();
  unbucketed_.clear();
  for (std::size_t i = 0; i < footprints_.size(); ++i)
    Insert(i);
}

void TCellFootprintIndex::Insert(std::size_t i) {
  const TCellFootprint& f = footprints_[i];
  // IsEqualRel matches no NaN or infinity, not even itself: such a cell can never be found.
  if (!std::isfinite(f.x1) || !std::isfinite(f.z1)) return;
  if (Bucketable(f.x1) && Bucketable(f.z1))
    buckets_[Key{f.dLayer, Bucket(f.x1), Bucket(f.z1)}].push_back(i);
  else
    unbucketed_.push_back(i);
}

void TCellFootprintIndex::Add(const TCellFootprint& f) {
  footprints_.push_back(f);
  // Keep buckets wider than every window seen, doubling so that rebuilds stay rare; then the
  // bucket numbers stay within about 1e5 of zero.
  double need = 0;
  for (const double v : {f.x1, f.z1})
    if (Bucketable(v)) need = std::max(need, 1.1 * Window(v));
  if (need > width_)
    Rebucket(2 * need);
  else
    Insert(footprints_.size() - 1);
}

bool TCellFootprintIndex::Contains(const TCellFootprint& q) const {
  for (const std::size_t i : unbucketed_)
    if (SameCellFootprint(footprints_[i], q)) return true;
  if (buckets_.empty() || !Bucketable(q.x1) || !Bucketable(q.z1)) return false;
  const double wx = Window(q.x1), wz = Window(q.z1);
  // A query wider than the buckets lies beyond every bucketed coordinate's reach: any match v of q
  // has a window of about q's, and every bucketed window is below width_.
  if (wx > width_ || wz > width_) return false;
  const std::int64_t xLow = Bucket(q.x1 - wx), xHigh = Bucket(q.x1 + wx);
  const std::int64_t zLow = Bucket(q.z1 - wz), zHigh = Bucket(q.z1 + wz);
  for (std::int64_t bx = xLow; bx <= xHigh; ++bx)
    for (std::int64_t bz = zLow; bz <= zHigh; ++bz) {
      const auto b = buckets_.find(Key{q.dLayer, bx, bz});
      if (b == buckets_.end()) continue;
      for (const std::size_t i : b->second)
        if (SameCellFootprint(footprints_[i], q)) return true;
    }
  return false;
}

namespace detail {

namespace {
thread_local std::unordered_map<const void*, TListIndex> listIndexes;
} // namespace

TListIndex& ListIndexSlot(const void* list) {
  // Lists that are gone keep their slots until a clear: a mesh uses about a dozen lists, so many
  // more means old ones, dropped here (live ones are rebuilt on their next lookup).
  constexpr std::size_t kMaxLists = 64;
  if (listIndexes.size() >= kMaxLists && listIndexes.find(list) == listIndexes.end()) listIndexes.clear();
  return listIndexes[list];
}

bool SameBits(const TCellFootprint& a, const TCellFootprint& b) {
  return std::memcmp(&a.x1, &b.x1, 4 * sizeof(double)) == 0 && a.dLayer == b.dLayer;
}

} // namespace detail

void DropCellIndexes() {
  detail::listIndexes.clear();
}

} // namespace quelmar

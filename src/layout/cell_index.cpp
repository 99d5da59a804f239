#include "layout/cell_index.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "numerics/geometry.h"

namespace quelmar {

std::uint64_t& MeshComparisons() {
  thread_local std::uint64_t count = 0;
  return count;
}

std::uint64_t& MeshPlacementComparisons() {
  thread_local std::uint64_t count = 0;
  return count;
}

namespace {

// Sizes below 2^-50 m (about 1e-15 m) share bucket 0: IsEqualRel takes all values below 1e-20 as
// equal, and no mesh line lies that close to another.
constexpr int kSmallExponent = -49; // frexp's exponent of 2^-50
constexpr std::int64_t kPerOctave = 8192;
// Above every finite value's bucket: the bucket of an infinite window end.
constexpr std::int64_t kBeyond = (1025 - kSmallExponent + 1) * kPerOctave;

// 1 + the bucket of a >= 2^-50 (finite) counted from 2^-50: kPerOctave buckets per octave, so a
// bucket spans between 1/16384 and 1/8192 of its values.
std::int64_t Magnitude(double a) {
  int e = 0;
  const double m = std::frexp(a, &e); // a = m 2^e, m in [0.5, 1): 2 m - 1 and the product are exact
  return 1 + (static_cast<std::int64_t>(e) - kSmallExponent) * kPerOctave +
         static_cast<std::int64_t>((2 * m - 1) * static_cast<double>(kPerOctave));
}

// Half-width of the values IsEqualRel can match with q, with a margin: a relative match lies
// within 1e-5 max(|q|, |v|) < 1.0001e-5 |q| of q, and values below 1e-20 match each other.
double Window(double q) {
  return 2e-5 * std::fabs(q) + 4e-20;
}

std::size_t Mix(std::uint64_t h) {
  h ^= h >> 31;
  h *= 0x7FB5D329728EA185ull;
  h ^= h >> 27;
  return static_cast<std::size_t>(h);
}

} // namespace

std::int64_t RelativeBucket(double v) {
  constexpr double small = 0x1p-50;
  if (std::isinf(v)) return v > 0 ? kBeyond : -kBeyond;
  if (std::fabs(v) < small) return 0;
  return v > 0 ? Magnitude(v) : -Magnitude(-v);
}

void RelativeBucketRange(double q, std::int64_t& lo, std::int64_t& hi) {
  const double w = Window(q);
  lo = RelativeBucket(q - w);
  hi = RelativeBucket(q + w);
}

bool SameCellFootprint(const TCellFootprint& a, const TCellFootprint& b) {
  return a.dLayer == b.dLayer && IsEqualRel(a.x1, b.x1) && IsEqualRel(a.x2, b.x2) && IsEqualRel(a.z1, b.z1) &&
         IsEqualRel(a.z2, b.z2);
}

namespace {
std::size_t BucketHash(int dLayer, std::int64_t bx, std::int64_t bz) {
  return Mix(static_cast<std::uint64_t>(bx) * 0x9E3779B97F4A7C15ull ^
             static_cast<std::uint64_t>(bz) * 0xC2B2AE3D27D4EB4Full ^
             static_cast<std::uint64_t>(static_cast<std::uint32_t>(dLayer)));
}
} // namespace

const TCellFootprintIndex::Bucket* TCellFootprintIndex::Find(int dLayer, std::int64_t bx,
                                                             std::int64_t bz) const {
  if (buckets_.empty()) return nullptr;
  const std::size_t mask = buckets_.size() - 1;
  for (std::size_t i = BucketHash(dLayer, bx, bz) & mask;; i = (i + 1) & mask) {
    const Bucket& b = buckets_[i];
    if (b.last == kNone || (b.bx == bx && b.bz == bz && b.dLayer == dLayer)) return &b;
  }
}

TCellFootprintIndex::Bucket* TCellFootprintIndex::Find(int dLayer, std::int64_t bx, std::int64_t bz) {
  return const_cast<Bucket*>(std::as_const(*this).Find(dLayer, bx, bz));
}

void TCellFootprintIndex::Clear() {
  footprints_.clear();
  buckets_.clear();
  bucketsUsed_ = 0;
  previous_.clear();
  unbucketed_.clear();
}

void TCellFootprintIndex::Add(const TCellFootprint& f) {
  footprints_.push_back(f);
  const std::size_t i = footprints_.size() - 1;
  previous_.push_back(kNone);
  // A coordinate that is not finite still matches some queries (IsEqualRel(NaN, 0) holds): such a
  // footprint is tested on every query.
  if (!std::isfinite(f.x1) || !std::isfinite(f.z1)) {
    unbucketed_.push_back(i);
    return;
  }
  if (2 * (bucketsUsed_ + 1) > buckets_.size()) { // keep the table at most half full
    std::vector<Bucket> old(std::max<std::size_t>(64, 2 * buckets_.size()));
    old.swap(buckets_);
    for (const Bucket& b : old)
      if (b.last != kNone) *Find(b.dLayer, b.bx, b.bz) = b;
  }
  const std::int64_t bx = RelativeBucket(f.x1), bz = RelativeBucket(f.z1);
  Bucket& b = *Find(f.dLayer, bx, bz);
  if (b.last == kNone) {
    b = Bucket{bx, bz, f.dLayer, i};
    ++bucketsUsed_;
  } else {
    previous_[i] = b.last;
    b.last = i;
  }
}

bool TCellFootprintIndex::Contains(const TCellFootprint& q) const {
  std::uint64_t& compared = MeshComparisons();
  for (const std::size_t i : unbucketed_) {
    ++compared;
    if (SameCellFootprint(footprints_[i], q)) return true;
  }
  // No finite coordinate matches one that is not: IsEqualRel(v, NaN) and IsEqualRel(v, inf) fail.
  if (bucketsUsed_ == 0 || !std::isfinite(q.x1) || !std::isfinite(q.z1)) return false;
  std::int64_t xLow = 0, xHigh = 0, zLow = 0, zHigh = 0;
  RelativeBucketRange(q.x1, xLow, xHigh);
  RelativeBucketRange(q.z1, zLow, zHigh);
  for (std::int64_t bx = xLow; bx <= xHigh; ++bx)
    for (std::int64_t bz = zLow; bz <= zHigh; ++bz) {
      const Bucket* b = Find(q.dLayer, bx, bz);
      if (b == nullptr) continue;
      for (std::size_t i = b->last; i != kNone; i = previous_[i]) {
        ++compared;
        if (SameCellFootprint(footprints_[i], q)) return true;
      }
    }
  return false;
}

std::size_t TCoordinateIndex::KeyHash::operator()(const Key& k) const {
  return Mix(static_cast<std::uint64_t>(k.b) * 0x9E3779B97F4A7C15ull ^
             static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.layer)));
}

void TCoordinateIndex::Add(int id, int layer, double v) {
  all_.push_back({id, layer});
  if (std::isfinite(v))
    buckets_[Key{layer, RelativeBucket(v)}].push_back(id);
  else
    unbucketed_.push_back({id, layer});
}

namespace detail {

namespace {
thread_local std::unordered_map<const void*, TListIndex> listIndexes;
// The list looked up last: meshing looks up one list many times in a row.
thread_local const void* lastList = nullptr;
thread_local TListIndex* lastSlot = nullptr;
} // namespace

TListIndex& ListIndexSlot(const void* list) {
  if (list == lastList) return *lastSlot;
  // Lists that are gone keep their slots until a clear: a mesh uses about a dozen lists, so many
  // more means old ones, dropped here (live ones are rebuilt on their next lookup).
  constexpr std::size_t kMaxLists = 64;
  if (listIndexes.size() >= kMaxLists && listIndexes.find(list) == listIndexes.end()) listIndexes.clear();
  lastList = list;
  lastSlot = &listIndexes[list]; // nodes stay where they are until a clear
  return *lastSlot;
}

bool SameBits(const TCellFootprint& a, const TCellFootprint& b) {
  return std::memcmp(&a.x1, &b.x1, 4 * sizeof(double)) == 0 && a.dLayer == b.dLayer;
}

bool Finite(double v) {
  return std::isfinite(v);
}

} // namespace detail

void DropCellIndexes() {
  detail::listIndexes.clear();
  detail::lastList = nullptr;
}

} // namespace quelmar

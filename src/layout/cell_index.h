// Cell lookups for the mesher: whether a list already holds a cell whose footprint equals a
// query's (IsEqualRel on every coordinate, same interface), and which cells may have a coordinate
// equal to a query's, found through buckets instead of a scan, so that meshing stays linear in
// its cells. Buckets follow the size of a coordinate (a bucket spans about 1e-4 of its values),
// so the tolerance of IsEqualRel never spans more than a few buckets, near the origin as far from
// it. Lengths in metres. Each exact comparison counts in MeshComparisons().
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quelmar {

// The cell pairs the mesher's lookups and clean-up compared on this thread so far: the work that
// grows with the square of the cells where a lookup scans. Tests and benchmarks read it.
std::uint64_t& MeshComparisons();
// The line, vertex and shape pairs compared on this thread so far before any cell is made: in the
// sort of the mesh lines, the search for pinch points of outlines and the search for touching
// shapes. Tests and benchmarks read it.
std::uint64_t& MeshPlacementComparisons();

// The bucket of a finite coordinate: monotone in v, all values below 1e-15 in size in bucket 0.
std::int64_t RelativeBucket(double v);
// The buckets lo..hi that hold every finite value IsEqualRel matches with q, in either argument
// order. q must be finite.
void RelativeBucketRange(double q, std::int64_t& lo, std::int64_t& hi);

// Corners (x1, z1)-(x2, z2) of a cell on interface dLayer.
struct TCellFootprint {
  double x1 = 0, z1 = 0, x2 = 0, z2 = 0;
  int dLayer = 0;
};

// IsEqualRel on all four coordinates (the stored footprint first), same interface.
bool SameCellFootprint(const TCellFootprint& a, const TCellFootprint& b);

// Footprints bucketed on (interface, x1, z1); a footprint whose x1 or z1 is not finite goes to a
// short list tested on every query.
class TCellFootprintIndex {
public:
  void Clear();
  void Add(const TCellFootprint& f);
  bool Contains(const TCellFootprint& q) const;
  std::size_t Size() const { return footprints_.size(); }
  const TCellFootprint& At(std::size_t i) const { return footprints_[i]; }

private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // A bucket in an open-addressed table (at most half full): its key and its last footprint.
  struct Bucket {
    std::int64_t bx = 0, bz = 0;
    int dLayer = 0;
    std::size_t last = kNone; // kNone: a free slot
  };
  Bucket* Find(int dLayer, std::int64_t bx, std::int64_t bz);
  const Bucket* Find(int dLayer, std::int64_t bx, std::int64_t bz) const;

  std::vector<TCellFootprint> footprints_;
  std::vector<Bucket> buckets_;
  std::size_t bucketsUsed_ = 0;
  std::vector<std::size_t> previous_; // per footprint: the one before it in its bucket
  std::vector<std::size_t> unbucketed_;
};

// Ids by (layer, coordinate): the ids whose coordinate IsEqualRel may match a query's, a few
// buckets' worth. A coordinate or query that is not finite is compared with every id of its layer.
class TCoordinateIndex {
public:
  void Add(int id, int layer, double v);
  // Calls f(id) for every id of `layer` whose coordinate may match q (a superset; the caller
  // decides), in no particular order.
  template <class F> void ForCandidates(int layer, double q, F&& f) const;

private:
  struct Key {
    int layer;
    std::int64_t b;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Entry {
    int id, layer;
  };

  std::unordered_map<Key, std::vector<int>, KeyHash> buckets_;
  std::vector<Entry> all_;        // every id, for a query that is not finite
  std::vector<Entry> unbucketed_; // ids whose coordinate is not finite
};

// The index of one cell list, kept per thread and per list address and brought up to date with
// the list's appended cells on each call; rebuilt when the list no longer starts and ends (at the
// indexed length) with the cells indexed, as after a clear. Cells are never edited once listed.
template <typename List, typename Footprint>
const TCellFootprintIndex& CellIndexOf(const List& list, Footprint footprint);

// Drops every list's index (their memory with it); the next lookup rebuilds.
void DropCellIndexes();

namespace detail {
struct TListIndex {
  TCellFootprintIndex index;
  const void *first = nullptr, *last = nullptr; // the indexed cells at both ends
};
TListIndex& ListIndexSlot(const void* list);
bool SameBits(const TCellFootprint& a, const TCellFootprint& b);
bool Finite(double v);
} // namespace detail

template <typename List, typename Footprint>
const TCellFootprintIndex& CellIndexOf(const List& list, Footprint footprint) {
  detail::TListIndex& slot = detail::ListIndexSlot(&list);
  TCellFootprintIndex& index = slot.index;
  const std::size_t n = index.Size();
  if (n > 0 && (list.size() < n || list.front().get() != slot.first || list[n - 1].get() != slot.last ||
                !detail::SameBits(footprint(*list.front()), index.At(0)) ||
                !detail::SameBits(footprint(*list[n - 1]), index.At(n - 1))))
    index.Clear();
  for (std::size_t i = index.Size(); i < list.size(); ++i)
    index.Add(footprint(*list[i]));
  slot.first = list.empty() ? nullptr : list.front().get();
  slot.last = list.empty() ? nullptr : list.back().get();
  return index;
}

template <class F> void TCoordinateIndex::ForCandidates(int layer, double q, F&& f) const {
  if (!detail::Finite(q)) {
    for (const Entry& e : all_)
      if (e.layer == layer) f(e.id);
    return;
  }
  for (const Entry& e : unbucketed_)
    if (e.layer == layer) f(e.id);
  std::int64_t lo = 0, hi = 0;
  RelativeBucketRange(q, lo, hi);
  for (std::int64_t b = lo; b <= hi; ++b) {
    const auto it = buckets_.find(Key{layer, b});
    if (it == buckets_.end()) continue;
    for (const int id : it->second)
      f(id);
  }
}

} // namespace quelmar

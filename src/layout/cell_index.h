// Duplicate-cell lookup for the mesher: whether a list already holds a cell whose footprint
// equals a query's (IsEqualRel on every coordinate, same interface), found through buckets
// instead of a scan, so that meshing many shapes stays linear. Lengths in metres.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace quelmar {

// Corners (x1, z1)-(x2, z2) of a cell on interface dLayer.
struct TCellFootprint {
  double x1 = 0, z1 = 0, x2 = 0, z2 = 0;
  int dLayer = 0;
};

// IsEqualRel on all four coordinates, same interface.
bool SameCellFootprint(const TCellFootprint& a, const TCellFootprint& b);

// Footprints bucketed on (interface, x1, z1). A bucket is wider than any tolerance window of the
// coordinates seen, so a query probes at most three buckets per axis and the exact test decides;
// a coordinate too large for the buckets (or not finite) goes to a short list scanned every time.
class TCellFootprintIndex {
public:
  void Clear();
  void Add(const TCellFootprint& f);
  bool Contains(const TCellFootprint& q) const;
  std::size_t Size() const { return footprints_.size(); }
  const TCellFootprint& At(std::size_t i) const { return footprints_[i]; }

private:
  struct Key {
    int dLayer;
    std::int64_t bx, bz;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  static bool Bucketable(double v);
  std::int64_t Bucket(double v) const;
  void Rebucket(double width);
  void Insert(std::size_t i);

  double width_ = 0; // bucket width [m]; 0 before the first footprint
  std::vector<TCellFootprint> footprints_;
  std::unordered_map<Key, std::vector<std::size_t>, KeyHash> buckets_;
  std::vector<std::size_t> unbucketed_;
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

} // namespace quelmar

// A bucket grid over axis-parallel boxes of the layout plane (x, and y holding the layout's z),
// for finding which boxes may meet a given one without testing every pair: the layout's contact
// search and the imports' overlap skip use it as a pre-filter before their exact tests. Lengths
// in the caller's unit; boxes are closed. Boxes are numbered 0, 1, ... in the order they are
// added. Nothing throws but allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "numerics/geometry.h"

namespace quelmar {

struct TBox {
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
};

// The bounding box of count vertices, widened by pad on every side (count 0: an empty box at 0).
TBox BoundsOf(const TRealPoint* points, int count, double pad = 0);

class TBoxIndex {
public:
  // Buckets of cellX x cellY; sizes that are not positive and finite make one bucket of everything.
  TBoxIndex(double cellX, double cellY);
  // Bucket sizes suited to these boxes (about their typical size), with the boxes added in order.
  static TBoxIndex Of(const std::vector<TBox>& boxes);

  // Adds a box and returns its number. A box with a coordinate that is not finite meets every
  // query, so that a pre-filter never drops a pair an exact test would keep.
  int Add(const TBox& box);
  std::size_t Size() const { return boxes_.size(); }
  // The numbers of the added boxes that meet `box` (closed; boxes that are not finite always),
  // ascending, each once.
  void Query(const TBox& box, std::vector<int>& out) const;

private:
  bool CellRange(const TBox& box, std::int64_t& i0, std::int64_t& i1, std::int64_t& j0,
                 std::int64_t& j1) const;
  static std::uint64_t Key(std::int64_t i, std::int64_t j);

  double cellX_ = 0, cellY_ = 0;
  bool bucketed_ = false;
  std::vector<TBox> boxes_;
  std::unordered_map<std::uint64_t, std::vector<int>> buckets_;
  std::vector<int> unbucketed_; // boxes too wide for the buckets, or not finite
};

} // namespace quelmar

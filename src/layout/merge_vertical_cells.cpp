// Nested vertical cells of one interface: of two, the inner one goes (or the outer one, in the
// projects of versions 7 to 10). The rule is the one of a search that takes the first nested pair
// in list order (outer cell first, then inner), removes one of the two and searches again from the
// start. Here the nested pairs are found once through buckets, and the searches are played on
// them alone: the same cells go in the same order, while the work grows with the cells and the
// pairs, not with the square of the cells.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "layout/cell_index.h"
#include "layout/mesh_cleanup.h"
#include "layout/port_renumbering.h"

namespace quelmar {

namespace {

constexpr double kSlack = 1e-9; // [m] a cell this far over another's edge still lies within it

bool Within(const TElListaJy& inner, const TElListaJy& outer) {
  ++MeshComparisons();
  return inner.Infx >= outer.Infx - kSlack && inner.Supx <= outer.Supx + kSlack &&
         inner.infz >= outer.infz - kSlack && inner.supz <= outer.supz + kSlack;
}

// Cells are bucketed as outer cells by size class: a cell (grown by twice the slack) of size at
// most 2^e lies in at most 2 x 2 buckets of side 2^e. A cell within another holds its own middle,
// so the middle's bucket of every class present on the interface holds every cell around it.
// Cells that are not finite, turned inside out or very far out are compared with every cell.
constexpr double kMargin = 2 * kSlack;
constexpr double kFarOut = 1e9; // [m] beyond this, bucket numbers of the finest classes overflow

bool Bucketable(const TElListaJy& c) {
  for (const double v : {c.Infx, c.Supx, c.infz, c.supz})
    if (!(std::fabs(v) <= kFarOut)) return false;
  return c.Supx >= c.Infx && c.supz >= c.infz;
}

struct Key {
  int layer, sizeClass;
  std::int64_t bx, bz;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  std::size_t operator()(const Key& k) const {
    std::uint64_t h = static_cast<std::uint64_t>(k.bx) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint64_t>(k.bz) * 0xC2B2AE3D27D4EB4Full;
    h ^= (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.layer)) << 20) ^
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.sizeClass));
    h ^= h >> 29;
    return static_cast<std::size_t>(h * 0xBF58476D1CE4E5B9ull);
  }
};

std::int64_t BucketOf(double v, double side) {
  return static_cast<std::int64_t>(std::floor(v / side));
}

// Every (outer, inner) of the list: two cells of one interface, the inner one within the outer.
std::vector<std::pair<int, int>> NestedPairs(const TJyList& list) {
  const int n = static_cast<int>(list.size());
  std::unordered_map<Key, int, KeyHash> buckets; // the last cell of each bucket
  std::vector<int> before;                       // per registration: the one before in its bucket
  std::vector<int> registered;                   // per registration: its cell
  std::map<int, std::set<int>> classesOf;        // per interface
  std::vector<int> odd;                          // compared with every cell
  for (int k = 0; k < n; ++k) {
    const TElListaJy& c = *list[static_cast<std::size_t>(k)];
    if (!Bucketable(c)) {
      odd.push_back(k);
      continue;
    }
    const double x0 = c.Infx - kMargin, x1 = c.Supx + kMargin, z0 = c.infz - kMargin, z1 = c.supz + kMargin;
    int e = 0;
    std::frexp(std::max(x1 - x0, z1 - z0), &e); // the size is below 2^e
    const double side = std::ldexp(1.0, e);
    classesOf[c.mDLayer].insert(e);
    for (std::int64_t bx = BucketOf(x0, side); bx <= BucketOf(x1, side); ++bx)
      for (std::int64_t bz = BucketOf(z0, side); bz <= BucketOf(z1, side); ++bz) {
        const auto [last, added] =
            buckets.try_emplace(Key{c.mDLayer, e, bx, bz}, static_cast<int>(registered.size()));
        before.push_back(added ? -1 : last->second);
        if (!added) last->second = static_cast<int>(registered.size());
        registered.push_back(k);
      }
  }
  std::vector<std::pair<int, int>> pairs;
  for (int k = 0; k < n; ++k) {
    const TElListaJy& inner = *list[static_cast<std::size_t>(k)];
    if (!Bucketable(inner)) continue;
    const auto classes = classesOf.find(inner.mDLayer);
    if (classes == classesOf.end()) continue;
    const double mx = (inner.Infx + inner.Supx) / 2, mz = (inner.infz + inner.supz) / 2;
    for (const int e : classes->second) {
      const double side = std::ldexp(1.0, e);
      const auto b = buckets.find(Key{inner.mDLayer, e, BucketOf(mx, side), BucketOf(mz, side)});
      if (b == buckets.end()) continue;
      for (int r = b->second; r >= 0; r = before[static_cast<std::size_t>(r)]) {
        const int o = registered[static_cast<std::size_t>(r)];
        if (o != k && Within(inner, *list[static_cast<std::size_t>(o)])) pairs.emplace_back(o, k);
      }
    }
  }
  std::vector<char> isOdd(static_cast<std::size_t>(n), 0);
  for (const int a : odd)
    isOdd[static_cast<std::size_t>(a)] = 1;
  for (const int a : odd) {
    const TElListaJy& ca = *list[static_cast<std::size_t>(a)];
    for (int b = 0; b < n; ++b) {
      if (b == a || (isOdd[static_cast<std::size_t>(b)] && b < a)) continue; // odd pairs once
      const TElListaJy& cb = *list[static_cast<std::size_t>(b)];
      if (ca.mDLayer != cb.mDLayer) continue;
      if (Within(cb, ca)) pairs.emplace_back(a, b);
      if (Within(ca, cb)) pairs.emplace_back(b, a);
    }
  }
  return pairs;
}

// The cells the searches remove, in the order they go: each search finds the first outer cell
// (in list order) that still holds another, and its first inner one.
std::vector<int> RemovalOrder(const std::vector<std::pair<int, int>>& pairs, bool keepInner) {
  std::map<int, std::set<int>> inners, outers; // by outer, by inner
  for (const auto& [o, i] : pairs) {
    inners[o].insert(i);
    outers[i].insert(o);
  }
  std::vector<int> order;
  while (!inners.empty()) {
    const auto& [o, held] = *inners.begin();
    const int gone = keepInner ? o : *held.begin();
    order.push_back(gone);
    if (const auto it = inners.find(gone); it != inners.end()) {
      for (const int i : it->second)
        outers[i].erase(gone);
      inners.erase(it);
    }
    if (const auto it = outers.find(gone); it != outers.end()) {
      for (const int o2 : it->second) {
        auto held2 = inners.find(o2);
        held2->second.erase(gone);
        if (held2->second.empty()) inners.erase(held2);
      }
      outers.erase(it);
    }
  }
  return order;
}

void MergeJy(TJyList& list, TPortList& ports, NfyType& vDimY, bool keepInner) {
  const std::vector<int> order = RemovalOrder(NestedPairs(list), keepInner);
  if (order.empty()) return;
  const int n = static_cast<int>(list.size());
  std::vector<char> gone(static_cast<std::size_t>(n), 0);
  for (const int k : order) {
    gone[static_cast<std::size_t>(k)] = 1;
    AddToLevel(vDimY, LevelOfDLayer(list[static_cast<std::size_t>(k)]->mDLayer), -1);
  }
  ForgetRemovedCells(
      ports, [](const TEdgePort& p) { return p.kind == TKindPort::kVia; }, TEraseEntry::First, n, order);
  std::size_t kept = 0;
  for (std::size_t k = 0; k < list.size(); ++k)
    if (!gone[k]) list[kept++] = std::move(list[k]);
  list.resize(kept);
}

} // namespace

void MergeJyCells(TJyList& list, TPortList& ports, NfyType& vDimY) {
  MergeJy(list, ports, vDimY, false);
}

void MergeJyCellsV10(TJyList& list, TPortList& ports, NfyType& vDimY) {
  MergeJy(list, ports, vDimY, true);
}

} // namespace quelmar

// Positions 0..n-1 of a list, each marked or not, with the count of marked positions before any
// position and the k-th marked position, both in log n (a Fenwick tree). The clean-up follows
// with it where the cells of a list stand while it removes or inserts cells in its mind only.
#pragma once

#include <cstddef>
#include <vector>

namespace quelmar {

class TPositionTree {
public:
  // n positions, all marked or none.
  TPositionTree(int n, bool marked) : tree_(static_cast<std::size_t>(n) + 1, 0), n_(n) {
    if (!marked) return;
    for (int i = 1; i <= n; ++i) {
      tree_[static_cast<std::size_t>(i)] += 1;
      const int parent = i + (i & -i);
      if (parent <= n) tree_[static_cast<std::size_t>(parent)] += tree_[static_cast<std::size_t>(i)];
    }
  }
  // Marks (+1) or unmarks (-1) position p; the caller keeps each position marked at most once.
  void Add(int p, int delta) {
    for (int i = p + 1; i <= n_; i += i & -i)
      tree_[static_cast<std::size_t>(i)] += delta;
  }
  // Marked positions below p.
  int Before(int p) const {
    int sum = 0;
    for (int i = p; i > 0; i -= i & -i)
      sum += tree_[static_cast<std::size_t>(i)];
    return sum;
  }
  // The marked position with k marked ones before it; n when there are not k + 1.
  int Nth(int k) const {
    int p = 0;
    int step = 1;
    while (step * 2 <= n_)
      step *= 2;
    for (; step > 0; step /= 2)
      if (p + step <= n_ && tree_[static_cast<std::size_t>(p + step)] <= k) {
        p += step;
        k -= tree_[static_cast<std::size_t>(p)];
      }
    return p; // 0-based: the (p + 1)-th position
  }

private:
  std::vector<int> tree_;
  int n_;
};

} // namespace quelmar

/*
 * Renumbers the cell positions that ports keep in ListaIndici after a batch of cells has left a
 * list. ForgetRemovedCells maps entries through one old-to-new table where EntriesFollowCells
 * holds, and otherwise replays the removals with ForgetCell at the positions PositionsAtRemoval
 * gives.
 */
#include "layout/port_renumbering.h"

#include <algorithm>
#include <cstddef>

#include "layout/position_tree.h"

namespace quelmar {

void ForgetCell(std::vector<int>& entries, int p, TEraseEntry erase) {
  auto named = entries.end();
  // The entry is picked before the values shift: with p = 3, an entry 4 becomes 3 below and would
  // pass for the removed cell.
  if (erase == TEraseEntry::First)
    named = std::find(entries.begin(), entries.end(), p);
  else
    for (auto it = entries.begin(); it != entries.end(); ++it)
      if (*it == p) named = it;
  for (int& e : entries)
    if (e > p) --e;
  if (named != entries.end()) entries.erase(named);
}

std::vector<int> PositionsAtRemoval(const std::vector<int>& order, int size) {
  TPositionTree gone(size, false);
  std::vector<int> positions;
  positions.reserve(order.size());
  for (const int p : order) {
    // For order {2, 5, 3} the result is {2, 4, 2}: cells 5 and 3 each had one lower position gone
    // by their turn.
    positions.push_back(p - gone.Before(p));
    gone.Add(p, 1);
  }
  return positions;
}

bool EntriesFollowCells(const std::vector<int>& entries, int size, std::vector<int>& seen, int stamp) {
  for (const int e : entries) {
    if (e < 0 || e >= size || seen[static_cast<std::size_t>(e)] == stamp) return false;
    seen[static_cast<std::size_t>(e)] = stamp;
  }
  return true;
}

void ForgetRemovedCells(TPortList& ports, const std::function<bool(const TEdgePort&)>& which,
                        TEraseEntry erase, int size, const std::vector<int>& order) {
  if (order.empty()) return;
  // Where each cell that stays ends up; -1 for the removed ones.
  std::vector<int> newPosition(static_cast<std::size_t>(size), 0);
  for (const int p : order)
    newPosition[static_cast<std::size_t>(p)] = -1;
  for (int p = 0, next = 0; p < size; ++p)
    if (newPosition[static_cast<std::size_t>(p)] != -1) newPosition[static_cast<std::size_t>(p)] = next++;
  std::vector<int> seen(static_cast<std::size_t>(size), 0);
  std::vector<int> positions; // at removal, for ports whose entries do not follow cells
  int stamp = 0;
  for (auto& port : ports) {
    if (!which(*port)) continue;
    std::vector<int>& v = port->ListaIndici;
    // A fresh stamp per port makes older marks in seen count as unseen, even those of a check that
    // stopped early, so seen needs no clearing.
    if (EntriesFollowCells(v, size, seen, ++stamp)) {
      std::size_t kept = 0;
      for (const int e : v)
        if (const int to = newPosition[static_cast<std::size_t>(e)]; to >= 0) v[kept++] = to;
      v.resize(kept);
      continue;
    }
    // Since order is not empty here, empty positions means not computed yet.
    if (positions.empty()) positions = PositionsAtRemoval(order, size);
    for (const int p : positions)
      ForgetCell(v, p, erase);
  }
}

} // namespace quelmar

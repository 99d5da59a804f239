// The ports' cell positions when the clean-up takes several cells out of a list at once: the
// result is the one of taking them out one by one, each removal erasing one entry that names the
// cell and moving the higher positions down. Where a port's entries name distinct cells of the
// list (as the mesher makes them), each entry follows its cell; any other port has the removals
// played on it one by one.
#pragma once

#include <functional>
#include <vector>

#include "layout/port.h"

namespace quelmar {

// Which entry naming a removed cell goes: the first (vertical cells' via ports) or the last (half
// rooftops' edge ports).
enum class TEraseEntry { First, Last };

// One removal on one port's entries: the entry naming cell p goes, higher entries move down.
void ForgetCell(std::vector<int>& entries, int p, TEraseEntry erase);

// The positions the cells removed from a list of `size` had when each went: `order` holds their
// positions in the list as it was, in the order they went.
std::vector<int> PositionsAtRemoval(const std::vector<int>& order, int size);

// Whether every entry names a distinct position in 0..size-1 (`seen` is scratch space of at
// least `size` elements, all below `stamp`; it is left below stamp + 1).
bool EntriesFollowCells(const std::vector<int>& entries, int size, std::vector<int>& seen, int stamp);

// The ports `which` selects after the cells at `order` (positions in the list of `size` as it was,
// in the order they went) were removed one by one.
void ForgetRemovedCells(TPortList& ports, const std::function<bool(const TEdgePort&)>& which,
                        TEraseEntry erase, int size, const std::vector<int>& order);

} // namespace quelmar

/*
 * Turns an interface number into its level, changes the count kept for a level, and finds the port
 * slot that feeds a shape at a given line.
 */
#include "layout/mesh_cleanup.h"

#include "layout/solver_values.h"
#include "numerics/geometry.h"

namespace quelmar {

int LevelOfDLayer(int dLayer) {
  return NSubs - dLayer - 1;
}

void AddToLevel(NfyType& counts, int level, int delta) {
  if (LevelInRange(level)) counts[static_cast<std::size_t>(level - 1)] += delta;
}

int FeedingPortSlot(const TMyShape& s, const TPortList& ports, int mDLayer, double peak, TRealPoint foot,
                    bool horizontal) {
  const int slot = horizontal ? s.InternalPortH : s.InternalPortV;
  // Covers a shape without such a port, whose slot is negative, before the slot indexes the list
  // below.
  if (slot < 0 || slot >= static_cast<int>(ports.size()) || s.DLayer != mDLayer) return -1;
  const double line = (horizontal ? s.Posx : s.Posy) + ports[static_cast<std::size_t>(slot)]->PosInHostCond;
  if (!IsEqualRel(line, peak)) return -1;
  if (!PointInPolygon(foot.x, foot.y, s.RPoints.data(), static_cast<int>(s.RPoints.size()))) return -1;
  return slot;
}

} // namespace quelmar

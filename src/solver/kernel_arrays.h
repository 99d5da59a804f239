// Per-level arrays shared by the box-mode transforms and the stack Green's function. Like the
// mesher's per-level counts (NfyType), every per-level array holds level L (1 = the highest
// conductor level) at element L - 1; the helpers below keep that shift in one place.
#pragma once

#include <array>

#include "layout/cells.h"

namespace quelmar {

// Per-level real values (the sub-layer factor NfFactorLevel, the thickness HLevel [m]).
using LevelRealArray = std::array<double, MaxLevels>;

inline int LevelValue(const NfyType& a, int level) {
  return a[level - 1];
}
inline double LevelValue(const LevelRealArray& a, int level) {
  return a[level - 1];
}

} // namespace quelmar

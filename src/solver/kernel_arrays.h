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

// The conductor levels of one run (level l at element l - 1), from the layer NSubs - 1 - l each
// lies at the bottom of: their count, whether planar levels alternate with vertical-current
// levels (2.5D), each level's vertical sub-sections, thickness [m] and outer sub-section
// fraction, and its first global sub-level. Computed once per run from the run's stack
// (LevelTablesOf) and read by the numbering, the stack routines and the fill of the main
// structure and of the de-embedding standards alike (they lie in the same stack).
struct TLevelTables {
  int NumConductorLevels = 0;
  bool Mode25D = false;
  NfyType NfyLevel{};
  LevelRealArray HLevel{};
  LevelRealArray NfFactorLevel{};
  NfyType LevelSubStart{};
};

} // namespace quelmar

// The lowest frequency a structure can be computed at. Z = j omega L + P / (j omega): the fill sums
// the current part and the charge part of every entry into one number, and as the frequency falls
// the charge part swamps the current part in double precision; the finer the cells, the larger the
// charge part of their entries. A run below the limit of its finest cells would return a line that
// should be a near short as a capacitor, or fail as "not passive", so it is refused instead, once
// the mesh has given its cells and before anything is filled. Measurements and the rule:
// docs/architecture.md, "The lowest frequency".
#pragma once

#include <string>

#include "layout/mesh_structure.h"

namespace quelmar {

// (k0 x the finest cell's length) at the limit: at and above it the results of the measured lines
// stay within 0.3 % of their low-frequency scaling.
inline constexpr double MinWavenumberCellProduct = 2.5e-7;

// [GHz] The lowest frequency a mesh whose finest cells are `finest` can be computed at; 0 when it
// holds no cell.
double LowestFrequencyGHz(const TFinestCells& finest);

// The refusal of a run whose lowest frequency `lowestGHz` (a sweep's start, or the lowest of its
// own list, as `ownFrequencyList` says) lies below LowestFrequencyGHz(finest), naming that limit
// in GHz and in Hz, and the finest cell in the project's length unit; empty otherwise.
std::string LowFrequencyFault(double lowestGHz, const TFinestCells& finest, bool ownFrequencyList);

// [GHz] The lowest frequency the present project asks for: the lowest of UserFrequencyList with
// `ownFrequencyList` (infinite when it is empty), else the sweep's start FMinGHz (its stop is not below it).
double LowestAskedFrequencyGHz(bool ownFrequencyList);

} // namespace quelmar

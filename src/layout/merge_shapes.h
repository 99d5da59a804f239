// Merging two shapes of one layer into one polygon: the outer outline of their union is traced
// along both outlines and given to the first shape. The second shape is never changed (removing
// it is the caller's task). Failure is reported through the result and a message; on failure
// neither shape changes. Vertices in metres.
#pragma once

#include <string>

#include "layout/shape.h"

namespace quelmar {

// True when `first` now holds the merged outline (as a polygon). `message` is emptied first and
// holds the reason on failure.
bool MergeShapes(TMyShape& first, TMyShape& second, std::string& message);

inline constexpr const char* MergeDifferentLayersText =
    "Merge not performed: the two objects are not on the same layer";
inline constexpr const char* MergeWithPortsText =
    "Merge not performed: Cannot merge shapes with attached ports";
inline constexpr const char* MergeFailedText = "Merge Algorithm Failed";

} // namespace quelmar

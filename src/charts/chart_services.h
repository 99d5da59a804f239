// What the chart windows ask of later layers, filled at start-up by the layer that can do it
// (unset: the command is not available in this program).
#pragma once

#include <functional>
#include <string>

namespace quelmar {

// A chart's request for an interpolated data set: the source selected in the window and the
// window's boxes that choose its input.
struct TInterpolatedSetRequest {
  int Source = 0;         // 0 the current simulation, k >= 1 external data set k - 1
  std::string SourceText; // the selector's item (a data set's file name with its folder)
  bool DeEmbedded = false;
  bool ToPort = false; // de-embedding referred to the ports
  bool FromZ = false;  // fit Z = Y^-1 instead of Y
};

struct TChartServices {
  // Fits the source on a uniform grid, registers the result as a new external data set written
  // beside its origin and lists it in every chart's source selector. False when nothing was
  // added (the user has been told why).
  std::function<bool(const TInterpolatedSetRequest&)> AddInterpolatedDataSet;
};
extern TChartServices ChartServices;

} // namespace quelmar

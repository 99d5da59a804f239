// Interpolated data sets: a source of network data (the current simulation, raw or de-embedded,
// or an external data set) fitted element by element with the rational fit and evaluated on a
// uniform grid of its band becomes a new external data set, written as a Touchstone Y file
// beside its origin and listed in the data browser like a loaded file. Frequencies in GHz,
// matrices are admittances [S]. Failures are told in message boxes and leave nothing behind.
#pragma once

#include <string>
#include <vector>

#include "charts/chart_services.h"
#include "design/rational_fit.h"
#include "netdata/network_store.h"

namespace quelmar {

inline constexpr const char* NoDataForInterpolationText = "No data available for interpolation";

// points frequencies from f0 to f1 (either order) in equal steps; the last is f1 itself. One
// input frequency (f0 = f1) gives points copies of it. points is taken within 5 .. 10000.
std::vector<double> InterpolationGrid(double f0, double f1, int points);

// Fits the requested source and evaluates the fit at InterpolationGrid(first, last, points) of
// its frequencies, then stores the result (StoreYDataSet) under
// TFmInterpolate::DataFileName(base, ports), base = the project file for the current simulation,
// else the source's own file. True when the data set was added. The fit's Origin names the source.
bool AddInterpolatedDataSet(TRationalFit& fit, int points, const TInterpolatedSetRequest& request);

// What a fit of the data source `item` (0: the current simulation, i >= 1: external source i - 1)
// is made of, as the store holds it now.
TFitOrigin FitOriginOfSource(int item);
// Whether what a fit was made of is still held as it was: the current simulation's results
// unchanged since and current (SimulationResultsCurrent), or the data set still loaded. A fit of
// anything else (Unknown) is of nothing held.
bool FitOriginHeld(const TFitOrigin& origin);
// What a reader of a fit's coefficients says when they belong to results no longer held.
inline constexpr const char* FitOfReplacedResultsText =
    "The last fit was made of results the program no longer holds (computed again, reloaded or "
    "unloaded since): run the Zentrix simulation or the interpolation again to save its coefficients";

} // namespace quelmar

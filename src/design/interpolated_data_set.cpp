#include "design/interpolated_data_set.h"

#include <algorithm>
#include <utility>

#include "design/adaptive_sweep.h"
#include "layout/port.h"
#include "netdata/data_browser.h"
#include "netdata/source_choice.h"
#include "netdata/stored_results.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

std::vector<double> InterpolationGrid(double f0, double f1, int points) {
  const int n = std::clamp(points, 5, 10000);
  const double df = (f1 - f0) / (n - 1);
  std::vector<double> grid(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k)
    grid[static_cast<std::size_t>(k)] = f0 + k * df;
  // The band edge itself, not f0 + (n - 1) df rounded past it.
  grid.back() = f1;
  return grid;
}

bool AddInterpolatedDataSet(TRationalFit& fit, int points, const TInterpolatedSetRequest& request) {
  const bool current = request.Source == 0;
  const auto noData = [] {
    MessageDlg(NoDataForInterpolationText, mtError, {mbOK}, 0);
    return false;
  };
  if (current && FrequencyList.empty()) return noData();
  const TChosenData data = ChosenSourceData(request.Source, request.DeEmbedded, request.ToPort);
  // The chart may still draw results computed before the structure changed: no set is made of them.
  if (data.OutOfDate) {
    MessageDlg(ResultsOutOfDateText, mtInformation, {mbOK}, 0);
    return false;
  }
  if (!data.Available) return noData();
  // The current simulation is fitted for the layout's ports; results of a structure with fewer
  // ports than the layout has now do not hold them.
  const int ports = current ? static_cast<int>(ListaPorte.size()) : data.Ports;
  std::vector<PComplexMatrix> input;
  for (const OwnedComplexMatrix& m : *data.Matrices) {
    if (m.Rows() < ports || m.Cols() < ports) return noData();
    input.push_back(m.Get());
  }

  const std::vector<double>& freqs = *data.Frequencies;
  std::vector<double> grid;
  if (!freqs.empty()) grid = InterpolationGrid(freqs.front(), freqs.back(), points);
  MatrixList fitted;
  std::vector<PComplexMatrix> out;
  for (std::size_t q = 0; q < grid.size(); ++q) {
    fitted.emplace_back(std::max(ports, 1), std::max(ports, 1));
    out.push_back(fitted.back().Get());
  }
  // The source as it was read: anything that replaces it from here on leaves the fit behind.
  const TFitOrigin origin = FitOriginOfSource(request.Source);
  int result = FitOk;
  {
    // A macro-model build may be keeping every element's coefficients of its own sweep (sized for
    // its structure) while a chart runs this command: this fit keeps none of them.
    struct Restore {
      TRationalFit& fit;
      bool keep;
      ~Restore() { fit.storeCoeff = keep; }
    } restore{fit, std::exchange(fit.storeCoeff, false)};
    fit.Origin = {}; // until the fit is whole
    result = fit.CreateInterpolatedDataSET(input, freqs, ports, false, grid, false, request.FromZ, out);
    fit.Origin = origin;
  }
  // One input point is enough for a fit of the current simulation in the x-y chart's wording.
  if (result == FitNoData)
    MessageDlg(current ? "Not enough data to interpolate (min 1 freq points)" : NotEnoughDataText,
               mtInformation, {mbOK}, 0);
  else if (result == FitSolveFailed)
    MessageDlg(InterpolationFailedText, mtInformation, {mbOK}, 0);
  if (result != FitOk) return false;

  const std::string name =
      TFmInterpolate::DataFileName(current ? ProjectFileName : request.SourceText, ports);
  StoreYDataSet(name, std::move(fitted), std::move(grid), ports);
  return true;
}

TFitOrigin FitOriginOfSource(int item) {
  if (item == 0) return {TFitOrigin::TKind::Simulation, SimulationResultsGeneration()};
  const auto k = static_cast<std::size_t>(item - 1);
  if (item < 1 || k >= ExtDataSources.size()) return {};
  return {TFitOrigin::TKind::DataSet, ExtDataSources[k].Serial};
}

bool FitOriginHeld(const TFitOrigin& origin) {
  switch (origin.Kind) {
  case TFitOrigin::TKind::Simulation:
    return origin.Id == SimulationResultsGeneration() && SimulationResultsCurrent();
  case TFitOrigin::TKind::DataSet:
    return DataSourceHeld(origin.Id);
  case TFitOrigin::TKind::Unknown:
    break;
  }
  return false;
}

} // namespace quelmar

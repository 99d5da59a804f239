#include "design/adaptive_sweep.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "design/interpolated_data_set.h"
#include "design/optimizer_window.h"
#include "layout/cells.h"
#include "layout/port.h"
#include "layout/state.h"
#include "netdata/circuit_netlist.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "netdata/source_choice.h"
#include "netdata/stored_results.h"
#include "numerics/geometry.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/number_text.h"
#include "project/computation_command.h"
#include "solver/asymptotic_tail.h"
#include "solver/settings_section.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TFmInterpolate FmInterpolate;
TInterpolateServices InterpolateServices;

bool TAdaptiveSweepHost::Compute() {
  // The desktop reaches the command through its menu entry, which hands back no outcome.
  ForgetComputationOutcome();
  TOptimizerHost().Compute();
  return LastComputationOutcome() == TComputationOutcome::Ran;
}

int TAdaptiveSweepHost::PortCount() const {
  return static_cast<int>(ListaPorte.size());
}

void TAdaptiveSweepHost::AddTraceOnFirstChart(const std::string& setName) {
  if (InterpolateServices.AddTraceOnFirstChart) InterpolateServices.AddTraceOnFirstChart(setName);
}

void TAdaptiveSweepHost::SetTraySweepIcons(bool on) {
  if (InterpolateServices.SetTraySweepIcons) InterpolateServices.SetTraySweepIcons(on);
}

namespace {

int InRange(int v, int lo, int hi, int fallback) {
  return v >= lo && v <= hi ? v : fallback;
}

// Sets ZentrixRunning and the tray's sweep icons; clears both however the sweep ends.
class SweepGuard {
public:
  explicit SweepGuard(TAdaptiveSweepHost& host) : host_(host) {
    host_.SetTraySweepIcons(true);
    ZentrixRunning = true;
  }
  ~SweepGuard() {
    ZentrixRunning = false;
    try {
      host_.SetTraySweepIcons(false);
    } catch (...) {
      // A window that fails here must not hide the exception already on its way.
    }
  }
  SweepGuard(const SweepGuard&) = delete;
  SweepGuard& operator=(const SweepGuard&) = delete;

private:
  TAdaptiveSweepHost& host_;
};

void NotifyChanged() {
  if (InterpolateServices.Changed) InterpolateServices.Changed();
}

bool Among(const std::vector<double>& list, double f) {
  return std::any_of(list.begin(), list.end(), [f](double g) { return IsEqualRel(g, f); });
}

// The frequencies of the sweep's list whose results the store now holds.
std::vector<double> HeldOfList() {
  std::vector<double> held;
  int index = 0;
  for (double f : UserFrequencyList)
    if (FrequencyIndexExists(f, index) && !Among(held, f)) held.push_back(f);
  return held;
}

std::string GHzText(double f) {
  return FloatToStrF(f, FloatFormat::General, 8, 0);
}

} // namespace

TFmInterpolate::TFmInterpolate() {
  ConfirmLargeInput = [] { return MessageDlg(LargeInputQuestion, mtInformation, {mbYes, mbNo}, 0) == mrYes; };
}

void TFmInterpolate::BRunClick() {
  TAdaptiveSweepHost host;
  BRunClick(host);
}

void TFmInterpolate::BRunClick(TAdaptiveSweepHost& host) {
  // The menu command stays live while a run pumps messages: no sweep inside a sweep or a run.
  if (ZentrixRunning || SimulationRunning()) return;
  // The button comes back, and is shown back, however the sweep ends.
  struct Enable {
    TFmInterpolate& window;
    ~Enable() {
      window.BRunEnabled = true;
      try {
        NotifyChanged();
      } catch (...) {
        // A window that fails here must not hide the exception already on its way.
      }
    }
  } enable{*this};
  BRunEnabled = false;
  NotifyChanged();
  ZentrixEMFit2(host);
}

void TFmInterpolate::ErelErrExit() {
  double v = 0.0;
  if (TryStrToFloat(ErelErr, v)) ErelErr = FloatToStrF(std::max(v, 1e-6), FloatFormat::General, 8, 0);
}

void TFmInterpolate::SetEnumInterpPInSF(int points) {
  if (points == EnumInterpPInSF) return;
  EnumInterpPInSF = points;
  MarkProjectModified();
}

void TFmInterpolate::SetEMaxIterToFit(int passes) {
  if (passes == EMaxIterToFit) return;
  EMaxIterToFit = passes;
  MarkProjectModified();
}

void TFmInterpolate::SetCbFaster(bool checked) {
  if (checked == CbFaster) return;
  CbFaster = checked;
  MarkProjectModified();
}

void TFmInterpolate::ErelErrEdited() {
  MarkProjectModified();
}

std::string StartPointsTooCloseText(double a, double b, double fmin, double fmax) {
  return "Unable to start the Zentrix simulation: its starting points " + GHzText(a) + " and " + GHzText(b) +
         " GHz are too close for the program to tell them apart; widen the band from " + GHzText(fmin) +
         " to " + GHzText(fmax) + " GHz or lower the Number of Starting points";
}

int TFmInterpolate::Fit(int ports, const std::vector<double>& computed, const std::vector<double>& grid,
                        const std::vector<PComplexMatrix>& fitted) {
  // The fit works on the store's results, de-embedded when standards exist for the ports' sides,
  // at the sweep's own frequencies: the store may hold others of the structure.
  const TChosenData data = ChosenSourceData(0, deembAvailable());
  if (!data.Available) return FitNoData;
  std::vector<PComplexMatrix> input;
  std::vector<double> frequencies;
  for (std::size_t k = 0; k < data.Matrices->size() && k < data.Frequencies->size(); ++k) {
    const OwnedComplexMatrix& m = (*data.Matrices)[k];
    if (!Among(computed, (*data.Frequencies)[k])) continue;
    if (m.Rows() < ports || m.Cols() < ports) return FitNoData;
    input.push_back(m.Get());
    frequencies.push_back((*data.Frequencies)[k]);
  }
  if (input.empty()) return FitNoData;
  const TFitOrigin origin = FitOriginOfSource(0);
  Origin = {}; // until the fit is whole
  const int result =
      CreateInterpolatedDataSET(input, frequencies, ports, !ActiveBrickPresent, grid, false, false, fitted);
  Origin = origin;
  return result;
}

void TFmInterpolate::ZentrixEMFit2(TAdaptiveSweepHost& host) {
  const int ports = host.PortCount();
  iter = 0;
  LastDataFile.clear();
  ComputationsRun = 0;
  MeshesKept = 0;
  TailPasses = 0;
  Refused = false;
  const int tailPassesBefore = TailPassesComputed();
  const double tol = std::fabs(StrToFloat(ErelErr)); // a text that is no number ends the sweep here
  SweepGuard running(host);
  if (storeCoeff)
    for (TCoeffMatrix* m : {&AM, &AIM, &BM, &BIM})
      m->assign(static_cast<std::size_t>(ports), std::vector<TVector>(static_cast<std::size_t>(ports)));

  const double fmin = FMinGHz, fmax = FMaxGHz;
  // The list the next computation runs: the program's own, changed through its door.
  const auto frequencies = [](auto change) {
    EditFrequencyPlan([&](TFrequencyPlan& p) { change(p.UserFrequencyList); });
  };
  // Extrema at neighbouring grid points of a narrow sweep may lie closer than the store tells
  // frequencies apart: the list keeps the first, as the store would (the run refuses such a list).
  const auto add = [&](double f) {
    frequencies([&](std::vector<double>& l) {
      if (std::none_of(l.begin(), l.end(), [f](double g) { return IsEqualRel(g, f); })) l.push_back(f);
    });
  };
  const int starts = InRange(EnumStartP, 2, 30, 3);
  const double h = std::fabs(fmax - fmin) / (starts - 1);
  frequencies([&](std::vector<double>& l) {
    l.clear();
    for (int k = 0; k < starts; ++k)
      l.push_back(k + 1 == starts ? fmax : fmin + k * h);
  });
  // Starting points the store would take for one: the computation would refuse them as a list
  // the user never typed.
  for (std::size_t k = 1; k < UserFrequencyList.size(); ++k) {
    const double a = UserFrequencyList[k - 1], b = UserFrequencyList[k];
    if (a != b && IsEqualRel(a, b)) {
      Refused = true;
      LastResult = FitNoData;
      // Logged on the desktop too, as the computation's own refusals are.
      const std::string text = StartPointsTooCloseText(a, b, fmin, fmax);
      if (!IsUnattended() && !RunDialogsHeld()) LogAdd("Error: " + text);
      MessageDlg(text, mtError, {mbOK}, 0);
      return;
    }
  }

  const int points = InRange(EnumInterpPInSF, 5, 10000, 50);
  const double delta = std::fabs(fmax - fmin) / (points - 1);
  std::vector<double> grid;
  std::vector<OwnedComplexMatrix> fittedOwned;
  std::vector<PComplexMatrix> fitted;
  for (int k = 0; k < points; ++k) {
    grid.push_back(fmin + k * delta);
    fittedOwned.emplace_back(std::max(ports, 1), std::max(ports, 1));
    fitted.push_back(fittedOwned.back().Get());
  }
  std::vector<Complesso> previous(static_cast<std::size_t>(points));

  const TKeptMeshScope keptMesh;
  // Each pass rewrites the run's result files whole: they are replaced at once, as always, but
  // only those of the last pass need to reach the disk, once the passes are over (also when the
  // sweep is aborted or throws).
  std::optional<TDeferredSyncScope> passFiles(std::in_place);
  // What the sweep computed: the frequencies of its list the store holds after a computation that
  // ran and left the results valid. A refused computation ends the sweep: its box is the one
  // word, and what the store held before (another band's or structure's results) is never fitted.
  std::vector<double> computed;
  bool stopped = false;
  const auto computeAndFit = [&] {
    ++ComputationsRun;
    const bool ran = host.Compute();
    MeshesKept = keptMesh.Reuses();
    TailPasses = TailPassesComputed() - tailPassesBefore;
    if (!ran || !ResultsValid()) {
      stopped = true;
      Refused = !ran;
      computed.clear();
      return FitNoData;
    }
    computed = HeldOfList();
    return Fit(ports, computed, grid, fitted);
  };
  const auto Computed = [&computed](double f) { return Among(computed, f); };
  int result = computeAndFit();
  iter = 1;
  const int maxIter = InRange(EMaxIterToFit, 1, 100, 20);
  bool converged = false;
  bool halfStepAdded = false;
  int last = 0;
  while (result == FitOk && iter <= maxIter && !converged && !AbortRequested) {
    converged = true;
    last = CbFaster ? 0 : ports - 1;
    for (int r = 0; r <= last; ++r)
      for (int s = r; s <= last; ++s) {
        const TLocalExtrema e = FindLocalExtrema(fitted, r, s);
        for (const TIntVector* indices : {&e.maxIndices, &e.minIndices})
          for (int t : *indices) {
            const double f = grid[static_cast<std::size_t>(t)];
            if (Computed(f)) continue;
            converged = false;
            add(f);
          }
      }
    if (converged && iter == 1) {
      // Extrema on computed points only after the first fit says little: three points rarely
      // show the response's shape. One more point, between the first two grid points, keeps the
      // sweep going.
      converged = false;
      add(fmin + delta / 2);
      halfStepAdded = true;
    } else if (converged && !CbFaster) {
      double largest = 0.0;
      int at = -1;
      for (int g = 0; g < points; ++g) {
        if (Computed(grid[static_cast<std::size_t>(g)])) continue;
        const double now = MODULO(fitted[static_cast<std::size_t>(g)][0][0]);
        const double change =
            now <= 1e-20 ? 0.0 : std::fabs((MODULO(previous[static_cast<std::size_t>(g)]) - now) / now);
        if (at < 0 || change > largest) {
          largest = change;
          at = g;
        }
      }
      if (at >= 0 && largest > tol) {
        converged = false;
        add(grid[static_cast<std::size_t>(at)]);
      }
    }
    if (!converged) {
      frequencies([](std::vector<double>& l) { std::sort(l.begin(), l.end()); });
      for (int g = 0; g < points; ++g)
        previous[static_cast<std::size_t>(g)] = fitted[static_cast<std::size_t>(g)][0][0];
      result = computeAndFit();
    }
    ++iter;
  }

  if (CbReduce && !stopped) {
    if (!halfStepAdded) {
      frequencies([&](std::vector<double>& l) {
        ReduceFrequencyList(l, fitted, grid, last, fmin, fmax);
        std::sort(l.begin(), l.end());
      });
      MarkResultsStale(StaleResults | StaleResultFrequencies);
    }
    result = computeAndFit();
  }

  if (const int code = passFiles->Sync(); code != 0)
    LogAdd("Error: the result files could not all be written to disk: " + IOErrorMessage(code));
  passFiles.reset();

  LastResult = result;
  if (stopped) {
    // A refusal said why in its own box; a stop asked for needs none.
    if (!Refused && !AbortRequested) MessageDlg(SweepResultsNotValidText, mtError, {mbOK}, 0);
    return;
  }
  if (result == FitNoData) MessageDlg(NotEnoughDataText, mtInformation, {mbOK}, 0);
  if (result == FitSolveFailed) MessageDlg(InterpolationFailedText, mtInformation, {mbOK}, 0);
  if (iter > maxIter && !converged) MessageDlg(IterationsExceededText, mtInformation, {mbOK}, 0);
  if (result != FitOk || ports < 1) return;

  // The data set: the store takes the fitted matrices and the grid.
  const std::string name = DataFileName(ProjectFileName, ports);
  if (StoreYDataSet(name, std::move(fittedOwned), grid, ports)) LastDataFile = name;
  host.AddTraceOnFirstChart(ExtractFileName(name));
}

std::string TFmInterpolate::DataFileName(const std::string& projectFile, int ports) {
  const std::string base = ChangeFileExt(projectFile, "");
  const std::string tail = "~.y" + std::to_string(ports) + "p";
  const auto taken = [](const std::string& name) {
    const std::string key = UpperAscii(ExtractFileName(name));
    return FileExists(name) || DataSourceNamed(key);
  };
  std::string name = base + tail;
  for (int n = 1; taken(name); ++n)
    name = base + std::to_string(n) + tail;
  return name;
}

void TFmInterpolate::SaveCoeff() {
  // The coefficients are those of the results the last fit was made of: once those are out of
  // date, computed again, reloaded or unloaded, they are no one's held now.
  const bool fitted = !a.empty() || !b.empty() || !ai.empty() || !bi.empty();
  if (fitted && Origin.Kind != TFitOrigin::TKind::DataSet &&
      StoredSimulationResults() == TStoredResults::OutOfDate) {
    MessageDlg(ResultsOutOfDateText, mtInformation, {mbOK}, 0);
    return;
  }
  if (fitted && !FitOriginHeld(Origin)) {
    MessageDlg(FitOfReplacedResultsText, mtInformation, {mbOK}, 0);
    return;
  }
  const std::string folder = ExtractFileDir(ProjectFileName);
  if (!SaveCoeff(folder))
    MessageDlg("Writing of the coefficient files a.txt and b.txt in " + folder + " failed", mtError, {mbOK},
               0);
}

void TFmInterpolate::CollectSolverData(SolverSectionData& data) const {
  double tol = 0.0;
  data.ErelErr = TryStrToFloat(ErelErr, tol) ? std::fabs(tol) : 1e-4;
  data.EMaxIterToFit = EMaxIterToFit;
  data.EnumInterpPInSF = EnumInterpPInSF;
  data.CbFaster = CbFaster;
}

void TFmInterpolate::ShowSolverData(const SolverSectionData& data) {
  // Files of hosts without this window hold zeros: those give the defaults.
  ErelErr = data.ErelErr >= 1e-6 && std::isfinite(data.ErelErr)
                ? FloatToStrF(data.ErelErr, FloatFormat::General, 8, 0)
                : std::string("1e-4");
  EMaxIterToFit = InRange(data.EMaxIterToFit, 1, 100, 20);
  EnumInterpPInSF = InRange(data.EnumInterpPInSF, 5, 10000, 50);
  CbFaster = data.CbFaster;
}

void TFmInterpolate::ResetToDefaults() {
  // The last fit is the previous project's: Save Coefficients must not write it beside this one.
  for (TVector* v : {&x, &c, &a, &b, &ai, &bi})
    v->clear();
  for (TCoeffMatrix* m : {&AM, &BM, &AIM, &BIM})
    m->clear();
  M.clear();
  Fo = 0.0;
  Origin = {};
  EnumInterpPInSF = 50;
  EMaxIterToFit = 20;
  ErelErr = "1e-4";
  CbFaster = false;
}

} // namespace quelmar

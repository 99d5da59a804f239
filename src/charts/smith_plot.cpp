/*
 * Computes the traces of a Smith or polar chart window and keeps its panel, trace list and saved
 * settings in step. A panel change is stored in the selected trace's setup; PlotData then builds a
 * request, ComputeSmithTrace picks the data source and returns points and messages, and the points
 * go into that trace's series. Traces, SettingToTrace and ComboTraces are parallel lists, so an
 * entry must be inserted or erased in all three. AvoidUpdate marks a panel being loaded and
 * plotting_ a computation under way; PlotData does nothing while either is set.
 */
#include "charts/smith_plot.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "charts/chart_export.h"
#include "charts/chart_services.h"
#include "charts/far_field.h"
#include "charts/measurements.h"
#include "charts/small_matrix_kernels.h"
#include "layout/port.h"
#include "layout/port_excitation.h"
#include "layout/state.h"
#include "netdata/net_reports.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/deembed_standards.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

constexpr Complesso Zref50{50.0, 0.0};
constexpr double Pi = 3.141592653589793;
const std::string NumericalError = "Unable to complete the network parameter calculation; numerical error";
constexpr std::uint32_t kBlue = 0x0000FF, kYellow = 0xFFFF00;

void Push(SmithTraceResult& out, const Complesso& s) {
  out.X.push_back(WrappedPhase(s));
  out.Y.push_back(std::hypot(s.Re, s.Im));
}

// Port indices count from 0. The -1 of a window without ports fails here, and with n = 0 every
// pair fails.
bool PortsFit(const TIndexSetup& s, int n) {
  return s.TPort >= 0 && s.TPort < n && s.FPort >= 0 && s.FPort < n;
}

// Sweeps the frequencies of the current simulation and takes one S element from each. Points
// pushed before an exception stay in the result next to the error message.
void SmithCurrentSimulation(const SmithTraceRequest& rq, const TraceEnvironment& env, SmithTraceResult& out) {
  const TIndexSetup& s = rq.Setup;
  const ExportEnvironment& ex = env.Export;
  const ExportInputs inputs = env.Inputs ? env.Inputs(ex) : CurrentExportInputs(ex);
  const int n = inputs.Setup.n;
  // Only a warning: the sweep below still runs.
  if (n == 2 && ex.CbCalibration && (ex.CalibratePort1 || ex.CalibratePort2) && !ex.CalibrationOK)
    out.Messages.push_back(
        {TraceMessageKind::Warning,
         "The user required waveguide calibration cannot be performed: calibration data are "
         "not calculated at the same frequency points of the current e.m. simulation",
         false});
  if (!PortsFit(s, n)) return;
  try {
    TExportRoad road(inputs, DeembeddingDrawn(s.deembed, inputs), s.deembedToPort, rq.TE10, MeasS, env.awg,
                     RoadStyle::Chart);
    const int N = road.Count();
    // A single point makes no line, so its marker has to be switched on for the trace to be seen.
    if (N == 1) out.PointsVisible = true;
    for (int i = 0; i < N; ++i) {
      OwnedComplexMatrix S;
      char letter = 'S';
      double f = 0;
      // A false return ends the sweep and keeps the points so far, while a skipped frequency only
      // leaves a gap.
      if (!road.Compute(i, S, letter, f)) break;
      if (road.Skipped()) continue;
      Push(out, S[s.TPort][s.FPort]);
    }
  } catch (const std::exception&) {
    out.Messages.push_back({TraceMessageKind::Error, NumericalError, true});
  }
}

// Converts stored Y matrices to S at 50 ohm, one by one, and takes the chosen element. Both the
// current run's macromodel and the external sources come through here.
void SmithStoredSource(const TIndexSetup& s, const MatrixList& matrices, const std::vector<double>& freqs,
                       int n, SmithTraceResult& out) {
  // The shorter list sets the count, so a matrix without a frequency, or the reverse, is not
  // plotted.
  const std::size_t count = std::min(matrices.size(), freqs.size());
  if (count == 1) out.PointsVisible = true;
  if (n < 1 || !PortsFit(s, n)) return;
  try {
    // One result matrix and one scratch block serve all frequencies, so the loop does not allocate
    // them again at each point.
    OwnedComplexMatrix S(n, n);
    SmallMatrixWork kernels;
    for (std::size_t i = 0; i < count; ++i) { // file order, never sorted
      const OwnedComplexMatrix& Y = matrices[i];
      // A matrix smaller than n would be read out of range; it is passed over and the others are
      // still drawn.
      if (Y.Rows() < n || Y.Cols() < n) continue;
      kernels.YToS(S.Get(), Y.Get(), n, Zref50);
      Push(out, S[s.TPort][s.FPort]);
    }
  } catch (const std::exception&) {
    out.Messages.push_back({TraceMessageKind::Error, NumericalError, true});
  }
}

// Computes one cut of the far field at a single frequency and scales it to a maximum of 1. Points
// are added only after the whole cut is known, so an exception during the field sweep leaves the
// trace empty.
void SmithAntennaPattern(const SmithTraceRequest& rq, SmithTraceResult& out) {
  const TIndexSetup& s = rq.Setup;
  // The structure, its sense layer and its currents as the last run solved them.
  const TSolvedRun run = StoredSolvedRun();
  if (!run->SenseLayerOn) {
    out.Messages.push_back(
        {TraceMessageKind::Information,
         "A sense Layer (menu Actions/Add Sense Layer) is needed in order to have this plot "
         "available",
         false});
    return;
  }
  double fsel = 0;
  // Frequency text that is not a number, such as the empty text of an empty list, ends here
  // without a message.
  if (!TryStrToFloat(rq.FrequencyText, fsel)) return;
  try {
    const double omega = AngularFrequencyOfGHz(fsel); // [rad/s]
    // The pattern's own wave number: the solver's K0 belongs to the run and is not touched.
    const double k0 = K0PerGHz * fsel;
    // The panel's angle is an expression in degrees and holds the direction that is not swept.
    const double fixed = EvaluateExpression(s.AngleStr) * Pi / 180;
    // The stimulus is the "From Port"; r = 0 and V = 1 (the pattern is normalised anyway).
    const SenseLayerCells cells = SenseLayerOf(run, rq.FrequencyIndex, s.FPort, s.exciteMultiPort, 1.0);
    // The four kinds are: 0 sweeps theta and shows Etheta, 1 sweeps theta and shows Ephi, 2 sweeps
    // phi and shows Etheta, 3 sweeps phi and shows Ephi.
    const bool sweepTheta = s.AntennaMes == 0 || s.AntennaMes == 1;
    const bool thetaComponent = s.AntennaMes == 0 || s.AntennaMes == 2;
    const std::vector<double> angles = SmithAntennaAngles(s.AntennaMes);
    std::vector<double> values;
    double M = 0;
    for (double a : angles) {
      const FarField E = FarFieldComponents(0, k0, sweepTheta ? a : fixed, sweepTheta ? fixed : a,
                                            run->SenseLayerResistivity, omega, cells);
      const Complesso c = thetaComponent ? E.Etheta : E.Ephi;
      values.push_back(std::hypot(c.Re, c.Im));
      M = std::max(M, values.back());
    }
    // Guards the division below: a zero maximum has no scale, and an infinite one would flatten
    // the pattern.
    if (!(M > 0) || !std::isfinite(M)) {
      out.Messages.push_back(
          {TraceMessageKind::Information,
           "The far field is zero in every direction of this cut: there is no pattern to show", false});
      return;
    }
    for (std::size_t i = 0; i < angles.size(); ++i) {
      out.X.push_back(angles[i]);
      // Magnitudes of 2 and 4 become 0.5 and 1, so the strongest direction touches the outer
      // circle.
      out.Y.push_back(values[i] / M);
    }
  } catch (const std::exception&) {
    out.Messages.push_back({TraceMessageKind::Error, NumericalError, true});
  }
}

// Brings an index into 0..count - 1, or gives -1, no selection, for an empty list: 5 of 3 becomes
// 2, and -1 of 3 becomes 0.
int Clamped(int v, int count) {
  return count > 0 ? std::clamp(v, 0, count - 1) : -1;
}

} // namespace

// Gives 100 angles in radians. Theta starts at -pi/2 in steps of pi/100 and stops one step short
// of pi/2; phi has steps of 2 pi/99 and reaches both -pi and pi, so its curve closes.
std::vector<double> SmithAntennaAngles(int kind) {
  std::vector<double> a;
  const bool sweepTheta = kind == 0 || kind == 1;
  for (int i = 0; i < 100; ++i)
    a.push_back(sweepTheta ? i * Pi / 100 - Pi / 2 : i * 2 * Pi / 99 - Pi);
  return a;
}

// Tries the sources in a fixed order and uses the first that fits; if none does, the empty result
// clears the trace. Source 0 is the current simulation or its macromodel.
SmithTraceResult ComputeSmithTrace(const SmithTraceRequest& rq, const TraceEnvironment& env) {
  SmithTraceResult out;
  const TIndexSetup& s = rq.Setup;
  if (rq.Antenna && ProjectResults.ResultsAvailable) {
    SmithAntennaPattern(rq, out);
  } else if (s.source == 0 && ProjectResults.ResultsAvailable && !s.useMacroModel) {
    SmithCurrentSimulation(rq, env, out);
  } else if (s.source >= 1) {
    // Sources count from 1 here because 0 is the current simulation: source 1 is
    // ExtDataSources[0]. An index past the end gives no points.
    const auto k = static_cast<std::size_t>(s.source - 1);
    if (k < ExtDataSources.size())
      SmithStoredSource(s, ExtDataSources[k].Matrices, ExtDataSources[k].Frequencies,
                        ExtDataSources[k].PortCount, out);
  } else if (s.source == 0 && s.useMacroModel && env.MacroModel.Available) {
    const MacroModelSource& mm = env.MacroModel;
    // Fill must come before the lists are read, so that whatever it brings up to date is what gets
    // plotted.
    if (mm.Fill) mm.Fill();
    if (mm.Matrices && mm.Frequencies) SmithStoredSource(s, *mm.Matrices, *mm.Frequencies, mm.Ports, out);
  }
  return out;
}

TTraceProperties PropertiesOfPolarSeries(const TPolarDataSeries& s, const std::string& name) {
  TTraceProperties p;
  p.MarkerItem = MarkerOfPointKind(s.PointAttr().Kind);
  p.PenStyle = s.LineAttr().PenStyle;
  p.Thickness = s.LineAttr().Width;
  p.Name = name;
  p.ShowMarker = s.PointAttr().Visible;
  p.Color = s.LineAttr().Color;
  p.MarkerColor = s.PointAttr().BorderColor;
  p.FillColor = s.PointAttr().FillColor;
  // Only the horizontal size is reported, since ApplyPolarProperties sets both sizes from this one
  // value.
  p.MarkerSize = s.PointAttr().HSize;
  return p;
}

// Writes a property set onto a series. The attributes are read, changed and set back whole, so
// fields that the property set does not carry, such as the line's visibility, keep their values.
void ApplyPolarProperties(const TTraceProperties& p, TPolarDataSeries& s, bool withPenStyle) {
  TLineAttr line = s.LineAttr();
  TPointAttr pa = s.PointAttr();
  // The clamp keeps the table index within 0..6 whatever the property set holds.
  pa.Kind = PointKindOfMarker[static_cast<std::size_t>(std::clamp(p.MarkerItem, 0, 6))];
  if (withPenStyle) line.PenStyle = p.PenStyle;
  line.Width = p.Thickness;
  pa.Visible = p.ShowMarker;
  line.Color = p.Color;
  pa.BorderColor = p.MarkerColor;
  pa.FillColor = p.FillColor;
  pa.HSize = pa.VSize = p.MarkerSize; // square markers
  s.SetLineAttr(line);
  s.SetPointAttr(pa);
  s.SetLegend(p.Name);
}

// The dialog works on a copy, so a cancelled or absent dialog leaves both series and name as they
// were.
bool EditPolarSeriesProperties(TPolarDataSeries& series, std::string& name,
                               const std::function<bool(TTraceProperties&)>& dialog) {
  TTraceProperties p = PropertiesOfPolarSeries(series, name);
  if (!dialog || !dialog(p)) return false;
  ApplyPolarProperties(p, series, true);
  name = p.Name;
  return true;
}

// ---- window ----

TSmithPlot::TSmithPlot(bool polar) : Polar(polar) {
  SmithChart.SetLegendVisible(true);
  SmithChart.SetAxisDisplay(true);
  SmithChart.SetPolarPlot(polar);
  TIndexSetup first;
  first.TMatrix = MeasS;
  first.deembed = CkDeEmb;
  first.deembedToPort = CkDeembToPort;
  first.useMacroModel = cbMacroModel;
  first.exciteMultiPort = CbMultiPortExcitation;
  first.source = CDataSource;
  SettingToTrace.push_back(first);
  auto series = NewSeries();
  TPointAttr pa = series->PointAttr();
  pa.HSize = pa.VSize = 8;
  pa.FillColor = kYellow;
  pa.Visible = true;
  pa.Kind = ptTriangle;
  series->SetPointAttr(pa);
  series->SetLegend("Trace 1");
  Traces.push_back(std::move(series));
  ComboTraces.push_back("Trace 1");
  ComboTracesIndex = 0;
  if (polar) {
    // Antenna patterns: the de-embedding box and the To port do not apply.
    GrAntennaVisible = true;
    CkDeEmbVisible = false;
    ToPortVisible = false;
  }
}

std::unique_ptr<TPolarDataSeries> TSmithPlot::NewSeries() {
  auto s = std::make_unique<TPolarDataSeries>();
  // Attaching adds the series at the end of the chart's list, so a new trace is drawn on top.
  s->SetPlot(&SmithChart);
  TLineAttr line;
  line.Color = kBlue;
  line.Visible = true;
  s->SetLineAttr(line);
  // The window's painter is looked up at each call, so one installed later also serves the series
  // that already exist.
  s->OnDrawCustomPoint = [this](TPolarDataSeries& series, double xv, double yv, int x, int y) {
    if (DrawPolarCustomPoint) DrawPolarCustomPoint(series, xv, yv, x, y);
  };
  return s;
}

// Gives null when the selection does not name an existing trace; callers must test it.
TPolarDataSeries* TSmithPlot::SelectedSeries() const {
  const int k = Selected();
  return k >= 0 && k < static_cast<int>(Traces.size()) ? Traces[static_cast<std::size_t>(k)].get() : nullptr;
}

// Overlays the panel's fields on base. Starting from base keeps what the panel does not hold, such
// as TMatrix.
TIndexSetup TSmithPlot::PanelSetup(const TIndexSetup& base) const {
  TIndexSetup s = base;
  // The combos are crossed: ComboPort2 is the From port and ComboPort1 the To port. The same
  // crossing is repeated wherever the panel is loaded.
  s.FPort = ComboPort2;
  s.TPort = ComboPort1;
  s.deembed = CkDeEmb;
  s.deembedToPort = CkDeembToPort;
  s.useMacroModel = cbMacroModel;
  s.source = CDataSource;
  s.AntennaMes = CAntennaTypeM;
  s.exciteMultiPort = CbMultiPortExcitation;
  // An empty frequency list has CFrequency at -1, which is stored as 0.
  s.FrIndex = std::max(CFrequency, 0);
  s.AngleStr = EAngle;
  return s;
}

// Saves the panel into the selected trace. Call it before PlotData, or the trace's stored setup
// falls behind what is drawn.
void TSmithPlot::SetSettingToTrace() {
  const int k = Selected();
  if (k < 0 || k >= static_cast<int>(SettingToTrace.size())) return;
  TIndexSetup& s = SettingToTrace[static_cast<std::size_t>(k)];
  s = PanelSetup(s);
  CkDeEmbEnabled = CDataSource == 0 && deembAvailable();
  EditTracePropertiesCaption = "Edit Trace Properties (" + ComboTraces[static_cast<std::size_t>(k)] + ")";
}

// The reverse of SetSettingToTrace: loads the panel from the selected trace. PortCount and the
// item lists must already be up to date, since the stored indices are clamped against them.
void TSmithPlot::GetSettingToTrace() {
  const int k = Selected();
  if (k < 0 || k >= static_cast<int>(SettingToTrace.size())) return;
  // The click handlers called below would otherwise store a half loaded panel over this trace and
  // plot it.
  AvoidUpdate = true;
  const TIndexSetup& s = SettingToTrace[static_cast<std::size_t>(k)];
  ComboPort2 = Clamped(s.FPort, PortCount);
  ComboPort1 = Clamped(s.TPort, PortCount);
  // Needs at least one entry in DataSourceItems, as a clamp requires an upper bound that is not
  // below the lower one.
  CDataSource = std::clamp(s.source, 0, static_cast<int>(DataSourceItems.size()) - 1);
  CFrequency = FrequencyItems.empty()
                   ? -1
                   : std::min(std::max(s.FrIndex, 0), static_cast<int>(FrequencyItems.size()) - 1);
  CAntennaTypeM = s.AntennaMes;
  CbMultiPortExcitation = s.exciteMultiPort;
  CbMultiPortExcitationClick(); // adjusts the panel only while AvoidUpdate is set
  EAngle = s.AngleStr;
  CkDeEmb = s.deembed;
  CkDeEmbClick(); // which, while the trace loads, only enables "Reference to Port" with the box
  CkDeembToPort = s.deembedToPort;
  cbMacroModel = s.useMacroModel;
  AvoidUpdate = false;
  EditTracePropertiesCaption = "Edit Trace Properties (" + ComboTraces[static_cast<std::size_t>(k)] + ")";
  CkDeEmbEnabled = CDataSource == 0 && deembAvailable();
}

// Adds a trace that starts with the panel's present settings, selects it and plots it. With
// withDialog false the properties are used as prepared, without asking.
void TSmithPlot::AddTrace1Click(bool withDialog) {
  TTraceProperties& dlg = FmTraceProperties;
  dlg.Name = !DefaultTraceName.empty() ? DefaultTraceName : "Trace " + std::to_string(Traces.size() + 1);
  // Marker and colour move on before the dialog opens, so it shows the new values; a cancelled
  // dialog leaves them advanced. The marker index runs through 0..5 and the colour index through
  // 0..15.
  dlg.MarkerItem = (dlg.MarkerItem + 1) % 6;
  currentColorIndex = (currentColorIndex + 1) % 16;
  dlg.Color = TraceColors[static_cast<std::size_t>(currentColorIndex)];
  if (withDialog && (!ShowTraceProperties || !ShowTraceProperties(dlg))) return;
  auto series = NewSeries();
  TIndexSetup s = PanelSetup(TIndexSetup{});
  // Puts back the raw index, -1 included, where PanelSetup has turned it into 0.
  s.FrIndex = CFrequency;
  SettingToTrace.push_back(s);
  // The pen style is left out, so a new trace keeps the series' own default and not the one last
  // used in the dialog.
  ApplyPolarProperties(dlg, *series, false);
  Traces.push_back(std::move(series));
  ComboTraces.push_back(dlg.Name);
  ComboTracesIndex = static_cast<int>(Traces.size()) - 1;
  EditTracePropertiesCaption = "Edit Trace Properties (" + dlg.Name + ")"; // names the selected trace
  // Runs after the new trace is in all three lists and selected, because PlotData works on the
  // selected one.
  PlotData();
  DeleteTraceVisible = true;
  Notify();
}

void TSmithPlot::EditTraceProperties1Click() {
  TPolarDataSeries* s = SelectedSeries();
  if (!s || !ShowTraceProperties) return;
  const auto k = static_cast<std::size_t>(Selected());
  if (!EditPolarSeriesProperties(*s, ComboTraces[k], ShowTraceProperties)) return;
  EditTracePropertiesCaption = "Edit Trace Properties (" + ComboTraces[k] + ")";
  Notify();
}

// Removes one entry from all three lists; erasing the series also takes it off the chart through
// its destructor. The index must be valid, and the caller has to choose a new selection.
void TSmithPlot::DeleteTraceAt(int index) {
  const auto k = static_cast<std::size_t>(index);
  Traces[k]->SetCapacity(0);
  Traces.erase(Traces.begin() + index);
  SettingToTrace.erase(SettingToTrace.begin() + index);
  ComboTraces.erase(ComboTraces.begin() + index);
  ComboTracesIndex = -1;
}

void TSmithPlot::DeleteTrace1Click() {
  const int k = Selected();
  // The last trace cannot be deleted, so other code may rely on trace 0 being there.
  if (Traces.size() <= 1 || k < 0) return;
  if (!SilentTraceDelete &&
      MessageDlg("Do you want to delete trace " + ComboTraces[static_cast<std::size_t>(k)] + "?",
                 mtInformation, {mbOK, mbCancel}, 0) != mrOk)
    return;
  DeleteTraceAt(k);
  if (Traces.size() == 1) DeleteTraceVisible = false;
  SmithChart.Invalidate();
  Notify();
}

// Deletes everything but trace 0. Index 1 is selected afresh on each pass because a deletion
// clears the selection and moves later traces down.
void TSmithPlot::DeleteAllTrace() {
  while (Traces.size() > 1) {
    SilentTraceDelete = true;
    ComboTracesIndex = 1;
    DeleteTrace1Click();
    SilentTraceDelete = false;
  }
  ComboTracesIndex = 0;
  CDataSource = 0;
  currentColorIndex = 0;
  FmTraceProperties.MarkerItem = 0;
  Notify();
}

// Shows the selected trace's settings in the panel. It does not compute, which is why the refresh
// and restore routines can use it as their final step.
void TSmithPlot::ComboTracesChange() {
  GetSettingToTrace();
  CbTE10Enabled = CDataSource <= 0;
  if (CDataSource >= 0 && CDataSource < static_cast<int>(DataSourceItems.size()))
    DataSourceHint = DataSourceItems[static_cast<std::size_t>(CDataSource)];
  StatusText = DataSourceHint;
  if (CFrequency < 0 && !FrequencyItems.empty()) CFrequency = 0;
  Notify();
}

void TSmithPlot::RefreshCurrentSimulationTraces() {
  RefreshCurrentSimulationTracesOf(*this, [this] { ComboTracesChange(); }); // which computes nothing
  Notify();
}

void TSmithPlot::RestoreTraces(const std::function<void()>& restore) {
  WithOneComputationPerTrace(*this, restore, [this] { ComboTracesChange(); }); // which computes nothing
}

void TSmithPlot::SelectTrace(int index) {
  if (index < 0 || index >= static_cast<int>(Traces.size())) return;
  ComboTracesIndex = index;
  ComboTracesChange();
}

// Switches the selected trace to the source now in the panel. The port count comes from the
// external source or from the project's ports, and both port choices go back to the first.
void TSmithPlot::CDataSourceChange() {
  int n = 0;
  if (CDataSource >= 1) {
    const auto k = static_cast<std::size_t>(CDataSource - 1);
    n = k < ExtDataSources.size() ? ExtDataSources[k].PortCount : 0;
    CbTE10Enabled = false;
  } else {
    n = static_cast<int>(ListaPorte.size());
    CbTE10Enabled = true;
    cbMacroModelVisible = CurrentEnvironment().MacroModel.Available;
  }
  PortCount = std::max(n, 0);
  ComboPort1 = ComboPort2 = ComboPortList = PortCount > 0 ? 0 : -1;
  if (CDataSource >= 0 && CDataSource < static_cast<int>(DataSourceItems.size()))
    DataSourceHint = DataSourceItems[static_cast<std::size_t>(CDataSource)];
  StatusText = DataSourceHint;
  // Comes after the port reset, so the trace is stored with ports that exist in the new source.
  SetSettingToTrace();
  PlotData();
  Notify();
}

void TSmithPlot::SelectDataSource(int index) {
  if (index < 0 || index >= static_cast<int>(DataSourceItems.size())) return;
  CDataSource = index;
  CDataSourceChange();
}

void TSmithPlot::InsertFrequency(int where, const std::string& text) {
  where = std::clamp(where, 0, static_cast<int>(FrequencyItems.size()));
  FrequencyItems.insert(FrequencyItems.begin() + where, text);
  if (CFrequency < 0)
    CFrequency = 0;
  else if (CFrequency >= where)
    ++CFrequency;
  Notify();
}

// Follows the removal of source k: traces drawn from it go, and traces on later sources have their
// index lowered, so with k = 2 a trace on source 3 moves to 2.
void TSmithPlot::DataSourceRemoved(int k) {
  // Walks backwards so that an erased trace does not shift those still to be visited.
  for (std::size_t t = SettingToTrace.size(); t-- > 0;) {
    int& source = SettingToTrace[t].source;
    if (source == k && Traces.size() > 1)
      DeleteTraceAt(static_cast<int>(t));
    else if (source > k)
      --source;
  }
  // Entry 0 stands for the current simulation and is never removed.
  if (k >= 1 && k < static_cast<int>(DataSourceItems.size()))
    DataSourceItems.erase(DataSourceItems.begin() + k);
  // The first trace is put on the current simulation and plotted. This also covers a sole trace
  // that used the removed source and could not be deleted.
  CDataSource = 0;
  ComboTracesIndex = 0;
  CDataSourceChange();
  DeleteTraceVisible = Traces.size() > 1;
  Notify();
}

// Replaces trace 1 by a fresh series for a project with numPorts ports, while the other traces
// keep their place behind it.
void TSmithPlot::InitializeListOfPorts(int numPorts) {
  PortCount = 0;
  // Trace 1 becomes the project's S on the current simulation. It keeps its own settings (its
  // de-embedding too, not the panel's, which may show another trace), and its ports while the new
  // count has them both; else it starts again on the first ports.
  TIndexSetup s;
  if (!Traces.empty()) {
    s = SettingToTrace.front();
    Traces.front()->SetCapacity(0);
    Traces.erase(Traces.begin());
    SettingToTrace.erase(SettingToTrace.begin());
    ComboTraces.erase(ComboTraces.begin());
  } else {
    s = PanelSetup(TIndexSetup{});
  }
  s.source = 0;
  s.TMatrix = MeasS;
  // Both ports go back to 0 together when either is out of range, so a half valid pair is not
  // kept.
  if (!PortsFit(s, numPorts)) s.FPort = s.TPort = 0;
  SettingToTrace.insert(SettingToTrace.begin(), s);
  auto series = NewSeries();
  TPointAttr pa = series->PointAttr();
  pa.HSize = pa.VSize = 8;
  pa.FillColor = kYellow;
  pa.Visible = false;
  pa.Kind = ptRectangle;
  series->SetPointAttr(pa);
  series->SetLegend(ChangeFileExt(ExtractFileName(ProjectFileName), ""));
  ComboTraces.insert(ComboTraces.begin(), series->Legend());
  Traces.insert(Traces.begin(), std::move(series));
  ComboTracesIndex = 0;
  // Results that no longer match the project leave the frequency list without meaning, so it is
  // emptied and the selection set to -1.
  if (!ResultsValid()) {
    EmptySimulationLists();
    FrequencyItems.clear();
    CFrequency = -1;
  }
  // The panel shows trace 1 as kept, on the new port lists; nothing is computed.
  PortCount = std::max(numPorts, 0);
  ComboTracesChange();
  ComboPortList = numPorts > 0 ? 0 : -1;
  Notify();
}

// Adapts the window when the port count changes back. If trace 1 names a port that is gone, the
// full setup above takes over; otherwise its settings stay and only the lists are brought into
// line.
void TSmithPlot::PortsRestored(int numPorts) {
  if (TraceOneNamesAPortBeyond(*this, numPorts)) {
    InitializeListOfPorts(numPorts);
    return;
  }
  // An external source has its own port count, so the panel's port lists change only while it
  // shows the current simulation.
  if (CDataSource == 0) {
    PortCount = std::max(numPorts, 0);
    ComboPort1 = Clamped(ComboPort1, PortCount);
    ComboPort2 = Clamped(ComboPort2, PortCount);
    ComboPortList = Clamped(ComboPortList, PortCount);
  }
  if (ResultsValid()) {
    Notify();
    return;
  }
  // The stored results are of the other port count: they go, and so do the traces drawn from them.
  EmptySimulationLists();
  FrequencyItems.clear();
  CFrequency = -1;
  // Only traces on source 0 lose their points; those on external sources do not depend on this
  // project's results.
  for (std::size_t t = 0; t < Traces.size() && t < SettingToTrace.size(); ++t)
    if (SettingToTrace[t].source == 0) Traces[t]->SetCapacity(0);
  Notify();
}

void TSmithPlot::SetCkDeEmb(bool checked) {
  // An unchanged value returns early, so that setting the box from code does not start a needless
  // computation.
  if (CkDeEmb == checked) return;
  CkDeEmb = checked;
  CkDeEmbClick();
}

void TSmithPlot::SetDeembedBox(bool enabled) {
  CkDeEmbEnabled = enabled;
  Notify();
}

bool TSmithPlot::DeembeddingShown() const {
  return CkDeEmb && deembAvailable();
}

void TSmithPlot::CheckDEembedAvailability() {
  if (!CkDeEmbEnabled) return;
  bool ok = true;
  // Each of the four sides that has ports needs its standard's matrices; a side without ports asks
  // for none.
  for (std::size_t s = 0; s < 4; ++s)
    if (SideHasPorts[s] && StdYMatrices[s].empty()) ok = false;
  SetCkDeEmb(ok);
  if (CkDeEmbEnabled) SetCkDeEmb(true);
}

// The common path of the panel's edits: store, then plot. It is silent during loading, when the
// panel still mixes values of two traces.
void TSmithPlot::StoreAndPlot() {
  if (AvoidUpdate) return;
  SetSettingToTrace();
  PlotData();
  Notify();
}

void TSmithPlot::ComboPort1Change() {
  StoreAndPlot();
}
void TSmithPlot::CFrequencyChange() {
  StoreAndPlot();
}

void TSmithPlot::CkDeEmbClick() {
  // Done before the AvoidUpdate test, because the dependent box has to follow even while a trace
  // is being loaded.
  CkDeembToPortEnabled = CkDeEmb;
  if (AvoidUpdate) return;
  SetSettingToTrace();
  // Without results only the setting is stored; it takes effect at the next plot.
  if (ProjectResults.ResultsAvailable) PlotData();
  Notify();
}

void TSmithPlot::CkDeembToPortClick() {
  if (AvoidUpdate) return;
  SetSettingToTrace();
  if (ProjectResults.ResultsAvailable) PlotData();
  Notify();
}

void TSmithPlot::cbMacroModelClick() {
  CkDeembToPortClick();
}

// Nothing is stored because PanelSetup does not carry this box: it belongs to the window, and
// PlotData reads it directly.
void TSmithPlot::CbTE10Click() {
  if (AvoidUpdate) return;
  PlotData();
  Notify();
}

void TSmithPlot::CAntennaTypeMChange() {
  // Sweeping phi leaves theta to the edit, and the other way round.
  AngleLabel = CAntennaTypeM >= 2 ? "theta" : "phi";
  if (AvoidUpdate) return;
  SetSettingToTrace();
  PlotData();
  Notify();
}

void TSmithPlot::EAngleExit() {
  StoreAndPlot();
}

// Multi-port excitation replaces the From port by a table of port excitations, so one group is
// shown and the other hidden. The last call stores and plots, or only sets the label during
// loading.
void TSmithPlot::CbMultiPortExcitationClick() {
  GMultiVisible = CbMultiPortExcitation;
  FromPortVisible = !CbMultiPortExcitation;
  if (CbMultiPortExcitation) ComboPortListChange();
  CAntennaTypeMChange();
}

void TSmithPlot::ComboPortListChange() {
  // With no port chosen the two edits keep their text.
  if (ComboPortList < 0 || ComboPortList >= static_cast<int>(ListaPorte.size())) return;
  const TEdgePort& p = *ListaPorte[static_cast<std::size_t>(ComboPortList)];
  EExVoltage = p.ExpAmplitude;
  EPhase = p.ExpPhase;
}

void TSmithPlot::EExVoltageExit() {
  // Evaluated before the port is touched, so an exception raised here would leave the excitation
  // as it was.
  EvaluateExpression(EExVoltage);
  if (ComboPortList >= 0 && ComboPortList < static_cast<int>(ListaPorte.size())) {
    TEdgePort& port = *ListaPorte[static_cast<std::size_t>(ComboPortList)];
    // The port's own phase is passed back, so only the amplitude changes; EPhaseExit does the same
    // the other way round.
    SetPortExcitation(port, EExVoltage, port.ExpPhase);
  }
  CAntennaTypeMChange();
}

void TSmithPlot::EPhaseExit() {
  EvaluateExpression(EPhase);
  if (ComboPortList >= 0 && ComboPortList < static_cast<int>(ListaPorte.size())) {
    TEdgePort& port = *ListaPorte[static_cast<std::size_t>(ComboPortList)];
    SetPortExcitation(port, port.ExpAmplitude, EPhase);
  }
  CAntennaTypeMChange();
}

void TSmithPlot::DisplayAxes1Click() {
  DisplayAxes = !DisplayAxes;
  SmithChart.SetAxisDisplay(DisplayAxes);
  Notify();
}

void TSmithPlot::DisplayLegend1Click() {
  DisplayLegend = !DisplayLegend;
  SmithChart.SetLegendVisible(DisplayLegend);
  Notify();
}

TraceEnvironment TSmithPlot::CurrentEnvironment() const {
  return Environment ? Environment() : ProjectTraceEnvironment();
}

// Recomputes the selected trace from the panel and the trace's stored setup. Every change that
// needs new points ends up here.
void TSmithPlot::PlotData() {
  if (AvoidUpdate) return;
  // A matrix routine may let window events run; a recomputation reached from there is refused,
  // so it never works on the outer one's matrices or points.
  if (plotting_ || RecomputationHold.Defer(std::max(ComboTracesIndex, 0))) return;
  // The destructor clears the flag and shows the chart again on each way out, an exception
  // included; a flag left set would block all later plots.
  struct Busy {
    TSmithPlot& w;
    explicit Busy(TSmithPlot& self) : w(self) {
      w.plotting_ = true;
      w.ChartVisible = false;
      w.Notify();
    }
    ~Busy() {
      w.plotting_ = false;
      w.ChartVisible = true;
      w.Notify();
    }
  } busy(*this);
  if (ComboTracesIndex < 0) ComboTracesIndex = 0;
  if (Traces.empty()) return;
  TPolarDataSeries& T = *Traces[static_cast<std::size_t>(ComboTracesIndex)];
  // Emptied before the computation, so a failure shows an empty trace and not the curve of the
  // former settings.
  T.SetCapacity(0);
  SmithTraceRequest rq;
  // The panel's values win over the stored ones; the stored setup only supplies what the panel
  // lacks.
  rq.Setup = PanelSetup(SettingToTrace[static_cast<std::size_t>(ComboTracesIndex)]);
  rq.Antenna = GrAntennaVisible;
  rq.TE10 = CbTE10;
  rq.FrequencyIndex = CFrequency;
  if (CFrequency >= 0 && CFrequency < static_cast<int>(FrequencyItems.size()))
    rq.FrequencyText = FrequencyItems[static_cast<std::size_t>(CFrequency)];
  const SmithTraceResult r = ComputeSmithTrace(rq, CurrentEnvironment());
  // Markers are switched on for a single point but not switched off again, so the user's own
  // choice is not undone.
  if (r.PointsVisible) {
    TPointAttr pa = T.PointAttr();
    pa.Visible = true;
    T.SetPointAttr(pa);
  }
  for (std::size_t i = 0; i < r.X.size(); ++i)
    T.AddXY(r.X[i], r.Y[i]);
  // Shown last, when the points that could be computed are already in the series.
  ShowTraceMessages(r.Messages);
}

// Writes the current simulation as a Touchstone file, using the window's de-embedding and TE10
// boxes. A closed file dialog or a refused overwrite ends it without a message.
void TSmithPlot::ExportToFile1Click() {
  if (RefuseExportDuringRun() || RefuseExportWithoutResults()) return;
  const int n = static_cast<int>(ListaPorte.size());
  // The extension carries the port count: two ports give s2p.
  const std::string ext = "s" + std::to_string(n) + "p";
  if (!SaveDialog) return;
  const auto chosen = SaveDialog("Touchstone|*." + ext, ext, ChangeFileExt(ProjectFileName, ""));
  if (!chosen) return;
  if (FileExists(*chosen) &&
      MessageDlg("File " + *chosen + " does exist: overwrite? ", mtWarning, {mbOK, mbCancel}, 0) != mrOk)
    return;
  try {
    ExportChartSimulation(*chosen, MeasS, CkDeEmb, CkDeembToPort, CbTE10, CurrentEnvironment());
  } catch (const std::runtime_error& e) {
    MessageDlg(e.what(), mtError, {mbOK}, 0);
  }
}

void TSmithPlot::AddInterpolatedDataSet1Click() {
  if (CDataSource < 0 || CDataSource >= static_cast<int>(DataSourceItems.size()) ||
      !ChartServices.AddInterpolatedDataSet)
    return;
  const std::string& text = DataSourceItems[static_cast<std::size_t>(CDataSource)];
  MessageDlg("This procedure will generate an interpolated data set from the currently selected data source, "
             "namely " +
                 text +
                 "; the interpolated data are automatically saved on your HD, added into your \"ext. Data "
                 "File\" folder in the Data Browser, and available to any tool in Orlix",
             mtInformation, {mbOK}, 0);
  // Counted beforehand, because TraceOfNewSource recognises a new source by the longer list.
  const std::size_t sources = DataSourceItems.size();
  // The Smith window fits Y always (never from Z).
  if (!ChartServices.AddInterpolatedDataSet({CDataSource, text, CkDeEmb, CkDeembToPort, false})) return;
  TraceOfNewSource(sources);
}

void TSmithPlot::AddDataSource1Click(const std::function<void()>& addSource) {
  const std::size_t sources = DataSourceItems.size();
  if (addSource) addSource();
  TraceOfNewSource(sources);
}

// Gives a newly added source, taken to be the last in the list, a trace of its own named after its
// file. Returns false if no source was added or the trace dialog was cancelled.
bool TSmithPlot::TraceOfNewSource(std::size_t sourcesBefore) {
  if (DataSourceItems.size() <= sourcesBefore) return false;
  DefaultTraceName = ExtractFileName(DataSourceItems.back());
  const std::size_t traces = Traces.size();
  AddTrace1Click(true);
  // Without a new trace the selection would move the trace shown before onto the new source.
  if (Traces.size() == traces) return false;
  // The new trace is selected by now, so the change of source is stored in it and plotted there.
  CDataSource = static_cast<int>(DataSourceItems.size()) - 1;
  CDataSourceChange();
  return true;
}

// ---- graphic settings ----

TGosSmithPlot SettingsOfSmithPlot(const TSmithPlot& f, const std::string& caption) {
  TGosSmithPlot p;
  p.Polar = f.Polar;
  p.Name = caption;
  p.ShowLegend = f.SmithChart.LegendVisible();
  const std::size_t n = std::min(f.Traces.size(), f.SettingToTrace.size());
  for (std::size_t k = 0; k < n; ++k) {
    const TIndexSetup& s = f.SettingToTrace[k];
    const TPolarDataSeries& series = *f.Traces[k];
    TGosTrace& t = p.Traces.emplace_back();
    // A window without ports holds no port choice (-1); the file's reader takes only real
    // indices, so the first port stands for it.
    t.IndexTrace = s.source, t.FromPort = std::max(s.FPort, 0), t.ToPort = std::max(s.TPort, 0);
    t.Ang = s.AngleStr, t.FreqIndex = s.FrIndex, t.AntennaTypeM = s.AntennaMes;
    t.MultiExcitation = s.exciteMultiPort, t.EnDeembed = s.deembed;
    // Saved as the series' point kind, not as the marker index of the properties dialog, and read
    // back as such.
    t.KindMarker = series.PointAttr().Kind, t.ShowMarker = series.PointAttr().Visible;
    t.LineColor = ColorValueOf(series.LineAttr().Color), t.LineThickness = series.LineAttr().Width;
    t.LineStyle = series.LineAttr().PenStyle, t.BorderColor = ColorValueOf(series.PointAttr().BorderColor);
    t.MarkerColor = ColorValueOf(series.PointAttr().FillColor), t.MarkerSize = series.PointAttr().HSize;
    t.NameTrace = f.ComboTraces[k];
  }
  return p;
}

namespace {

// Restores one saved trace by driving the panel as a user would. Fields absent from the file leave
// the present value alone.
void ApplySmithTrace(const TGosTrace& t, std::size_t j, TSmithPlot& f) {
  // The window already has its first trace, so entry 0 reuses it and later entries each add one,
  // which also selects it.
  if (j > 0)
    f.AddTrace1Click(false);
  else
    f.ComboTracesIndex = 0;
  const int k = f.ComboTracesIndex;
  // Must come first: choosing a source sets PortCount and moves both ports to the first, which
  // would undo the port choices below.
  if (t.IndexTrace) f.SelectDataSource(*t.IndexTrace);
  if (t.FromPort) f.ComboPort2 = Clamped(*t.FromPort, f.PortCount);
  if (t.ToPort) f.ComboPort1 = Clamped(*t.ToPort, f.PortCount);
  if (t.Ang) f.EAngle = *t.Ang;
  if (t.FreqIndex) f.CFrequency = Clamped(*t.FreqIndex, static_cast<int>(f.FrequencyItems.size()));
  if (t.AntennaTypeM) f.CAntennaTypeM = std::clamp(*t.AntennaTypeM, 0, 3);
  if (t.MultiExcitation) f.CbMultiPortExcitation = *t.MultiExcitation;
  if (t.EnDeembed) f.SetCkDeEmb(*t.EnDeembed);
  // An entry without a To port stops here, before its look is applied.
  if (!t.ToPort) return;
  // The fields above were assigned directly, without their change handlers, so they have to be
  // stored in the trace explicitly.
  f.SetSettingToTrace();
  if (k < 0 || k >= static_cast<int>(f.Traces.size())) return;
  TPolarDataSeries& s = *f.Traces[static_cast<std::size_t>(k)];
  TLineAttr line = s.LineAttr();
  TPointAttr pa = s.PointAttr();
  if (t.KindMarker) pa.Kind = std::clamp(*t.KindMarker, 0, 6);
  if (t.ShowMarker) pa.Visible = *t.ShowMarker;
  if (t.LineColor) line.Color = RgbOfColorValue(*t.LineColor);
  if (t.LineThickness) line.Width = *t.LineThickness;
  if (t.LineStyle) line.PenStyle = *t.LineStyle;
  if (t.BorderColor) pa.BorderColor = RgbOfColorValue(*t.BorderColor);
  if (t.MarkerColor) pa.FillColor = RgbOfColorValue(*t.MarkerColor);
  if (t.MarkerSize) pa.HSize = pa.VSize = *t.MarkerSize;
  s.SetLineAttr(line);
  s.SetPointAttr(pa);
  if (t.NameTrace) {
    s.SetLegend(*t.NameTrace);
    // The name is kept both as the legend and in the trace list; the two must be changed together.
    f.ComboTraces[static_cast<std::size_t>(k)] = *t.NameTrace;
  }
  f.PlotData();
}

} // namespace

// Restores a saved window: the legend first, then the traces in file order, and at the end the
// first trace is shown in the panel.
void ApplySmithPlotSettings(const TGosSmithPlot& p, TSmithPlot& f) {
  if (p.ShowLegend) {
    // The menu command toggles DisplayLegend, so it has to agree with the chart or the next click
    // would appear to do nothing.
    f.DisplayLegend = *p.ShowLegend;
    f.SmithChart.SetLegendVisible(*p.ShowLegend);
  }
  // Each trace is computed once, after all are set up.
  f.RestoreTraces([&p, &f] {
    for (std::size_t j = 0; j < p.Traces.size(); ++j)
      ApplySmithTrace(p.Traces[j], j, f);
  });
  f.SelectTrace(0);
}

} // namespace quelmar

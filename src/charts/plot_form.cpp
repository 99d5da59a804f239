/*
 * Keeps the traces of an x-y chart and its measurement panel in step and turns panel changes into
 * recomputed curves. Most handlers store the panel into the selected trace's record
 * (SetSettingToTrace), then PlotData lays the panel over that record, has ComputeTrace work out
 * the points and calls the Changed hook. Selecting a trace goes the other way: LoadTrace copies
 * its record into the panel first, and this order matters because PlotData reads the panel.
 * Traces, SettingToTrace and ComboTraces share one index, so they grow and shrink together.
 * AvoidUpdate keeps handlers quiet while the panel is being filled, TraceSyncBusy blocks nested
 * part and dB changes, and plotting blocks a nested PlotData.
 */
#include "charts/plot_form.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "charts/chart_export.h"
#include "charts/chart_services.h"
#include "layout/port.h"
#include "layout/port_excitation.h"
#include "layout/state.h"
#include "netdata/meas_editor_window.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/deembed_standards.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TTraceProperties FmTraceProperties;
TChartServices ChartServices;
bool SilentTraceDelete = false;
bool TraceSyncBusy = false;

TTraceProperties PropertiesOfSeries(const TTraceSeries& series, const std::string& name) {
  TTraceProperties p;
  p.MarkerItem = MarkerOfPointKind(series.PointKind);
  p.PenStyle = series.PenStyle;
  p.Thickness = series.LineWidth;
  p.Name = name;
  p.ShowMarker = series.PointsVisible;
  p.Color = series.LineColor;
  p.MarkerColor = series.PointBorder;
  p.FillColor = series.PointFill;
  p.MarkerSize = series.PointSize;
  return p;
}

void ApplyProperties(const TTraceProperties& p, TTraceSeries& series, bool withPenStyle) {
  // The dialog's item is clamped to the seven table entries, so -1 gives entry 0 and 9 gives entry
  // 6 instead of an index outside the table.
  series.PointKind = PointKindOfMarker[static_cast<std::size_t>(std::clamp(p.MarkerItem, 0, 6))];
  // A new trace passes false here and keeps the pen style its series was created with; editing an
  // existing trace passes true.
  if (withPenStyle) series.PenStyle = p.PenStyle;
  series.LineWidth = p.Thickness;
  series.PointsVisible = p.ShowMarker;
  series.LineColor = p.Color;
  series.PointBorder = p.MarkerColor;
  series.PointFill = p.FillColor;
  series.PointSize = p.MarkerSize;
  series.Legend = p.Name;
}

// A chart starts with one trace entered in all three lists, so index 0 is valid from the
// beginning.
TPlotForm1::TPlotForm1() {
  SilentTraceDelete = false;
  TraceSyncBusy = false;
  MeasurementItems.assign(BuiltInMeasurements.begin(), BuiltInMeasurements.end());
  TIndexSetup first;
  first.kBeta = EvaluateExpression(EBeta);
  SettingToTrace.push_back(first);
  TTraceSeries series;
  series.Legend = "Trace 1";
  Traces.push_back(series);
  ComboTraces.push_back("Trace 1");
  ComboTracesIndex = 0;
}

// Returns base with the panel's choices laid over it. Fields the panel does not set here, such as
// kBeta, come through from base, and expressions are taken as typed, without evaluating them.
TIndexSetup TPlotForm1::PanelSetup(const TIndexSetup& base) const {
  TIndexSetup s = base;
  // The port boxes cross over: the "From" ports come from ComboPort2 and ComboPort2b, the "To"
  // ports from ComboPort1 and ComboPort1b. LoadTrace reads them back the same way, so the two must
  // change together.
  s.FPort = ComboPort2;
  s.TPort = ComboPort1;
  s.FPortb = ComboPort2b;
  s.TPortb = ComboPort1b;
  s.TMatrix = ComboTypeMatrix;
  s.dB = CheckDB;
  s.deembed = CkDeEmb;
  s.deembedToPort = CkDeembedToPort;
  s.useMacroModel = cbMacroModel;
  s.kindPlot = PartPlotGroup;
  s.source = CDataSource;
  s.AntennaMes = CAntennaTypeM;
  s.exciteMultiPort = CbMultiPortExcitation;
  // No selection (-1) is recorded as frequency 0. AddTrace1Click overwrites this with the raw
  // index.
  s.FrIndex = std::max(CFrequency, 0);
  s.AngleStr = EAngle;
  s.VoltageStr = EVoltage;
  s.DistanceStr = EDistance;
  s.timedomain = cbTDR;
  s.useKB = cbKaiserBeta;
  s.viewStimulus = cbViewStimulus;
  s.StimulusStr = EStimulusExpression;
  s.FromtimeStr = EFromTime;
  s.toTimeStr = EToTime;
  s.numTimePointsStr = ENumTimePoints;
  return s;
}

// With no trace selected nothing is stored. It also refreshes the de-embedding box and the menu
// caption, which depend on the selected trace and its data source.
void TPlotForm1::SetSettingToTrace() {
  const int k = Selected();
  if (k < 0 || k >= static_cast<int>(SettingToTrace.size())) return;
  TIndexSetup& s = SettingToTrace[static_cast<std::size_t>(k)];
  // The fields before the beta keep their new values when the beta does not evaluate.
  s = PanelSetup(s);
  s.kBeta = EvaluateExpression(EBeta);
  CkDeEmbEnabled = CDataSource == 0 && deembAvailable();
  EditTracePropertiesCaption = "Edit Trace Properties (" + ComboTraces[static_cast<std::size_t>(k)] + ")";
}

void TPlotForm1::GetSettingToTrace() {
  if (LoadTrace()) PlotData();
}

bool TPlotForm1::LoadTrace() {
  const int k = Selected();
  if (k < 0 || k >= static_cast<int>(SettingToTrace.size())) return false;
  // Set while the panel is half filled: the CkDeEmbClick call below would otherwise store the
  // panel into the very record being read, replacing settings not yet copied, and start a
  // computation.
  AvoidUpdate = true;
  const TIndexSetup& s = SettingToTrace[static_cast<std::size_t>(k)];
  auto clampPort = [this](int p) { return PortCount > 0 ? std::min(p, PortCount - 1) : -1; };
  ComboPort2 = clampPort(s.FPort);
  ComboPort1 = clampPort(s.TPort);
  ComboPort2b = clampPort(s.FPortb);
  ComboPort1b = clampPort(s.TPortb);
  CDataSource = std::clamp(s.source, 0, static_cast<int>(DataSourceItems.size()) - 1);
  // An index past the end moves to the last frequency: with 5 entries a stored 7 becomes 4. An
  // empty list gives -1.
  CFrequency = FrequencyItems.empty() ? -1 : std::min(s.FrIndex, static_cast<int>(FrequencyItems.size()) - 1);
  CAntennaTypeM = s.AntennaMes;
  CbMultiPortExcitation = s.exciteMultiPort;
  EAngle = s.AngleStr;
  EVoltage = s.VoltageStr;
  EDistance = s.DistanceStr;
  cbTDR = s.timedomain;
  GrTDRVisible = cbTDR;
  // The record holds the value of beta and not its text, so an expression such as 2*3 comes back
  // into the box as a plain number.
  EBeta = ShortestText(s.kBeta);
  cbKaiserBeta = s.useKB;
  cbViewStimulus = s.viewStimulus;
  EStimulusExpression = s.StimulusStr;
  EFromTime = s.FromtimeStr;
  EToTime = s.toTimeStr;
  ENumTimePoints = s.numTimePointsStr;
  ComboTypeMatrix = std::min(s.TMatrix, static_cast<int>(MeasurementItems.size()) - 1);
  CheckDB = s.dB;
  CkDeEmb = s.deembed;
  CkDeEmbClick(); // which, while the trace loads, only enables "Reference to Port" with the box
  CkDeembedToPort = s.deembedToPort;
  cbMacroModel = s.useMacroModel;
  PartPlotGroup = s.kindPlot;
  GMultiVisible = CbMultiPortExcitation;
  AvoidUpdate = false;
  EditTracePropertiesCaption = "Edit Trace Properties (" + ComboTraces[static_cast<std::size_t>(k)] + ")";
  CkDeEmbEnabled = CDataSource == 0 && deembAvailable();
  ReadSourcePorts();
  SetSettingToTrace();
  return true;
}

void TPlotForm1::PanelLayout(int m) {
  // Despite its name, custom also covers Y, Z and S: the kinds that show both the "From" port and
  // the plotted part.
  const bool custom = m >= FirstCustomMeasurement || m == MeasY || m == MeasZ || m == MeasS;
  FromPortVisible = custom || m == MeasGroupDelay || m == MeasPhaseDifference;
  PlotGroupVisible = custom || m == MeasAntenna;
  GrPathVisible = m == MeasPhaseDifference;
  GrAntennaVisible = m == MeasAntenna;
  DataSourceVisible = m != MeasAntenna;
  // The "To" port disappears only for an antenna measurement with multi-port excitation, where the
  // excitation of the single ports is entered instead.
  ToPortVisible = m != MeasAntenna || !CbMultiPortExcitation;
}

void TPlotForm1::ComboTracesChange() {
  ShowTrace(true);
}

// Resets units and source visibility first, then loads the trace, because PanelLayout and the
// antenna branch depend on the measurement the load puts into the panel.
void TPlotForm1::ShowTrace(bool recompute) {
  Units = " GHz ";
  DataSourceVisible = true;
  if (recompute)
    GetSettingToTrace();
  else
    LoadTrace();
  CbTE10Enabled = CDataSource <= 0;
  PanelLayout(ComboTypeMatrix);
  if (ComboTypeMatrix == MeasAntenna) {
    CDataSource = 0;
    Units = " Deg. ";
    BottomAxisCaption = "Angle [Deg]";
    if (!FrequencyItems.empty() && CFrequency < 0) CFrequency = 0;
  }
  Notify();
}

// The time or frequency captions are set first, and group delay or antenna then replace them, so
// for those two measurements the time-domain box has no say in the axis.
void TPlotForm1::ApplyMeasurementLayout(bool measurementChanged) {
  if (cbTDR) {
    BottomAxisCaption = "Time [nS]";
    Units = " nS ";
  } else {
    BottomAxisCaption = "Frequency [GHz]";
    Units = " GHz ";
  }
  PanelLayout(ComboTypeMatrix);
  if (ComboTypeMatrix == MeasGroupDelay) {
    BottomAxisCaption = "Time [nS]";
    Units = " nS ";
  } else if (ComboTypeMatrix == MeasAntenna) {
    // Runs before SyncChange stores the panel, so the trace's record moves to the current
    // simulation as well.
    CDataSource = 0;
    Units = " Deg. ";
    BottomAxisCaption = "Angle [Deg]";
    // A new antenna measurement starts at the first frequency; dB or another part keeps it.
    if (measurementChanged && !FrequencyItems.empty()) CFrequency = 0;
  }
}

// The measurement, part and dB changes: the new value goes to the selected trace, or with
// "Synchronize Traces" to every trace, each computed once with its new value (loading a trace's
// own settings first computes nothing); the selection stays. The record takes the panel as the
// layout leaves it, so the selected trace reloaded at the end shows what was computed.
void TPlotForm1::SyncChange(const std::function<void()>& keepNew, bool measurementChanged) {
  const int remembered = Selected();
  // With three traces and trace 1 selected, synchronizing visits 0, 1 and 2 and then returns to 1;
  // otherwise only 1 is visited. With no selection and no synchronizing both bounds are -1, and
  // the k >= 0 test skips the loop.
  const int first = CbSync ? 0 : remembered;
  const int last = CbSync ? static_cast<int>(Traces.size()) - 1 : remembered;
  for (int k = first; k <= last && k >= 0; ++k) {
    ComboTracesIndex = k;
    ShowTrace(false);
    // Must follow ShowTrace, which fills the panel from the trace's record and would overwrite the
    // new value. In this order each trace keeps its other settings and takes just the one change.
    keepNew();
    ApplyMeasurementLayout(measurementChanged);
    SetSettingToTrace();
    PlotData();
  }
  ComboTracesIndex = remembered;
  if (remembered >= 0) LoadTrace();
  Notify();
}

void TPlotForm1::SetMeasurement(int index) {
  // While the panel is being filled, only the choice and the visible controls follow; no record is
  // stored and no curve computed.
  if (AvoidUpdate) {
    ComboTypeMatrix = index;
    PanelLayout(index);
    return;
  }
  SyncChange([this, index] { ComboTypeMatrix = index; }, true);
}

void TPlotForm1::ComboTypeMatrixChange() {
  // Passed by value, so the picked measurement survives although SyncChange reloads
  // ComboTypeMatrix from each trace's record before applying it.
  SetMeasurement(ComboTypeMatrix);
}

void TPlotForm1::SetPart(int part) {
  // SyncChange calls the Changed hook several times; a window that answers by setting its part
  // control again would start the whole pass over. Such a nested call returns here.
  if (TraceSyncBusy) return;
  TraceSyncBusy = true;
  try {
    SyncChange([this, part] { PartPlotGroup = part; }, false);
  } catch (...) {
    // The flag is program-wide, so it has to be cleared on failure too; left set, it would make
    // later part and dB changes in every chart return at once.
    TraceSyncBusy = false;
    throw;
  }
  TraceSyncBusy = false;
}

// Shares its guard with SetPart, so neither change can begin while the other is still walking the
// traces.
void TPlotForm1::SetDB(bool checked) {
  if (TraceSyncBusy) return;
  TraceSyncBusy = true;
  try {
    SyncChange([this, checked] { CheckDB = checked; }, false);
  } catch (...) {
    TraceSyncBusy = false;
    throw;
  }
  TraceSyncBusy = false;
}

// An index outside the list is ignored and the present selection stays. A valid one loads the
// trace's record and recomputes its curve.
void TPlotForm1::SelectTrace(int index) {
  if (index < 0 || index >= static_cast<int>(Traces.size())) return;
  ComboTracesIndex = index;
  ComboTracesChange();
}

void TPlotForm1::FillPortCombos(int n) {
  PortCount = std::max(n, 0);
}

void TPlotForm1::CDataSourceChange() {
  // Comes before the AvoidUpdate test because the port choices must fit the new source even when
  // nothing is stored or drawn.
  ReadSourcePorts();
  if (AvoidUpdate) return;
  SetSettingToTrace();
  PlotData();
}

void TPlotForm1::ReadSourcePorts() {
  // A choice of "none" (-1) is raised to 0, so it becomes the first port as soon as a source has
  // ports. Moving from a 4-port to a 2-port source turns port index 3 into 1; a source without
  // ports gives -1 again.
  const int r1 = std::max(ComboPort1, 0), r2 = std::max(ComboPort2, 0);
  const int r1b = std::max(ComboPort1b, 0), r2b = std::max(ComboPort2b, 0);
  int n = 0;
  if (CDataSource >= 1) {
    cbMacroModelVisible = false;
    CbTE10Enabled = false;
    // Entry 0 of the selector is the current simulation, so selector entry k reads
    // ExtDataSources[k - 1]. An entry with no matching source counts as having no ports.
    const auto k = static_cast<std::size_t>(CDataSource - 1);
    n = k < ExtDataSources.size() ? ExtDataSources[k].PortCount : 0;
  } else {
    n = static_cast<int>(ListaPorte.size());
    CbTE10Enabled = true;
    cbMacroModelVisible = CurrentEnvironment().MacroModel.Available;
  }
  FillPortCombos(n);
  auto clamp = [n](int remembered) { return n > 0 ? std::min(remembered, n - 1) : -1; };
  ComboPort1 = clamp(r1);
  ComboPort2 = clamp(r2);
  ComboPort1b = clamp(r1b);
  ComboPort2b = clamp(r2b);
  // The excitation list has no remembered choice of its own; it follows the first "To" port.
  ComboPortList = clamp(r1);
  if (CDataSource >= 0 && CDataSource < static_cast<int>(DataSourceItems.size()))
    DataSourceHint = DataSourceItems[static_cast<std::size_t>(CDataSource)];
  StatusText = DataSourceHint;
}

void TPlotForm1::DataSourceRemoved(int k) {
  // Walking backwards keeps the unvisited indexes valid when a trace is erased. With k = 2 and
  // sources 0, 2, 3, the 3 becomes 2, the middle trace is deleted, and sources 0 and 2 remain.
  for (std::size_t t = SettingToTrace.size(); t-- > 0;) {
    int& source = SettingToTrace[t].source;
    if (source == k && Traces.size() > 1)
      DeleteTraceAt(static_cast<int>(t));
    else if (source > k)
      --source;
  }
  // Entry 0, the current simulation, is never removed from the selector.
  if (k >= 1 && k < static_cast<int>(DataSourceItems.size()))
    DataSourceItems.erase(DataSourceItems.begin() + k);
  // The first trace now shows the current simulation, whatever it showed before.
  CDataSource = 0;
  ComboTracesIndex = 0;
  CDataSourceChange();
  DeleteTraceVisible = Traces.size() > 1;
  Notify();
}

void TPlotForm1::RestoreTraces(const std::function<void()>& restore) {
  // The callback loads the selected trace into the panel without computing, since PlotData takes
  // its request from the panel.
  WithOneComputationPerTrace(*this, restore, [this] { ShowTrace(false); });
}

void TPlotForm1::RefreshCurrentSimulationTraces() {
  RefreshCurrentSimulationTracesOf(*this, [this] { ShowTrace(false); });
  Notify();
}

void TPlotForm1::SetCustomMeasurements(const std::vector<std::string>& definitions) {
  // The selection is kept by position: when another definition now stands at that position, it
  // becomes the selected one. No curve is recomputed here.
  const int remembered = ComboTypeMatrix;
  MeasurementItems.resize(BuiltInMeasurements.size());
  MeasurementItems.insert(MeasurementItems.end(), definitions.begin(), definitions.end());
  ComboTypeMatrix = remembered < static_cast<int>(MeasurementItems.size()) ? remembered : MeasS;
  Notify();
}

void TPlotForm1::InsertFrequency(int where, const std::string& text) {
  where = std::clamp(where, 0, static_cast<int>(FrequencyItems.size()));
  FrequencyItems.insert(FrequencyItems.begin() + where, text);
  // With entry 2 selected, an insertion at 1 moves the selection to 3, while one at 3 leaves it at
  // 2. Without a selection the first frequency is chosen.
  if (CFrequency < 0)
    CFrequency = 0;
  else if (CFrequency >= where)
    ++CFrequency; // the selection stays on its frequency
  Notify();
}

void TPlotForm1::SelectDataSource(int index) {
  CDataSource = index;
  CDataSourceChange();
  Notify();
}

void TPlotForm1::InitializeListOfPorts(int numPorts) {
  FillPortCombos(0);
  // Trace 1 becomes the project's trace on the current simulation. It keeps its own settings (the
  // measurement, part, dB, de-embedding, not the panel's, which may show another trace), and its
  // ports while the new count has them all; else it starts again on the first ports.
  TIndexSetup s;
  // Trace 1 is taken out of all three lists and put back at the front further down, so the other
  // traces end up at their old indexes.
  if (!Traces.empty()) {
    s = SettingToTrace.front();
    Traces.erase(Traces.begin());
    SettingToTrace.erase(SettingToTrace.begin());
    ComboTraces.erase(ComboTraces.begin());
  } else {
    s = PanelSetup(TIndexSetup{});
    s.kBeta = EvaluateExpression(EBeta);
  }
  s.source = 0;
  // Without ports there is none to start on (-1, as the panel's empty port lists give).
  if (std::min({s.FPort, s.TPort, s.FPortb, s.TPortb}) < 0 ||
      std::max({s.FPort, s.TPort, s.FPortb, s.TPortb}) >= numPorts)
    s.FPort = s.TPort = s.FPortb = s.TPortb = numPorts > 0 ? 0 : -1;
  SettingToTrace.insert(SettingToTrace.begin(), s);
  // The replacement series has no points, so trace 1 stays blank until something computes it. It
  // is named after the project file, without folder and extension.
  TTraceSeries series;
  series.PointsVisible = true;
  series.Legend = ChangeFileExt(ExtractFileName(ProjectFileName), "");
  Traces.insert(Traces.begin(), series);
  ComboTraces.insert(ComboTraces.begin(), series.Legend);
  ComboTracesIndex = 0;
  CDataSource = 0;
  // Without valid results the frequency list describes nothing, so it is emptied together with the
  // simulation lists before the panel is loaded.
  if (!ResultsValid()) {
    EmptySimulationLists();
    FrequencyItems.clear();
    CFrequency = -1;
  }
  // The panel shows trace 1 as kept, on the new port lists; nothing is computed.
  FillPortCombos(numPorts);
  ShowTrace(false);
}

void TPlotForm1::PortsRestored(int numPorts) {
  // Only a port that trace 1 can no longer name calls for the full restart; otherwise the port
  // lists are refreshed and every trace keeps its record.
  if (TraceOneNamesAPortBeyond(*this, numPorts)) {
    InitializeListOfPorts(numPorts);
    return;
  }
  ReadSourcePorts();
  if (ResultsValid()) {
    Notify();
    return;
  }
  // The stored results are of the other port count: they go, and so do the traces drawn from them.
  EmptySimulationLists();
  FrequencyItems.clear();
  CFrequency = -1;
  for (std::size_t t = 0; t < Traces.size() && t < SettingToTrace.size(); ++t)
    if (SettingToTrace[t].source == 0) {
      // Only curves of the current simulation are emptied; traces of external sources keep their
      // points, and all records stay for the next computation.
      Traces[t].X.clear();
      Traces[t].Y.clear();
    }
  Notify();
}

void TPlotForm1::AddTrace1Click(bool withDialog) {
  TTraceProperties& dlg = FmTraceProperties;
  dlg.Name = !DefaultTraceName.empty() ? DefaultTraceName : "Trace " + std::to_string(Traces.size() + 1);
  // "Ball" is never handed out in turn: the cycle has six markers.
  dlg.MarkerItem = (dlg.MarkerItem + 1) % 6;
  // Marker and color advance before the dialog opens, so a cancelled dialog uses up a step as
  // well. The color index runs from 0 to 15 and then starts again at 0.
  currentColorIndex = (currentColorIndex + 1) % 16;
  dlg.Color = TraceColors[static_cast<std::size_t>(currentColorIndex)];
  // When the dialog is wanted but no hook is installed, this counts as a cancel: nothing has been
  // added to the lists yet.
  if (withDialog && (!ShowTraceProperties || !ShowTraceProperties(dlg))) return;
  TTraceSeries series;
  ApplyProperties(dlg, series, false);
  TIndexSetup s = PanelSetup(TIndexSetup{});
  s.FrIndex = CFrequency;
  // Evaluated before the first push_back, so a beta text that is refused leaves the three lists at
  // equal length.
  s.kBeta = EvaluateExpression(EBeta);
  SettingToTrace.push_back(s);
  Traces.push_back(series);
  ComboTraces.push_back(dlg.Name);
  // The new trace is selected before PlotData, which computes the selected trace from the panel,
  // the same values its record was just built from.
  ComboTracesIndex = static_cast<int>(Traces.size()) - 1;
  PlotData();
  DeleteTraceVisible = true;
  Notify();
}

void TPlotForm1::AddInterpolatedDataSet1Click() {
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
  // The count is taken before the service runs; TraceOfNewSource recognizes an arrived source by
  // the list having grown past it.
  const std::size_t sources = DataSourceItems.size();
  if (!ChartServices.AddInterpolatedDataSet({CDataSource, text, CkDeEmb, CkDeembedToPort, InterpFromZ}))
    return;
  // A window the data browser does not list was not given the new source: nothing to show.
  if (TraceOfNewSource(sources)) Notify();
}

void TPlotForm1::AddDataSource1Click(const std::function<void()>& addSource) {
  const std::size_t sources = DataSourceItems.size();
  if (addSource) addSource();
  if (!TraceOfNewSource(sources)) return;
  // Up to here the new trace carries the measurement the panel had. It is switched to S through
  // the normal change path, so with "Synchronize Traces" on, every trace changes to S.
  ComboTypeMatrix = MeasS;
  ComboTypeMatrixChange();
  Notify();
}

bool TPlotForm1::TraceOfNewSource(std::size_t sourcesBefore) {
  if (DataSourceItems.size() <= sourcesBefore) return false;
  DefaultTraceName = ExtractFileName(DataSourceItems.back());
  const std::size_t traces = Traces.size();
  // AddTrace1Click returns nothing, so the number of traces before and after tells whether the
  // dialog was accepted.
  AddTrace1Click(true);
  // Without a new trace the selection would move the trace shown before onto the new source.
  if (Traces.size() == traces) return false;
  // The new trace was first plotted on the source that was selected before; selecting the last
  // entry now stores the new source in its record and recomputes it.
  CDataSource = static_cast<int>(DataSourceItems.size()) - 1;
  CDataSourceChange();
  return true;
}

void TPlotForm1::AddInterpolatedDataSetfromZ1Click() {
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{InterpFromZ};
  InterpFromZ = true;
  AddInterpolatedDataSet1Click();
}

// Expects a valid index. It removes the trace from all three lists and leaves nothing selected, so
// a caller that goes on working with a trace must select one.
void TPlotForm1::DeleteTraceAt(int index) {
  Traces.erase(Traces.begin() + index);
  SettingToTrace.erase(SettingToTrace.begin() + index);
  ComboTraces.erase(ComboTraces.begin() + index);
  ComboTracesIndex = -1;
}

void TPlotForm1::DeleteTrace1Click() {
  const int k = Selected();
  // The last remaining trace cannot be deleted, which keeps index 0 valid for PlotData and
  // DeleteAllTrace.
  if (Traces.size() <= 1 || k < 0) return;
  if (!SilentTraceDelete &&
      MessageDlg("Do you want to delete trace " + ComboTraces[static_cast<std::size_t>(k)] + "?",
                 mtInformation, {mbOK, mbCancel}, 0) != mrOk)
    return;
  DeleteTraceAt(k);
  if (Traces.size() == 1) DeleteTraceVisible = false;
  Notify();
}

void TPlotForm1::DeleteAllTrace() {
  while (Traces.size() > 1) {
    SilentTraceDelete = true;
    // Needed on every pass: each deletion leaves the selection at -1, and DeleteTrace1Click would
    // then return without deleting, so the loop would not end. Deleting at 1 leaves the first
    // trace as the survivor.
    ComboTracesIndex = 1;
    DeleteTrace1Click();
    SilentTraceDelete = false;
  }
  ComboTracesIndex = 0;
  CDataSource = 0;
  // Color and marker cycles restart, so the next added trace gets color index 1 and marker item 1.
  currentColorIndex = 0;
  FmTraceProperties.MarkerItem = 0;
  Notify();
}

void TPlotForm1::SetCkDeEmb(bool checked) {
  if (CkDeEmb == checked) return;
  CkDeEmb = checked;
  CkDeEmbClick();
}

void TPlotForm1::SetDeembedBox(bool enabled) {
  CkDeEmbEnabled = enabled;
  Notify();
}

bool TPlotForm1::DeembeddingShown() const {
  return CkDeEmb && deembAvailable();
}

void TPlotForm1::CheckDEembedAvailability() {
  if (!CkDeEmbEnabled) return;
  bool ok = true;
  // A side without ports needs no standard: with ports on sides 0 and 2 only, just StdYMatrices[0]
  // and StdYMatrices[2] have to be filled.
  for (std::size_t s = 0; s < 4; ++s)
    if (SideHasPorts[s] && StdYMatrices[s].empty()) ok = false;
  SetCkDeEmb(ok);
  if (CkDeEmbEnabled) SetCkDeEmb(true);
}

// The common end of the simple panel handlers. It notifies even though PlotData does so too,
// because PlotData returns early, without notifying, when the computation is held back.
void TPlotForm1::StoreAndPlot() {
  if (AvoidUpdate) return;
  SetSettingToTrace();
  PlotData();
  Notify();
}

void TPlotForm1::ComboPort1Change() {
  StoreAndPlot();
}
void TPlotForm1::ComboPort2Change() {
  StoreAndPlot();
}
void TPlotForm1::CFrequencyChange() {
  StoreAndPlot();
}
void TPlotForm1::EditExit() {
  StoreAndPlot();
}
void TPlotForm1::cbOptionClick() {
  StoreAndPlot();
}

void TPlotForm1::CkDeEmbClick() {
  // Updated before the AvoidUpdate test, so the box follows the tick while a trace is being loaded
  // as well.
  CkDeembedToPortEnabled = CkDeEmb;
  if (AvoidUpdate) return;
  SetSettingToTrace();
  // Without results the choice is still stored in the record, but the existing curve is left as it
  // is.
  if (ProjectResults.ResultsAvailable) PlotData();
  Notify();
}

void TPlotForm1::CkDeembedToPortClick() {
  if (AvoidUpdate) return;
  SetSettingToTrace();
  if (ProjectResults.ResultsAvailable) PlotData();
  Notify();
}

void TPlotForm1::cbMacroModelClick() {
  CkDeembedToPortClick();
}

// The TE10 choice belongs to the chart and not to a trace's record, so there is nothing to store.
// Only the selected trace is recomputed; others take the new choice at their next computation.
void TPlotForm1::CbTE10Click() {
  if (AvoidUpdate) return;
  PlotData();
  Notify();
}

void TPlotForm1::cbTDRClick() {
  GrTDRVisible = cbTDR;
  if (AvoidUpdate) return;
  SetSettingToTrace();
  PlotData();
  BottomAxisCaption = cbTDR ? "Time [nSec]" : "Frequency [GHz]";
  Notify();
}

// Also ends the excitation handlers below, which need the same store, recompute and notify steps.
void TPlotForm1::CAntennaTypeMChange() {
  AngleLabel = CAntennaTypeM >= 2 ? "teta" : "phi";
  if (AvoidUpdate) return;
  SetSettingToTrace();
  PlotData();
  Notify();
}

void TPlotForm1::CbMultiPortExcitationClick() {
  GMultiVisible = CbMultiPortExcitation;
  ToPortVisible = !CbMultiPortExcitation;
  // Fills the amplitude and phase boxes from the listed port, so the group that has just appeared
  // shows that port's values.
  if (CbMultiPortExcitation) ComboPortListChange();
  CAntennaTypeMChange();
}

void TPlotForm1::ComboPortListChange() {
  // The port list may have been filled from an external source with more ports than the structure,
  // so the index is checked against ListaPorte itself.
  if (ComboPortList < 0 || ComboPortList >= static_cast<int>(ListaPorte.size())) return;
  const TEdgePort& p = *ListaPorte[static_cast<std::size_t>(ComboPortList)];
  EExVoltage = p.ExpAmplitude;
  EPhase = p.ExpPhase;
}

void TPlotForm1::EExVoltageExit() {
  EvaluateExpression(EExVoltage); // refuses a text that does not evaluate
  if (ComboPortList >= 0 && ComboPortList < static_cast<int>(ListaPorte.size())) {
    TEdgePort& port = *ListaPorte[static_cast<std::size_t>(ComboPortList)];
    // Only the amplitude changes; the port's own phase text is passed back unchanged. The
    // excitation is kept in the port, not in the trace's record, so it is shared by all traces.
    SetPortExcitation(port, EExVoltage, port.ExpPhase);
  }
  CAntennaTypeMChange();
}

void TPlotForm1::EPhaseExit() {
  EvaluateExpression(EPhase);
  if (ComboPortList >= 0 && ComboPortList < static_cast<int>(ListaPorte.size())) {
    TEdgePort& port = *ListaPorte[static_cast<std::size_t>(ComboPortList)];
    SetPortExcitation(port, port.ExpAmplitude, EPhase);
  }
  CAntennaTypeMChange();
}

void TPlotForm1::EditTraceProperties1Click() {
  // With nothing selected the first trace is edited, and it becomes the selected one once the
  // dialog is accepted.
  const int k = Selected() < 0 ? 0 : Selected();
  if (k >= static_cast<int>(Traces.size()) || !ShowTraceProperties) return;
  // The dialog works on a copy, so cancelling leaves the series and its name in the list
  // untouched.
  TTraceProperties p =
      PropertiesOfSeries(Traces[static_cast<std::size_t>(k)], ComboTraces[static_cast<std::size_t>(k)]);
  if (!ShowTraceProperties(p)) return;
  ApplyProperties(p, Traces[static_cast<std::size_t>(k)], true);
  ComboTraces[static_cast<std::size_t>(k)] = p.Name;
  ComboTracesIndex = k;
  EditTracePropertiesCaption = "Edit Trace Properties (" + p.Name + ")";
  Notify();
}

void TPlotForm1::HideMeasurementPanel1Click() {
  Panel2Visible = !Panel2Visible;
  HideMeasurementPanelCaption = Panel2Visible ? "Hide Measurement Panel" : "Show Measurement Panel";
  Notify();
}

TraceEnvironment TPlotForm1::CurrentEnvironment() const {
  return Environment ? Environment() : ProjectTraceEnvironment();
}

void TPlotForm1::ShowMessages(const std::vector<TraceMessage>& messages) const {
  ShowTraceMessages(messages);
}

// Computes the selected trace, or the first when none is selected, and replaces its points. It
// returns without computing when it is already running, when the panel is being filled, or when
// RecomputationHold defers the trace.
void TPlotForm1::PlotData() {
  if (plotting) return;
  plotting = true;
  // Defer is given the index this method would compute, so no selection (-1) is noted as trace 0.
  if (AvoidUpdate || RecomputationHold.Defer(std::max(ComboTracesIndex, 0))) {
    plotting = false;
    return;
  }
  // Clears the flag on every later way out, including an exception from the computation. It stays
  // set during Notify and ShowMessages below, so a window that calls PlotData from there does not
  // start a second computation.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{plotting};
  if (ComboTracesIndex < 0) ComboTracesIndex = 0;
  if (Traces.empty()) return;
  posEvidenziata = false;
  TraceRequest request;
  // The panel has the last word over the record, so whoever changes the selection must load that
  // trace first; otherwise it would be drawn with another trace's settings.
  request.Setup = PanelSetup(SettingToTrace[static_cast<std::size_t>(ComboTracesIndex)]);
  request.BetaText = EBeta;
  request.TE10 = CbTE10;
  request.FrequencyIndex = CFrequency;
  if (CFrequency >= 0 && CFrequency < static_cast<int>(FrequencyItems.size()))
    request.FrequencyText = FrequencyItems[static_cast<std::size_t>(CFrequency)];
  TraceEnvironment env = CurrentEnvironment();
  // A custom measurement is the definition this chart lists at that position, evaluated with the
  // measurement editor's parser.
  customLines_.assign(MeasurementItems.begin() +
                          std::min(MeasurementItems.size(), BuiltInMeasurements.size()),
                      MeasurementItems.end());
  // The environment holds only a pointer to the definitions, so they live in a member that
  // outlasts the call to ComputeTrace.
  env.CustomMeasurements = &customLines_;
  if (!env.MeasurementParser) env.MeasurementParser = &FmMeasEditor.CustomMeasParser;
  TraceResult result = ComputeTrace(request, env);
  TTraceSeries& series = Traces[static_cast<std::size_t>(ComboTracesIndex)];
  series.X = std::move(result.X);
  series.Y = std::move(result.Y);
  // A result can switch the markers on but never off, so a choice made in the trace dialog is not
  // undone.
  if (result.PointsVisible) series.PointsVisible = true;
  Notify();
  // Shown last, when the new curve is already in the series and the window has been told of it.
  ShowMessages(result.Messages);
}

bool TPlotForm1::AskOverwrite(const std::string& name) const {
  // A name that does not exist yet counts as agreed, without a question.
  if (!FileExists(name)) return true;
  return MessageDlg("File " + name + " does exist: overwrite? ", mtWarning, {mbOK, mbCancel}, 0) == mrOk;
}

void TPlotForm1::BExportClick() {
  // Both refusals come before the file dialog, so nobody picks a name for an export that cannot
  // take place.
  if (RefuseExportDuringRun() || RefuseExportWithoutResults()) return;
  const int n = static_cast<int>(ListaPorte.size());
  const std::string ext = ExportExtension(ComboTypeMatrix, n);
  if (!SaveDialog) return;
  const auto chosen = SaveDialog("Touchstone|*." + ext, ext, ChangeFileExt(ProjectFileName, ""));
  if (!chosen || !AskOverwrite(*chosen)) return;
  const TraceEnvironment env = CurrentEnvironment();
  try {
    ExportChartSimulation(*chosen, ComboTypeMatrix, CkDeEmb, CkDeembedToPort, CbTE10, env);
  } catch (const std::runtime_error& e) {
    MessageDlg(e.what(), mtError, {mbOK}, 0);
  }
}

void TPlotForm1::ExportMacromodelsimulationtofile1Click() {
  const TraceEnvironment env = CurrentEnvironment();
  // Refers into env, so env has to stay alive until the export is finished.
  const MacroModelSource& mm = env.MacroModel;
  if (!mm.Available) {
    MessageDlg("macro-model not available", mtInformation, {mbOK}, 0);
    return;
  }
  // Runs before Ports is read, as the extension and the target name are built from it: 3 ports
  // give "y3p".
  if (mm.Fill) mm.Fill();
  const std::string ext = "y" + std::to_string(mm.Ports) + "p";
  if (!SaveDialog) return;
  const auto chosen = SaveDialog("Touchstone|*." + ext, ext, ChangeFileExt(ProjectFileName, ""));
  if (!chosen) return;
  // The question is asked for the file that is really written, whatever extension was typed.
  const std::string target = MacroModelFileName(*chosen, mm.Ports);
  if (!AskOverwrite(target)) return;
  try {
    ExportMacroModel(target, mm);
  } catch (const std::runtime_error&) {
    MessageDlg("Writing of file " + *chosen + " failed", mtError, {mbOK}, 0);
  }
}

} // namespace quelmar

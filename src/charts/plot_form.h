// TPlotForm1, caption "Plot Network Parameters": the x-y chart window's model. A trace is three
// things kept at one index: a line series (points and look), its TIndexSetup record and an item
// of the trace list. The measurement panel always shows the selected trace; a panel change is
// stored into that trace's record and the trace is recomputed (ComputeTrace). The window binds
// its widgets to these fields and asks its questions through the dialog service; the dialogs
// and file choosers it needs come in through hooks. Handlers throw only std::exception.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "charts/plot_data.h"
#include "charts/trace_settings.h"

namespace quelmar {

// One line series of the plot: its points and its look.
struct TTraceSeries {
  std::string Legend;
  std::vector<double> X, Y;
  std::uint32_t LineColor = 0x0000FF; // 0xRRGGBB
  int LineWidth = 1;
  int PenStyle = 0;  // 0 solid .. 5 none
  int PointKind = 5; // point kind of the plot (PointKindOfMarker)
  bool PointsVisible = false;
  std::uint32_t PointBorder = 0x000000;
  std::uint32_t PointFill = 0xFFFF00;
  int PointSize = 8; // [px], square
  bool Active = true;
};

// One axis of the plot as the plot setup and axis limit dialogs leave it. Min and Max follow
// the shown range while the limits are automatic.
struct TPlotAxis {
  bool AutoMin = true, AutoMax = true;
  double Min = 0, Max = 10;
  int TicksCount = 5; // 0..255
  bool GridVisible = true;
  std::string LabelFormat;
};

// What the trace properties dialog shows and returns ("Trace Properties").
struct TTraceProperties {
  std::uint32_t Color = 0xFF0000;
  int Thickness = 1; // 1..10
  int PenStyle = 0;  // "Solid" .. "none"
  std::string Name = "Trace";
  int MarkerItem = 0; // MarkerItems
  bool ShowMarker = true;
  std::uint32_t MarkerColor = 0x000000;
  std::uint32_t FillColor = 0xFFFF00;
  int MarkerSize = 5; // 1..10
};

// The dialog's state kept between uses (one instance for the whole program).
extern TTraceProperties FmTraceProperties;

// The line's look into the dialog's fields and back (the point's vertical size follows the
// horizontal one; markers are square).
TTraceProperties PropertiesOfSeries(const TTraceSeries& series, const std::string& name);
void ApplyProperties(const TTraceProperties& p, TTraceSeries& series, bool withPenStyle);

// While set, deleting a trace asks nothing; the chart-settings reader sets the second while it
// restores charts.
extern bool SilentTraceDelete;
extern bool TraceSyncBusy;

class TPlotForm1 {
public:
  TPlotForm1();

  // --- panel controls (the selected trace) ---
  int PortCount = 0; // items of the five port lists
  int ComboPort1 = 0, ComboPort2 = 0, ComboPort1b = 0, ComboPort2b = 0, ComboPortList = 0; // -1: none
  std::vector<std::string> MeasurementItems; // built-in, then custom identifiers
  int ComboTypeMatrix = MeasS;
  int PartPlotGroup = PartMag;
  bool CheckDB = false;
  bool CkDeEmb = false, CkDeEmbEnabled = false;
  // "Reference to TE10 Zo": ticked and hidden until a waveguide calibration is enabled.
  bool CbTE10 = true, CbTE10Enabled = true, CbTE10Visible = false;
  bool CkDeembedToPort = false, CkDeembedToPortEnabled = false;
  bool cbMacroModel = false, cbMacroModelVisible = false;
  std::vector<std::string> DataSourceItems = {"Current EM Simulation"};
  int CDataSource = 0;
  int CAntennaTypeM = 0;
  std::vector<std::string> FrequencyItems; // [GHz] as text
  int CFrequency = -1;
  bool CbMultiPortExcitation = false;
  bool cbTDR = false, cbViewStimulus = false, cbKaiserBeta = true;
  std::string EAngle = "0", EDistance = "0", EVoltage = "1", EBeta = "6", EStimulusExpression = "1";
  std::string EFromTime = "0", EToTime = "1", ENumTimePoints = "200", EExVoltage = "1", EPhase = "1";
  bool CbSync = false;
  std::string AngleLabel = "phi";

  // --- what the panel shows ---
  bool FromPortVisible = true, PlotGroupVisible = true, GrPathVisible = false, GrAntennaVisible = false;
  bool DataSourceVisible = true, ToPortVisible = true, GrTDRVisible = false, GMultiVisible = false;
  bool Panel2Visible = true;
  std::string HideMeasurementPanelCaption = "Hide Measurement Panel";
  std::string BottomAxisCaption = "Frequency [GHz]";
  std::string StatusText = "Plot Value: ";
  std::string DataSourceHint;
  std::string EditTracePropertiesCaption = "Edit Trace Properties (Trace 1)";
  bool DeleteTraceVisible = false;

  // --- public fields ---
  std::string DefaultTraceName;
  std::string Units = " GHz ";
  std::vector<TTraceSeries> Traces;
  std::vector<TIndexSetup> SettingToTrace;
  std::vector<std::string> ComboTraces; // trace names
  int ComboTracesIndex = 0;             // -1: none selected
  bool InterpFromZ = false;
  bool AvoidUpdate = false;
  TRecomputationHold RecomputationHold; // held while traces are restored (RestoreTraces)
  bool showLegend = true;
  bool posEvidenziata = false;
  bool plotting = false;
  bool RefreshData = true; // "Refresh Data during processing"
  int dsx = 6, dsy = 6;
  int currentColorIndex = 0;
  TPlotAxis BottomAxis{true, true, 0, 10, 5, true, "#####0.######"};
  TPlotAxis LeftAxis{true, true, -30, 30, 5, true, "##0.###"};
  std::uint32_t FieldColor = 0xFFFFFF; // plot area, 0xRRGGBB
  std::uint32_t Color = 0xC0DCC0;      // around the plot area

  // --- operations other windows call ---
  void InitializeListOfPorts(int numPorts);
  // The port count changed by Undo or Redo: InitializeListOfPorts when trace 1 names a port that
  // is gone; otherwise every trace keeps its settings, the panel its choices.
  void PortsRestored(int numPorts);
  void PlotData();
  void DeleteAllTrace();
  void CheckDEembedAvailability();
  // "De-Embedded" set from code: a change of its tick runs the box's click handler, as the user's
  // click does (while a trace is loaded that only enables "Reference to Port" with it).
  void SetCkDeEmb(bool checked);
  // The run's box: enabled once a standard is stored, disabled at its start and when the
  // de-embedding is refused. The tick stays the selected trace's own choice, which the run's
  // closing CheckDEembedAvailability settles through the box's click; so no trace loses its
  // choice to a run, and the box shows the de-embedding as drawn (DeembeddingShown).
  void SetDeembedBox(bool enabled);
  // "De-Embedded" as the box shows it: the panel's choice while the store offers the de-embedding
  // (DeembeddingDrawn); unticked while a refused or missing de-embedding draws the raw results.
  bool DeembeddingShown() const;
  void SetSettingToTrace();
  void GetSettingToTrace();
  void AddTrace1Click(bool withDialog);
  void CDataSourceChange();
  void ComboTypeMatrixChange();
  void ComboTracesChange();
  // Data source k (1-based) left the store: the traces that showed it go (one trace always
  // stays, and shows the current simulation), traces of later sources follow their new numbers,
  // the selector loses the entry and shows the current simulation.
  void DataSourceRemoved(int k);
  // Recomputes every trace of the current simulation; the last one stays selected.
  void RefreshCurrentSimulationTraces();
  // Runs restore (the traces' saved settings going in) and then computes once each trace whose
  // computation it asked for.
  void RestoreTraces(const std::function<void()>& restore);
  // The measurement list becomes the built-in kinds, then the definitions; the selection stays
  // when it still exists, else falls back to "S".
  void SetCustomMeasurements(const std::vector<std::string>& definitions);
  // A frequency entered the store's list at position where.
  void InsertFrequency(int where, const std::string& text);

  // --- panel handlers ---
  void SetMeasurement(int index);   // the user picks a measurement
  void SetPart(int part);           // PartPlotGroupClick
  void SetDB(bool checked);         // CheckDBClick
  void SelectTrace(int index);      // the user picks a trace
  void SelectDataSource(int index); // the user picks a data source
  void ComboPort1Change();
  void ComboPort2Change();
  void CkDeEmbClick();
  void CkDeembedToPortClick();
  void cbMacroModelClick();
  void CbTE10Click();
  void CFrequencyChange();
  void EditExit(); // EAngle, EDistance, EVoltage, the time interval edits
  void cbTDRClick();
  void cbOptionClick(); // View Stimulus, Kaiser Beta
  void CAntennaTypeMChange();
  void CbMultiPortExcitationClick();
  void ComboPortListChange();
  void EExVoltageExit();
  void EPhaseExit();
  void DeleteTrace1Click();
  void EditTraceProperties1Click();
  void HideMeasurementPanel1Click();
  void BExportClick();
  void ExportMacromodelsimulationtofile1Click();
  // "Add Interpolated Data Set": the selected source, fitted on a uniform frequency grid, becomes
  // a new data set (through ChartServices) and a new trace of this window once the trace dialog
  // is accepted. Cancelling the dialog keeps the data set and leaves the traces as they were.
  void AddInterpolatedDataSet1Click();
  // The same with the fit made on Z; InterpFromZ is set for the call only, however it ends.
  void AddInterpolatedDataSetfromZ1Click();
  // "Add Data Source (Touchstone file)": addSource runs the data browser's command, which lists a
  // loaded file in every chart; a source that arrived gets a trace of its own (after the trace
  // dialog) showing its S. Nothing loaded or the dialog cancelled: the traces stay as they were.
  void AddDataSource1Click(const std::function<void()>& addSource);

  // --- hooks the window and the program install ---
  // The trace properties dialog: edits the options in place, true on OK.
  std::function<bool(TTraceProperties&)> ShowTraceProperties;
  // The data save dialog: (filter, default extension, initial name) -> chosen name.
  std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)>
      SaveDialog;
  // What a recomputation reads besides the panel; unset: the current structure's own.
  std::function<TraceEnvironment()> Environment;
  // Runs after every change the window must show.
  std::function<void()> Changed;

  // The selected trace's index, or -1.
  int Selected() const { return ComboTracesIndex; }

private:
  // A source appended since there were sourcesBefore: a trace of it after the trace dialog, the
  // selector on it. False when no source arrived or the dialog was cancelled.
  bool TraceOfNewSource(std::size_t sourcesBefore);
  TIndexSetup PanelSetup(const TIndexSetup& base) const;
  // The selected trace's record into the panel and the ports of its source, stored back as
  // clamped; false when no trace is selected. Computes nothing.
  bool LoadTrace();
  // ComboTracesChange; without recompute the caller computes the trace once it is set.
  void ShowTrace(bool recompute);
  // The port lists of the selected data source, the remembered choices clamped into them.
  void ReadSourcePorts();
  void PanelLayout(int measurement);
  void ApplyMeasurementLayout(bool measurementChanged);
  void StoreAndPlot();
  void SyncChange(const std::function<void()>& keepNew, bool measurementChanged);
  void ShowMessages(const std::vector<TraceMessage>& messages) const;
  TraceEnvironment CurrentEnvironment() const;
  void Notify() const {
    if (Changed) Changed();
  }
  void FillPortCombos(int n);
  void DeleteTraceAt(int index);
  bool AskOverwrite(const std::string& name) const;
  std::vector<std::string> customLines_; // the listed definitions a recomputation evaluates
};

} // namespace quelmar

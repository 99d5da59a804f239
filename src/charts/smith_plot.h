// TSmithPlot, caption "Smith Chart n" or "Polar Plot n": the Smith and polar chart window's model.
// A trace is a TPolarDataSeries of the chart, its TIndexSetup record and an item of the trace
// list, kept at one index. The panel shows the selected trace; a panel change is stored into its
// record and the trace is recomputed (PlotData): S(To, From) over frequency as (phase [rad],
// modulus) on the Smith grid, or a normalised far-field pattern over an angle [rad] on the polar
// grid. Dialogs and file choosers come in through hooks; handlers throw only std::exception.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/graphic_settings.h"
#include "charts/plot_data.h"
#include "charts/plot_form.h"
#include "charts/smith_chart.h"

namespace quelmar {

// What one recomputation reads of the panel.
struct SmithTraceRequest {
  TIndexSetup Setup;         // ports, source, de-embedding, antenna kind and angle text
  bool Antenna = false;      // the antenna group is shown (polar mode)
  bool TE10 = true;          // "Ref to TE10 Zo"
  std::string FrequencyText; // [GHz] the antenna pattern's frequency
  int FrequencyIndex = -1;
};

struct SmithTraceResult {
  std::vector<double> X, Y; // angle [rad], modulus
  bool PointsVisible = false;
  std::vector<TraceMessage> Messages;
};

SmithTraceResult ComputeSmithTrace(const SmithTraceRequest& request, const TraceEnvironment& env);

// The swept angles [rad] of the polar window's antenna kinds: theta from -pi/2 in pi/100 steps
// (kinds 0 and 1), phi from -pi to +pi in 2 pi/99 steps (kinds 2 and 3); 100 each.
std::vector<double> SmithAntennaAngles(int kind);

// The trace dialog's fields from a polar series and back (EditPolarSeriesProperties' halves).
TTraceProperties PropertiesOfPolarSeries(const TPolarDataSeries& s, const std::string& name);
void ApplyPolarProperties(const TTraceProperties& p, TPolarDataSeries& s, bool withPenStyle);

// The trace properties dialog on one polar series: its look and name in, on OK the new look,
// the legend and `name` out. False (nothing changed) on any other answer.
bool EditPolarSeriesProperties(TPolarDataSeries& series, std::string& name,
                               const std::function<bool(TTraceProperties&)>& dialog);

class TSmithPlot {
public:
  explicit TSmithPlot(bool polar = false);

  TSmithChart SmithChart;
  bool ChartVisible = true; // hidden while a recomputation adds its points

  // --- panel ---
  int PortCount = 1;
  int ComboPort1 = 0, ComboPort2 = 0, ComboPortList = 0; // To, From, excitation list; -1 none
  bool CkDeEmb = false, CkDeEmbEnabled = false, CkDeEmbVisible = true;
  bool CbTE10 = true, CbTE10Enabled = true, CbTE10Visible = false;
  bool CkDeembToPort = false, CkDeembToPortEnabled = false;
  bool cbMacroModel = false, cbMacroModelVisible = false;
  std::vector<std::string> DataSourceItems = {"Current EM Simulation"};
  int CDataSource = 0;
  int CAntennaTypeM = 0;
  std::vector<std::string> FrequencyItems = {"1"};
  int CFrequency = 0;
  std::string EAngle = "0", EExVoltage = "1", EPhase = "1";
  bool CbMultiPortExcitation = false;
  std::string AngleLabel = "phi";
  bool GrAntennaVisible = false, GMultiVisible = false, FromPortVisible = true, ToPortVisible = true;
  bool DeleteTraceVisible = false;
  std::string EditTracePropertiesCaption = "Edit Trace Properties (Trace 1)";
  std::string DataSourceHint, StatusText;
  bool RefreshData = true;
  bool DisplayAxes = true, DisplayLegend = true;

  // --- fields ---
  bool Polar = false;
  bool AvoidUpdate = false;
  TRecomputationHold RecomputationHold; // held while traces are restored (RestoreTraces)
  int currentColorIndex = 0;
  std::string DefaultTraceName;
  std::vector<std::unique_ptr<TPolarDataSeries>> Traces;
  std::vector<TIndexSetup> SettingToTrace;
  std::vector<std::string> ComboTraces;
  int ComboTracesIndex = 0; // -1: none selected

  // --- operations ---
  void InitializeListOfPorts(int numPorts);
  // The port count changed by Undo or Redo: InitializeListOfPorts when trace 1 names a port that
  // is gone; otherwise every trace keeps its settings, the panel its choices.
  void PortsRestored(int numPorts);
  void PlotData();
  void DeleteAllTrace();
  void CheckDEembedAvailability();
  // "De-Embedded" set from code, and the run's enabling of the box: as TPlotForm1's.
  void SetCkDeEmb(bool checked);
  void SetDeembedBox(bool enabled);
  // "De-Embedded" as the box shows it: the panel's choice while the store offers the de-embedding
  // (DeembeddingDrawn); unticked while a refused or missing de-embedding draws the raw results.
  bool DeembeddingShown() const;
  void SetSettingToTrace();
  void GetSettingToTrace();
  void AddTrace1Click(bool withDialog);
  void EditTraceProperties1Click();
  void DeleteTrace1Click();
  void ComboTracesChange();
  // After a run (and during one, with "Refresh Data during processing"): every trace of the
  // current simulation is loaded into the panel, with its own de-embedding choice and the box
  // enabled as the new standards allow, and recomputed; the last of them stays selected.
  void RefreshCurrentSimulationTraces();
  // Runs restore (the traces' saved settings going in) and then computes once each trace whose
  // computation it asked for.
  void RestoreTraces(const std::function<void()>& restore);
  void CDataSourceChange();
  void SelectTrace(int index);
  void SelectDataSource(int index);
  void InsertFrequency(int where, const std::string& text);
  void DataSourceRemoved(int k);

  // --- panel handlers ---
  void ComboPort1Change(); // both port boxes
  void CFrequencyChange();
  void CkDeEmbClick();
  void CkDeembToPortClick();
  void cbMacroModelClick();
  void CbTE10Click();
  void CAntennaTypeMChange();
  void EAngleExit();
  void CbMultiPortExcitationClick();
  void ComboPortListChange();
  void EExVoltageExit();
  void EPhaseExit();
  void DisplayAxes1Click();
  void DisplayLegend1Click();
  void ExportToFile1Click();
  void AddInterpolatedDataSet1Click();
  // "Add Data Source (Touchstone file)": addSource runs the data browser's command, which lists a
  // loaded file in every chart; a source that arrived gets a trace of its own (after the trace
  // dialog). Nothing loaded or the dialog cancelled: the traces stay as they were.
  void AddDataSource1Click(const std::function<void()>& addSource);

  // --- hooks ---
  std::function<bool(TTraceProperties&)> ShowTraceProperties;
  std::function<std::optional<std::string>(const std::string&, const std::string&, const std::string&)>
      SaveDialog;
  std::function<TraceEnvironment()> Environment;
  std::function<void()> Changed;
  // Paints custom ("Ball") points; installed on every series the window makes.
  std::function<void(TPolarDataSeries&, double, double, int, int)> DrawPolarCustomPoint;

  int Selected() const { return ComboTracesIndex; }
  TPolarDataSeries* SelectedSeries() const;
  bool Plotting() const { return plotting_; }

private:
  // A source appended since there were sourcesBefore: a trace of it after the trace dialog, the
  // selector on it. False when no source arrived or the dialog was cancelled.
  bool TraceOfNewSource(std::size_t sourcesBefore);
  TIndexSetup PanelSetup(const TIndexSetup& base) const;
  std::unique_ptr<TPolarDataSeries> NewSeries();
  void StoreAndPlot();
  void DeleteTraceAt(int index);
  TraceEnvironment CurrentEnvironment() const;
  void Notify() const {
    if (Changed) Changed();
  }
  bool plotting_ = false;
};

// The window's block of the graphic-settings file and back.
TGosSmithPlot SettingsOfSmithPlot(const TSmithPlot& form, const std::string& caption);
void ApplySmithPlotSettings(const TGosSmithPlot& settings, TSmithPlot& form);

} // namespace quelmar

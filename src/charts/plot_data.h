// One recomputation of a chart trace: the panel's settings in, the trace's points and the
// messages for the user out. The data come from the current simulation (its working matrices
// per frequency along the charts' road of the export: de-embedding, waveguide calibration,
// port references), an external data set or the macro model of the network-data store, all
// read in place. Points are (frequency [GHz], value), (time [ns], value) or (angle [deg],
// value). Errors never escape: each becomes a message with the text the user sees.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "charts/trace_settings.h"
#include "netdata/network_store.h"
#include "netdata/touchstone_export.h"
#include "platform/exprparser.h"

namespace quelmar {

// What the panel shows besides the trace record: the expression of the Kaiser beta, the
// selected frequency of the antenna measurement (as its text and index) and the window's
// "Reference to TE10 Zo" box.
struct TraceRequest {
  TIndexSetup Setup;
  std::string BetaText = "6";
  std::string FrequencyText;
  int FrequencyIndex = -1;
  bool TE10 = true;
};

// The macro model as the charts read it; Fill refreshes the lists before each use.
struct MacroModelSource {
  bool Available = false;
  std::function<void()> Fill;
  const MatrixList* Matrices = nullptr;             // Y per frequency
  const std::vector<double>* Frequencies = nullptr; // [GHz]
  int Ports = 0;
};

// The macro model the charts read when no window-specific environment is given; set by the
// program that holds one.
extern std::function<MacroModelSource()> ChartsMacroModel;

// Everything else a recomputation reads.
struct TraceEnvironment {
  ExportEnvironment Export; // de-embedding options and the waveguide calibration
  double awg = 0;           // [m] waveguide width of the calibration
  // The custom measurements ("identifier:expression") and their own parser.
  const std::vector<std::string>* CustomMeasurements = nullptr;
  TParser* MeasurementParser = nullptr;
  MacroModelSource MacroModel;
  // The structure of the current simulation; empty: the editor's now (CurrentExportInputs).
  std::function<ExportInputs(const ExportEnvironment&)> Inputs;
};

enum class TraceMessageKind { Error, Warning, Information };

struct TraceMessage {
  TraceMessageKind Kind = TraceMessageKind::Error;
  std::string Text;
  bool Beep = false; // a warning sound goes before the box
  friend bool operator==(const TraceMessage&, const TraceMessage&) = default;
};

struct TraceResult {
  std::vector<double> X, Y;
  bool PointsVisible = false; // a single frequency: the one point shows its marker
  std::vector<TraceMessage> Messages;
};

TraceResult ComputeTrace(const TraceRequest& request, const TraceEnvironment& env);

// Shows a trace computation's messages as boxes, in order: each recomputation tells what it met.
// While a run goes the boxes are held (TRunDialogHold): the charts it recomputes at every delivered
// frequency write each text once in the log instead.
void ShowTraceMessages(const std::vector<TraceMessage>& messages);

// The environment of the open project: its de-embedding options, its waveguide calibration with
// the guide's width, and the macro model the charts read.
TraceEnvironment ProjectTraceEnvironment();

// The working matrix a measurement needs: Y (0), Z (1) or S (2).
int WorkingKind(int measurement);

// A trace of the current simulation that asks for the de-embedding gets it while the store offers
// it for the structure; while it does not (the run's checks refused it, or no standard was
// computed) the raw results are drawn and exported, and the chart shows its box unticked. The trace
// keeps its choice for results that offer the de-embedding again.
inline bool DeembeddingDrawn(bool asked, const ExportInputs& inputs) {
  return asked && deembAvailable(inputs.Setup.SideHasPorts);
}

} // namespace quelmar

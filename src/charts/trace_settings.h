// The settings of one chart trace (kept per trace, shown in the chart's measurement panel and
// stored in the chart-settings file), the measurement and part indices they use, the colour and
// marker cycles handed to new traces, and the two roads on which both charts compute many traces
// in a row (new results, restored settings). Ports are 0-based; frequencies in GHz, times in ns,
// angles in degrees, distances in metres, voltages in volts.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quelmar {

// Items of the measurement list; custom measurements follow from FirstCustomMeasurement on.
enum Measurement : int {
  MeasY = 0,
  MeasZ = 1,
  MeasS = 2,
  MeasQ = 3,
  MeasGroupDelay = 4,
  MeasPhaseDifference = 5,
  MeasLosses = 6,
  MeasVSWR = 7,
  MeasAntenna = 8,
  FirstCustomMeasurement = 9,
};

inline const std::array<std::string, 9> BuiltInMeasurements = {"Y ",
                                                               "Z",
                                                               "S",
                                                               "Q (Quality Factor)",
                                                               "Group Delay (d(Phi)/dOmega)",
                                                               "Phase Difference (Deg)",
                                                               "Losses",
                                                               "VSWR",
                                                               "Antenna Measurement"};

// The part of a complex value a trace plots ("Plot" group).
enum PlotPart : int { PartMag = 0, PartRe = 1, PartIm = 2, PartAngle = 3 };

inline const std::array<std::string, 4> AntennaMeasurementKinds = {
    "Etheta (sweep theta)", "Ephi (sweep theta)", "Etheta (sweep phi)", "Ephi (sweep phi)"};

struct TIndexSetup {
  int FPort = 0;  // "From Port": column of the matrix element
  int TPort = 0;  // "To Port": row
  int FPortb = 0; // second path of the phase difference
  int TPortb = 0;
  int TMatrix = MeasS;
  int kindPlot = PartMag;
  int source = 0; // 0 the current simulation, k >= 1 external data set k - 1
  int AntennaMes = 0;
  int FrIndex = 0; // frequency of the antenna measurement
  double kBeta = 6;
  bool dB = false;
  bool deembed = false;
  bool deembedToPort = false;
  bool exciteMultiPort = false;
  bool useMacroModel = false;
  bool timedomain = false;
  bool viewStimulus = false;
  bool useKB = true;
  std::string VoltageStr = "1";  // [V]
  std::string AngleStr = "0";    // [deg]
  std::string DistanceStr = "0"; // [m]
  std::string StimulusStr = "1"; // u(f), f in Hz
  std::string FromtimeStr = "0"; // [ns]
  std::string toTimeStr = "1";   // [ns]
  std::string numTimePointsStr = "200";
};

// Colours handed to new traces in turn, as 0xRRGGBB (gray stands twice).
inline constexpr std::array<std::uint32_t, 16> TraceColors = {
    0x0000FF /*blue*/, 0x008000 /*green*/,   0xFF0000 /*red*/,    0x00FFFF /*aqua*/,
    0x00FF00 /*lime*/, 0xFF00FF /*fuchsia*/, 0x808080 /*gray*/,   0x800000 /*maroon*/,
    0x000080 /*navy*/, 0x808000 /*olive*/,   0x800080 /*purple*/, 0xC0C0C0 /*silver*/,
    0x008080 /*teal*/, 0xFFFF00 /*yellow*/,  0x808080 /*gray*/,   0x000000 /*black*/};

// Marker items of the trace properties dialog, in its order; "Ball" is drawn by the chart.
enum MarkerItem : int {
  MarkerTriangle = 0,
  MarkerRectangle = 1,
  MarkerDiamond = 2,
  MarkerCross = 3,
  MarkerEllipse = 4,
  MarkerDownTriangle = 5,
  MarkerBall = 6,
};
inline const std::array<std::string, 7> MarkerItems = {"Triangle", "Rectangle",    "Diamond", "Cross",
                                                       "Ellipse",  "Downtriangle", "Ball"};
// Point kinds of the plot, indexed by marker item, and back.
inline constexpr std::array<int, 7> PointKindOfMarker = {5, 0, 2, 3, 1, 6, 4};
inline int MarkerOfPointKind(int kind) {
  for (int i = 0; i < 7; ++i)
    if (PointKindOfMarker[static_cast<std::size_t>(i)] == kind) return i;
  return 0;
}

// After new results, each trace of the current simulation loads its own settings into the panel
// (load, which computes nothing) and is computed again, once, so every chart shows what it showed
// before, from the new results.
template <class Chart, class Load> void RefreshCurrentSimulationTracesOf(Chart& chart, const Load& load) {
  for (std::size_t p = 0; p < chart.SettingToTrace.size(); ++p) {
    if (chart.SettingToTrace[p].source != 0) continue;
    chart.ComboTracesIndex = static_cast<int>(p);
    load();
    chart.PlotData();
  }
}

// Trace 1, the one the port initialisation rebuilds, shows the current simulation at a port that
// numPorts ports do not have (ports are 0-based).
template <class Chart> bool TraceOneNamesAPortBeyond(const Chart& chart, int numPorts) {
  if (chart.SettingToTrace.empty() || chart.Traces.empty()) return true;
  const TIndexSetup& s = chart.SettingToTrace.front();
  // A trace made while the project had no port names none (-1): ports given back (an Undo) are
  // new to it as well.
  return s.source == 0 && (std::max({s.FPort, s.TPort, s.FPortb, s.TPortb}) >= numPorts ||
                           (numPorts > 0 && std::min({s.FPort, s.TPort, s.FPortb, s.TPortb}) < 0));
}

// Restoring a chart's traces from the saved settings sets one control after another, and the
// handlers of several would each compute the selected trace. While a chart's recomputations are
// held, each trace asked for is only noted; when the hold ends every noted trace is computed
// once, however the hold ends. A chart made while the settings are read (NewChartsScope) starts
// held: what its set-up asks for waits for the restoring of its traces.
class TRecomputationHold {
public:
  TRecomputationHold() : held_(newCharts_ > 0) {}
  // True: the computation of `trace` asked for now waits for the end of the hold.
  bool Defer(int trace) {
    if (!held_) return false;
    if (std::find(asked_.begin(), asked_.end(), trace) == asked_.end()) asked_.push_back(trace);
    return true;
  }
  void Hold() { held_ = true; }
  bool Held() const { return held_; }
  // Ends the hold: the traces asked for meanwhile, in the order first asked.
  std::vector<int> Release() {
    held_ = false;
    return std::exchange(asked_, {});
  }
  class NewChartsScope {
  public:
    NewChartsScope() { ++newCharts_; }
    ~NewChartsScope() { --newCharts_; }
    NewChartsScope(const NewChartsScope&) = delete;
    NewChartsScope& operator=(const NewChartsScope&) = delete;
  };

private:
  bool held_;
  std::vector<int> asked_;
  static inline int newCharts_ = 0;
};

// Runs restore with the chart's recomputations held, then computes each trace asked for once:
// load puts the selected trace's own settings into the panel without computing it. The trace
// selected at the end stays selected and shown in the panel.
template <class Chart, class Restore, class Load>
void WithOneComputationPerTrace(Chart& chart, const Restore& restore, const Load& load) {
  chart.RecomputationHold.Hold();
  const auto end = [&chart, &load] {
    const std::vector<int> asked = chart.RecomputationHold.Release();
    if (asked.empty()) return;
    const int selected = chart.ComboTracesIndex;
    for (const int trace : asked) {
      if (trace < 0 || trace >= static_cast<int>(chart.Traces.size())) continue;
      chart.ComboTracesIndex = trace;
      load();
      chart.PlotData();
    }
    chart.ComboTracesIndex = selected;
    if (selected >= 0 && selected < static_cast<int>(chart.Traces.size())) load();
  };
  try {
    restore();
  } catch (...) {
    end();
    throw;
  }
  end();
}

} // namespace quelmar

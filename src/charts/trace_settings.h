// The settings of one chart trace (kept per trace, shown in the chart's measurement panel and
// stored in the chart-settings file), the measurement and part indices they use, the colour and
// marker cycles handed to new traces, and the two roads on which both charts compute many traces
// in a row (new results, restored settings). Ports are 0-based; frequencies in GHz, times in ns,
// angles in degrees, distances in metres, voltages in volts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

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

// Restoring a trace sets one control of its chart after another, and the handlers of several
// would each compute the selected trace. While a chart's recomputations are held they are only
// noted; the selected trace is computed once when the restoring ends, however it ends.
struct TRecomputationHold {
  bool Held = false;
  bool Asked = false;
  // True: the recomputation asked for now waits for the end of the hold.
  bool Defer() {
    Asked = Asked || Held;
    return Held;
  }
};

template <class Chart, class Restore> void RestoreWithOneRecomputation(Chart& chart, const Restore& restore) {
  TRecomputationHold& hold = chart.RecomputationHold;
  if (hold.Held) return restore(); // the outer restoring computes
  hold.Held = true;
  const auto end = [&chart, &hold] {
    hold.Held = false;
    if (std::exchange(hold.Asked, false)) chart.PlotData();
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

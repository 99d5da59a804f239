// 3D Plot
// The current density (or the sense layer's field) of one level slice sampled on a regular
// numinx x numiny grid over the whole box and shown as a pseudo-3D surface: magnitude, the
// value at a phase, or the time-domain synthesis over all frequencies. Row k lies at
// z = k BoxDimZ / numiny, sample p at x = p BoxDimX / numinx; values are Single as the graph
// keeps them. Handlers throw std::runtime_error with the user's message when refused.
#pragma once

#include <functional>
#include <string>

#include "fieldviews/field_window.h"
#include "fieldviews/graph3d.h"

namespace quelmar {

inline constexpr const char* ComponentTexts[] = {"Jx/Ex", "Jy/Ey", "Jz/Ez", "Total Current Density/E-Field"};

// A sample count typed in a "Number of Samples" field: an integer 10..1000, else "Out of Range
// [10,1000]"; a text that is no integer beeps and throws "Invalid numeric format".
int SampleCount(const std::string& text);

class TCurrentPlot : public TFieldWindowModel, public TTimeDisplayFields {
public:
  TCurrentPlot();

  TGraph3D Plot;
  int numinx = 50, numiny = 50;
  std::string Enumx = "50", Enumy = "50";
  std::string EStartFase = "90"; // [deg] the phase of the phase display and an animation's start
  bool CBW = false, CbHiddenLines = true, CbAxes = true, CbKeepRatio = true;

  // The complex samples of one phase animation, shared by all graphs: a frame drawn while
  // animating with the wanted flag stores its samples, later frames with the filled flag reuse
  // them and only turn the phase (one component only; the total is evaluated afresh).
  static std::vector<TCurrentComponents> PhaseCache;
  static bool PhaseCacheWanted, PhaseCacheFilled;

  // Samples the slice into new rows of the graph; the picture's range goes to the value
  // fields. `progress(i)` runs once per frequency of the time display (false stops).
  void Make3DPlot(const std::function<bool(int)>& progress = {});
  // Sample counts left: 10..1000, else "Out of Range [10,1000]"; no integer: "Invalid numeric
  // format" (and a beep). SampleCount reads one such text.
  void EnumxExit();
  void EnumyExit();
  // The phase text changed: StartFase := Fase := its value in radians; a text that is no number
  // beeps and throws "Invalid numeric format" (the phase in force stays).
  void EStartFaseChange();
  // The graph options boxes applied to the graph.
  void ApplyGraphOptions();
  // Header lines and one line per row of the values as displayed, CR LF.
  std::string MatrixExportText();

private:
  std::vector<std::vector<float>> Sample(const std::function<bool(int)>& progress);
  std::vector<std::vector<float>> rows_; // the values of the last drawing, row k = 0 first
};

} // namespace quelmar

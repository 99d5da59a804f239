// "Feeding Line parameters": the characteristic impedance, effective permittivity or complex
// propagation constant of the feeding line a side's de-embedding removes, against frequency
// [GHz], from the side's standard matrices in the store (one line, or the modes of coupled
// lines). Holds the plotted series and the controls; exports the values as text. Line lengths
// in metres; warnings go to the message log only when the caller asks.
#pragma once

#include <string>
#include <vector>

#include "netdata/circuit_window.h"
#include "numerics/complex.h"

namespace quelmar {

class TFmPlotLineParam {
public:
  // --- fields ---
  int LocPosX = 0, LocPosY = 0; // [px] the last mouse position over the plot
  int dsx = 6, dsy = 6;         // [px] the legend's distance from the field's right and top
  bool showLegend = true;

  // --- controls ---
  int PartPlotGroup = 0;  // "Mag", "Re", "Im", "Angle (Deg)"
  int ComboTypeParam = 0; // "Zo", "Eeff", "Complex Propagation Constant"
  std::vector<std::string> ComboPortItems;
  int ComboPort = -1;
  std::vector<int> ComboPortSides; // the side (0 left .. 3 bottom) of each item
  bool CheckDB = false, CheckDBEnabled = true;
  bool CkdBmm = false, CkdBmmEnabled = false;
  bool CheckDValue = false;
  bool GrModeVisible = false;
  std::vector<std::string> ComboModeItems;
  int ComboMode = -1;
  std::string StatusText = "Plot Value: ";
  // The one series: legend text, points, point marks.
  std::string Legend = "Zo";
  std::vector<double> X, Y;
  bool PointMarks = false;

  // The window's title: marked while the standards drawn are those of results out of date, which
  // the window goes on drawing until the next run.
  std::string Caption = FeedingLineCaption;
  static constexpr const char* FeedingLineCaption = "Feeding Line parameters";

  std::function<void()> Changed;
  // Set by the window: hides it (no results to show).
  std::function<void()> HideWindow;
  void Hide() const {
    if (HideWindow) HideWindow();
  }

  static const std::vector<std::string>& TypeItems();
  static const std::vector<std::string>& PartItems();

  // After a run: one item per side whose standard has at least two ports; the first selected.
  // True when the list is not empty.
  bool UpdateWalls();
  void PlotParams(bool SegnalaErrori);
  // The caption's out-of-date mark, as every window that shows results carries it.
  void MarkResultsOutOfDate(bool outOfDate);
  void PartPlotGroupClick(int part);
  void ComboTypeParamChange(int type);
  void ComboPortChange(int item);
  void CheckDBClick(bool on);
  void CkdBmmClick(bool on);
  void ComboModeChange(int item);
  void xyplotMouseMove(double xGHz, double y, int px, int py);
  void BSaveClick(const TFileChooser& choose);

  // The selected side's line parameter at point i: v as plotted before the part is taken (Zo,
  // Eeff, j gamma) and the exported value (Zo, Eeff, gamma). False when point i has no matrix.
  bool LineValue(std::size_t i, Complesso& v, Complesso& exported, std::string& warning) const;
  // Points that have both a frequency and the side's matrix.
  std::size_t PointCount() const;

private:
  int Side() const;
  double LineLength(int side) const;
  void Notify() const {
    if (Changed) Changed();
  }
};

extern TFmPlotLineParam FmPlotLineParam;

} // namespace quelmar

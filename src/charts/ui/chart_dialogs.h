// The chart dialogs: "Trace Properties" (one line series), "Plot Setup" (the plot area, with
// Apply) and "Axis Limits". Each takes and returns plain data and validates on OK; the plot
// windows apply the result. The axis dialog's "Fit to data" boxes keep their state between uses.
// The first two dialogs' Help buttons open their page beside them (the desktop's help service
// wires every Help button); the axis dialog's closes it as cancelled and then opens its topic.
#pragma once

#include <QFont>
#include <functional>
#include <optional>
#include <string>

#include "charts/plot_form.h"

class QWidget;

namespace quelmar {

// "Add Data Source (Touchstone file)" of the chart windows: the data browser loads the file the
// user picks and lists it in every chart's source selector.
void AddTouchstoneDataSource(QWidget* parent);

struct TracePropertiesDialog {
  static std::optional<TTraceProperties> Edit(QWidget* parent, const TTraceProperties& options);
};

struct TPlotSetupOptions {
  int StepX = 5, StepY = 5; // tick counts
  bool GridX = true, GridY = true;
  std::uint32_t Background = 0xFFFFFF; // the plot field
  std::uint32_t Frame = 0xC0DCC0;      // the control around it
  QFont Font;
  bool ShowLegend = true;
  int Dstx = 6, Dsty = 6;
  std::string FormatY = "##0.###", FormatX = "#####0.######";
  int HMargin = 25, VMargin = 25;
  std::string Horizontal = "Frequency [GHz]", Vertical;
};

struct PlotSetupDialog {
  enum class Result { Cancel, Ok, Apply };
  // The user's choice and, for OK and Apply, the options to store.
  static Result Edit(QWidget* parent, TPlotSetupOptions& options);
};

// Help topics of the three dialogs.
inline constexpr int AxisLimitsHelpTopic = 2100;
inline constexpr int TracePropertiesHelpTopic = 2200;
inline constexpr int PlotSetupHelpTopic = 2300;

// Opens help topic `topic` in front of `near` (null: the active window); set by the desktop.
extern std::function<void(int topic, QWidget* near)> ShowChartDialogHelp;

struct TAxisLimits {
  bool AutoX = true, AutoY = true;
  double MinX = 0, MaxX = 10, MinY = -30, MaxY = 30;
};

struct AxisLimitsDialog {
  // The "Fit to data" boxes come from the last use; limits always show the axes' current ones.
  // "Help [F1]" closes the dialog as cancelled, then shows its help topic.
  static std::optional<TAxisLimits> Edit(QWidget* parent, const TAxisLimits& current);
};

// Digits after the point of a label format such as "##0.###" (3).
int FormatDecimals(const std::string& format);

} // namespace quelmar

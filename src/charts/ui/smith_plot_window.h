// The Smith and polar chart window over TSmithPlot ("Smith Chart n" / "Polar Plot n"): the chart
// control in GroupBox1, the panel below it (ports, traces, data source, antenna group and the
// multi-port excitation group), the status bar, the main menu (file, fonts, edit, options, help)
// and the chart's pop-up menu. Widgets carry the model's control names; the model decides.
#pragma once

#include <QWidget>

#include "charts/smith_plot.h"

class QMenu;
class QMenuBar;
class QStatusBar;
class QGroupBox;

namespace quelmar {

class ModelBinding;
class PacedPull;
class SmithChartWidget;

class SmithPlotWindow : public QWidget {
public:
  explicit SmithPlotWindow(bool polar, QWidget* parent = nullptr);
  ~SmithPlotWindow() override;

  TSmithPlot& Model() { return model_; }
  SmithChartWidget* Chart() const { return chart_; }
  QMenu* PopupMenu() const { return popup_; }
  // Writes the model into the widgets and repaints the chart.
  void Pull();
  // The same at a run's pace (paced_pull.h): for the data browser's requests during a run.
  void PullPaced();
  // The current simulation's traces computed again from the results and drawn, at a run's pace:
  // each computation goes over every frequency so far, and one per frequency would make a long
  // sweep's window work grow with the square of its length.
  void RefreshCurrentSimulationTraces();
  // The view as a picture: PNG or SVG by the file's extension.
  bool SaveView(const QString& fileName);
  // "Print": the chart control's picture on a page of the print preview.
  void Print2Click();

private:
  void BuildPanel(QWidget* panel);
  void BuildMenus();
  void OpenSquare();

  TSmithPlot model_;
  ModelBinding* binding_ = nullptr;
  PacedPull* pacer_ = nullptr;
  bool tracesStale_ = false; // the current simulation's traces wait for the next paced pull
  QGroupBox* group_ = nullptr;
  SmithChartWidget* chart_ = nullptr;
  QMenu* popup_ = nullptr;
  QMenuBar* menu_ = nullptr;
  QStatusBar* status_ = nullptr;
};

} // namespace quelmar

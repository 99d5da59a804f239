// The x-y chart window over TPlotForm1 ("Plot Network Parameters"): the plot (QCustomPlot) with
// one graph per trace and its legend, the "Plot" group at the right, the measurement panel
// below, the status bar with the mouse read-out and the pop-up menu (trace, axis and plot
// dialogs, zoom, pan and restore, background picture, copy and save as PNG or SVG, the
// Touchstone exports). Widgets carry the model's control names; the model decides everything.
#pragma once

#include <QWidget>
#include <memory>

#include "charts/plot_form.h"

class QCustomPlot;
class QCPItemEllipse;
class QMenu;
class QStatusBar;
class QAction;

namespace quelmar {

class ModelBinding;
class PacedPull;

class PlotWindow : public QWidget {
public:
  explicit PlotWindow(QWidget* parent = nullptr);
  ~PlotWindow() override;

  TPlotForm1& Model() { return model_; }
  QCustomPlot* Plot() const { return plot_; }
  QMenu* PopupMenu() const { return popup_; }
  // Writes the model into the widgets and redraws the traces.
  void Pull();
  // The same at a run's pace (paced_pull.h): for the data browser's requests during a run.
  void PullPaced();
  // The current simulation's traces computed again from the results and drawn, at a run's pace:
  // each computation goes over every frequency so far, and one per frequency would make a long
  // sweep's window work grow with the square of its length.
  void RefreshCurrentSimulationTraces();
  // The view as a picture: PNG or SVG by the file's extension; false when it was not written.
  bool SaveView(const QString& fileName);
  // The plot-area and axis dialogs on this plot.
  void SetupPlotArea();
  void EditAxisLimits();
  void Unzoom();
  // The point mark the animation moves: a small ring over point xpos of a trace. Marking the
  // same point again takes it away; every redraw clears it.
  void MarkPoint(int xpos, int trace);

private:
  void BuildPanel(QWidget* panel);
  void BuildMenu();
  void DrawTraces();
  void ApplyAxes();
  void FitAxes();
  // Label precision: the chosen format's (or the plot's own 6) unless the range needs more.
  void SetLabelDigits(int axis);
  // Takes the animation's point mark away (the next redraw is without it).
  void DropMark();

  TPlotForm1 model_;
  ModelBinding* binding_ = nullptr;
  PacedPull* pacer_ = nullptr;
  bool tracesStale_ = false; // the current simulation's traces wait for the next paced pull
  QCustomPlot* plot_ = nullptr;
  QMenu* popup_ = nullptr;
  QStatusBar* status_ = nullptr;
  std::string appliedFormats_[2] = {"#####0.######", "##0.###"}; // bottom, left
  int labelDigits_[2] = {6, 6};
  QString verticalCaption_; // the plot setup's caption of the left axis; empty: the trace's quantity
  QPixmap background_;
  QAction* background1_ = nullptr;
  QCPItemEllipse* mark_ = nullptr;
  std::pair<int, int> marked_{-1, -1};
  QRect markedField_; // the plot field the mark was drawn in
};

} // namespace quelmar

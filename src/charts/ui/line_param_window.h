// "Feeding Line parameters" over FmPlotLineParam: the x-y plot (QCustomPlot) of one line
// parameter against frequency with its legend box, the "Plot" group, the parameter, side and mode
// choices, the status bar with the mouse read-out and the pop-up menu (axis, trace and plot
// dialogs of the x-y chart, copies, picture, text export, zoom, pan, restore, print, help). The frame
// command "DeembeddingLineparameters1" recomputes with warnings and shows it.
#pragma once

#include <QWidget>

class QCustomPlot;

namespace quelmar {

class ModelBinding;

class LineParamWindow : public QWidget {
public:
  explicit LineParamWindow(QWidget* parent = nullptr);
  ~LineParamWindow() override;
  void Pull();
  QCustomPlot* Plot() const { return plot_; }
  bool SaveView(const QString& fileName);
  // The plot on a page of the print preview.
  void Print();

private:
  void BuildMenu();
  void DrawSeries();
  // Both axes to the curve.
  void FitAxes();
  ModelBinding* binding_ = nullptr;
  QCustomPlot* plot_ = nullptr;
};

} // namespace quelmar

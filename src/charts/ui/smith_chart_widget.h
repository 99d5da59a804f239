// The Smith and polar chart control: paints a TSmithChart (grid, series, legend) with QPainter,
// on screen or on any paint device at the control's size, and copies or saves the picture as
// PNG or SVG. The chart's repaint hooks are this widget's update and repaint while it lives.
#pragma once

#include <QFont>
#include <QWidget>

#include "charts/smith_chart.h"

class QPainter;

namespace quelmar {

// The whole chart onto a painter whose client area is width x height (the picture square is
// still placed at the chart's Left and Top).
void DrawSmithChart(QPainter& p, const TSmithChart& chart, int width, int height, const QFont& axisFont,
                    const QFont& legendFont);

// The painter a chart is drawing with, for the painters of custom points (the series' canvas);
// null outside a drawing.
QPainter* SmithSeriesCanvas();

class SmithChartWidget : public QWidget {
public:
  SmithChartWidget(TSmithChart& chart, QWidget* parent = nullptr);
  ~SmithChartWidget() override;

  TSmithChart& Chart() { return chart_; }
  QFont AxisFont() const { return axisFont_; }
  QFont LegendFont() const { return legendFont_; }
  void SetAxisFont(const QFont& f);
  void SetLegendFont(const QFont& f);

  // The chart as drawn at the control's size.
  QImage Picture() const;
  QByteArray SvgPicture() const;
  void CopyToClipboardBitmap() const;
  void CopyToClipboardMetafile() const;               // SVG on the clipboard
  bool SaveAsBitmap(const QString& fileName) const;   // PNG
  bool SaveToMetaFile(const QString& fileName) const; // SVG
  // Onto any painter at the control's own size (printing).
  void DrawToCanvas(QPainter& p) const;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void moveEvent(QMoveEvent*) override;

private:
  void SyncGeometry() const;
  TSmithChart& chart_;
  QFont axisFont_, legendFont_;
};

} // namespace quelmar

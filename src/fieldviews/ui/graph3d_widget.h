// The pseudo-3D graph on screen: paints a TGraph3D with QPainter at the widget's size and turns
// left-button drags into its rotate, move and zoom actions. The graph is borrowed.
#pragma once

#include <QImage>
#include <QWidget>

#include "fieldviews/graph3d.h"

namespace quelmar {

class Graph3DWidget : public QWidget {
  Q_OBJECT
public:
  explicit Graph3DWidget(TGraph3D& graph, QWidget* parent = nullptr);
  // The graph drawn on a picture of the widget's size.
  QImage AsImage();

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  TGraph3D& graph_;
};

// Draws the graph with a painter (any device: widget, image, SVG).
void PaintGraph3D(TGraph3D& graph, QPainter& painter);

} // namespace quelmar

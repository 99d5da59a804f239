/*
 * Shows a borrowed TGraph3D and passes it the widget's size and mouse events. The graph draws on a
 * TGraphCanvas, which PainterCanvas turns into QPainter calls, so screen and image share one path.
 * Mouse handlers change the graph and then ask for a repaint; they never paint themselves.
 */
#include "fieldviews/ui/graph3d_widget.h"

#include <QMouseEvent>
#include <QPainter>

#include "frame/ui/slot_guard.h"

namespace quelmar {

namespace {

// Red is in the lowest byte: 0x0000FF gives red and 0xFF0000 blue.
QColor Colour(std::uint32_t c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                static_cast<int>((c >> 16) & 0xFF));
}

QPoint At(TScreenPoint p) {
  return {p.x, p.y};
}

class PainterCanvas : public TGraphCanvas {
public:
  explicit PainterCanvas(QPainter& p) : p_(p) {}
  void Fill(std::uint32_t color) override { p_.fillRect(p_.window(), Colour(color)); }
  void Polygon(const std::array<TScreenPoint, 4>& points, std::uint32_t pen, bool solid) override {
    // Width 0 is a cosmetic pen, one pixel wide under any scaling. The white fill of a solid
    // polygon covers what was drawn before it, so drawing order matters.
    p_.setPen(QPen(Colour(pen), 0));
    p_.setBrush(solid ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
    const QPoint q[4] = {At(points[0]), At(points[1]), At(points[2]), At(points[3])};
    p_.drawPolygon(q, 4);
  }
  void Line(TScreenPoint a, TScreenPoint b, std::uint32_t color, bool dashed) override {
    p_.setPen(QPen(Colour(color), 0, dashed ? Qt::DashLine : Qt::SolidLine));
    p_.drawLine(At(a), At(b));
  }
  void Text(TScreenPoint at, const std::string& text, std::uint32_t color) override {
    p_.setPen(Colour(color));
    // drawText places the baseline, so the ascent is added to make at the top: y 10 with ascent 12
    // draws at 22.
    p_.drawText(QPoint(at.x, at.y + p_.fontMetrics().ascent()), QString::fromStdString(text));
  }
  void Frame(int width, int height) override {
    p_.setPen(QPen(QColor(128, 128, 128), 0));
    p_.setBrush(Qt::NoBrush);
    // An outline reaches one pixel beyond its given size, so 200 wide needs 199 to stay inside.
    p_.drawRect(0, 0, width - 1, height - 1);
  }

private:
  QPainter& p_;
};

} // namespace

// Errors from the drawing pass to the caller; the widget's own calls are wrapped in RunGuarded.
void PaintGraph3D(TGraph3D& graph, QPainter& painter) {
  PainterCanvas canvas(painter);
  graph.Draw(canvas);
}

Graph3DWidget::Graph3DWidget(TGraph3D& graph, QWidget* parent) : QWidget(parent), graph_(graph) {
  setObjectName("Plot");
  setMinimumSize(200, 150);
}

QImage Graph3DWidget::AsImage() {
  QImage picture(size(), QImage::Format_RGB32);
  QPainter p(&picture);
  RunGuarded([&] { PaintGraph3D(graph_, p); });
  return picture;
}

void Graph3DWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  RunGuarded([&] { PaintGraph3D(graph_, p); });
}

void Graph3DWidget::resizeEvent(QResizeEvent*) {
  graph_.SetSize(width(), height());
}

void Graph3DWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    graph_.MouseDown(event->position().toPoint().x(), event->position().toPoint().y());
}

void Graph3DWidget::mouseMoveEvent(QMouseEvent* event) {
  graph_.MouseMove(event->position().toPoint().x(), event->position().toPoint().y());
  update();
}

void Graph3DWidget::mouseReleaseEvent(QMouseEvent*) {
  if (graph_.MouseUp()) update();
}

void Graph3DWidget::leaveEvent(QEvent*) {
  // Leaving the widget ends a drag as a release does, with a repaint only if MouseUp returns true.
  if (graph_.MouseUp()) update();
}

} // namespace quelmar

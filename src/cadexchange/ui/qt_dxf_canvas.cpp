/*
 * Paints the loaded DXF drawing with a QPainter. PaintDxfImage hands the canvas and a point
 * conversion to the entity lists' draw_primitives, and the canvas methods turn the model's drawing
 * calls into painter calls. The current pen lives in the painter between calls, while the text
 * colour is kept apart in fontColour_, so methods that need another colour for a moment put the
 * pen back.
 */
#include "cadexchange/ui/qt_dxf_canvas.h"

#include <QPolygon>
#include <cmath>
#include <numbers>

#include "cadexchange/cad_translation.h"
#include "cadexchange/exchange_dialogs.h"

namespace quelmar {

namespace {
// For example 0x0000FF gives (255, 0, 0), red, and 0xFF0000 gives blue; bits above the lowest 24
// are ignored.
QColor ColourOf(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}
QPoint Q(TPoint p) {
  return {p.X, p.Y};
}
QPolygon Poly(const std::vector<TPoint>& pts) {
  QPolygon poly;
  poly.reserve(static_cast<int>(pts.size()));
  for (const TPoint& p : pts)
    poly << Q(p);
  return poly;
}
// Screen angle of a point seen from the centre, in degrees counter-clockwise (y grows downward).
double ScreenAngle(const QPointF& centre, TPoint p) {
  // The y difference is taken the other way round to make up for the downward axis: from centre
  // (10, 10) the point (10, 0) lies above and gives 90.
  return std::atan2(centre.y() - p.Y, p.X - centre.x()) * 180 / std::numbers::pi;
}
} // namespace

// Without a brush, ellipses and polygons are outlines only. A pen of width 0 is cosmetic: it stays
// one pixel wide under any painter scaling.
QtDxfCanvas::QtDxfCanvas(QPainter& painter) : p_(painter) {
  p_.setBrush(Qt::NoBrush);
  p_.setPen(QPen(Qt::black, 0));
}

void QtDxfCanvas::PenChanged(TColor c) {
  p_.setPen(QPen(ColourOf(c), 0));
}

// Qt refuses pixel sizes of zero or less, hence the minimum of 1 for text scaled down to nothing.
void QtDxfCanvas::FontChanged(int heightPx, TColor colour) {
  QFont f = p_.font();
  f.setPixelSize(std::max(1, heightPx));
  p_.setFont(f);
  fontColour_ = ColourOf(colour);
}

void QtDxfCanvas::Line(TPoint from, TPoint to) {
  // A line without length has no pixel left to draw, and steps would be 0 in the divisions below.
  if (from.X == to.X && from.Y == to.Y) return;
  // The end pixel is left out: step back one pixel along the longer axis.
  const int dx = to.X - from.X, dy = to.Y - from.Y;
  const int steps = std::max(std::abs(dx), std::abs(dy));
  // From (0, 0) to (10, 5) steps is 10 and the line ends at (9, 4.5).
  const QPointF end(to.X - static_cast<double>(dx) / steps, to.Y - static_cast<double>(dy) / steps);
  p_.drawLine(QPointF(Q(from)), end);
}

void QtDxfCanvas::Ellipse(TPoint tl, TPoint br) {
  p_.drawEllipse(QRect(Q(tl), Q(br)).normalized());
}

void QtDxfCanvas::Arc(TPoint tl, TPoint br, TPoint start, TPoint end) {
  const QRect box = QRect(Q(tl), Q(br)).normalized();
  const QPointF c = QRectF(box).center();
  const double a0 = ScreenAngle(c, start);
  double span = ScreenAngle(c, end) - a0;
  // Keeps the sweep counter-clockwise: from 90 to -90 the difference of -180 becomes 180. Equal
  // start and end angles give a full turn.
  if (span <= 0) span += 360;
  // drawArc counts in sixteenths of a degree, so 90 degrees is 1440.
  p_.drawArc(box, static_cast<int>(std::lround(a0 * 16)), static_cast<int>(std::lround(span * 16)));
}

void QtDxfCanvas::Polygon(const std::vector<TPoint>& points) {
  p_.drawPolygon(Poly(points));
}

void QtDxfCanvas::Polyline(const std::vector<TPoint>& points) {
  p_.drawPolyline(Poly(points));
}

void QtDxfCanvas::Pixel(TPoint p, TColor colour) {
  const QPen pen = p_.pen();
  p_.setPen(QPen(ColourOf(colour), 0));
  p_.drawPoint(Q(p));
  p_.setPen(pen);
}

void QtDxfCanvas::TextOut(TPoint p, int alignment, const std::string& text) {
  const QString t = QString::fromStdString(text);
  const int w = p_.fontMetrics().horizontalAdvance(t);
  // With a text 40 pixels wide at X = 100, alignment 1 starts it at 80, alignment 2 at 60 and
  // other values at 100.
  const int x = alignment == 1 ? p.X - w / 2 : alignment == 2 ? p.X - w : p.X;
  const QPen pen = p_.pen();
  p_.setPen(fontColour_);
  p_.drawText(QPoint(x, p.Y), t);
  p_.setPen(pen);
}

// Draws nothing until a drawing is loaded, and passes over entity lists named "Block_".
void PaintDxfImage(QPainter& painter) {
  if (!DXFImageLoaded || !DXFImage) return;
  QtDxfCanvas canvas(painter);
  const coord_convert map = [](const Point3D& p, const Matrix* m) {
    return FmImportDLG.real_to_screen(p, m);
  };
  for (const auto& layer : DXFImage->layer_lists)
    for (const auto& list : layer->entity_lists)
      if (list->list_name != "Block_") list->draw_primitives(canvas, map, nullptr);
}

} // namespace quelmar

#include "editor/ui/layout_painter.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QRect>
#include <QVector>
#include <array>
#include <cstdint>
#include <map>

#include "editor/edit_shape_window.h"
#include "layout/mesh_drawing.h"
#include "layout/port.h"
#include "layout/state.h"

namespace quelmar {

namespace {

Qt::BrushStyle ToQtBrush(TBrushStyle s) {
  switch (s) {
  case TBrushStyle::bsSolid:
    return Qt::SolidPattern;
  case TBrushStyle::bsClear:
    return Qt::NoBrush;
  case TBrushStyle::bsHorizontal:
    return Qt::HorPattern;
  case TBrushStyle::bsVertical:
    return Qt::VerPattern;
  case TBrushStyle::bsFDiagonal:
    return Qt::FDiagPattern;
  case TBrushStyle::bsBDiagonal:
    return Qt::BDiagPattern;
  case TBrushStyle::bsCross:
    return Qt::CrossPattern;
  case TBrushStyle::bsDiagCross:
    return Qt::DiagCrossPattern;
  }
  return Qt::SolidPattern;
}

Qt::PenStyle ToQtPen(TPenStyle s) {
  switch (s) {
  case TPenStyle::psSolid:
    return Qt::SolidLine;
  case TPenStyle::psDash:
    return Qt::DashLine;
  case TPenStyle::psDot:
    return Qt::DotLine;
  case TPenStyle::psDashDot:
    return Qt::DashDotLine;
  case TPenStyle::psDashDotDot:
    return Qt::DashDotDotLine;
  case TPenStyle::psClear:
    return Qt::NoPen;
  }
  return Qt::SolidLine;
}

void PaintGridDots(QPainter& painter, const TFmEditShape& e, const QRect& area) {
  if (!e.GridDotsShown()) return;
  const TEditorCanvas& c = e.Canvas;
  painter.setPen(Qt::white);
  for (int k = 1; k <= GridZ; ++k) {
    const int y = c.GridDotZ(k, GridZ) + c.Top;
    if (y < area.top() || y > area.bottom()) continue;
    for (int i = 1; i <= GridX; ++i) {
      const int x = c.GridDotX(i, GridX) + c.Left;
      if (x >= area.left() && x <= area.right()) painter.drawPoint(x, y);
    }
  }
}

bool SameLook(const TMyShape& a, const TMyShape& b) {
  return a.Brush().Color == b.Brush().Color && a.Brush().Style == b.Brush().Style &&
         a.Pen().Color == b.Pen().Color && a.Pen().Width == b.Pen().Width && a.Pen().Style == b.Pen().Style;
}

// The 8 x 8 hatch of a brush style as Qt draws it (row y, bit x), read from Qt itself so that
// rectangles written here line up with the polygons Qt fills.
const std::array<std::uint8_t, 8>& HatchRows(Qt::BrushStyle style) {
  static std::map<Qt::BrushStyle, std::array<std::uint8_t, 8>> cache;
  auto [it, added] = cache.try_emplace(style);
  if (added) {
    QImage tile(8, 8, QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    QPainter(&tile).fillRect(tile.rect(), QBrush(Qt::black, style));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (qAlpha(tile.pixel(x, y)) != 0) it->second[static_cast<std::size_t>(y)] |= 1u << x;
  }
  return it->second;
}

// Rectangles of one look, written straight into the picture: solid or hatched fills and a
// plain one-pixel outline cost a few memory writes per pixel, where the painter's general path
// costs several times more per rectangle. Other pens and brushes go through the painter.
class RectangleRun {
public:
  RectangleRun(QPainter& painter, QImage& picture) : painter_(painter), picture_(picture) {}

  void Start(const TMyShape& look) {
    brush_ = QBrush(ToQColor(look.Brush().Color), ToQtBrush(look.Brush().Style));
    pen_ = QPen(ToQColor(look.Pen().Color), look.Pen().Width, ToQtPen(look.Pen().Style));
    pen_.setCosmetic(look.Pen().Width <= 1); // one pixel wide at any scale
    const Qt::BrushStyle b = brush_.style();
    direct_ =
        look.Pen().Width <= 1 &&
        (look.Pen().Style == TPenStyle::psSolid || look.Pen().Style == TPenStyle::psClear) &&
        (b == Qt::NoBrush || b == Qt::SolidPattern || (b >= Qt::HorPattern && b <= Qt::DiagCrossPattern));
    outline_ = look.Pen().Style == TPenStyle::psSolid;
    fill_ = b != Qt::NoBrush;
    rows_ = b == Qt::SolidPattern ? kSolid : (fill_ ? HatchRows(b) : kSolid);
    fillArgb_ = brush_.color().rgb();
    penArgb_ = pen_.color().rgb();
  }

  void SetPainterLook() {
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
  }

  // Whether rectangles of this look are written here (else the painter draws them).
  bool Direct() const { return direct_; }
  // QPainter::drawRect(x, y, w, h) with this brush and pen.
  void Draw(const QRect& r) {
    const int x0 = r.left(), y0 = r.top(), x1 = x0 + r.width(), y1 = y0 + r.height();
    if (fill_) Fill(x0, y0, x1 - (outline_ ? 0 : 1), y1 - (outline_ ? 0 : 1));
    if (!outline_) return;
    Span(y0, x0, x1);
    Span(y1, x0, x1);
    Column(x0, y0, y1);
    Column(x1, y0, y1);
  }

private:
  static constexpr std::array<std::uint8_t, 8> kSolid{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  QRgb* Row(int y) { return reinterpret_cast<QRgb*>(picture_.scanLine(y)); }
  // Fills [x0, x1] x [y0, y1] (inclusive) through the hatch rows, clipped to the picture.
  void Fill(int x0, int y0, int x1, int y1) {
    x0 = std::max(x0, 0), y0 = std::max(y0, 0);
    x1 = std::min(x1, picture_.width() - 1), y1 = std::min(y1, picture_.height() - 1);
    for (int y = y0; y <= y1; ++y) {
      const unsigned mask = rows_[static_cast<std::size_t>(y & 7)];
      if (mask == 0) continue;
      QRgb* row = Row(y);
      for (int x = x0; x <= x1; ++x)
        if (mask >> (x & 7) & 1u) row[x] = fillArgb_;
    }
  }
  void Span(int y, int x0, int x1) {
    if (y < 0 || y >= picture_.height()) return;
    x0 = std::max(x0, 0), x1 = std::min(x1, picture_.width() - 1);
    QRgb* row = Row(y);
    for (int x = x0; x <= x1; ++x)
      row[x] = penArgb_;
  }
  void Column(int x, int y0, int y1) {
    if (x < 0 || x >= picture_.width()) return;
    y0 = std::max(y0, 0), y1 = std::min(y1, picture_.height() - 1);
    for (int y = y0; y <= y1; ++y)
      Row(y)[x] = penArgb_;
  }

  QPainter& painter_;
  QImage& picture_;
  QBrush brush_;
  QPen pen_;
  bool direct_ = false, outline_ = false, fill_ = false;
  std::array<std::uint8_t, 8> rows_{};
  QRgb fillArgb_ = 0, penArgb_ = 0;
};

// Shapes in stacking order (list order unless a control was brought to the front or sent back).
void PaintShapes(QPainter& painter, QImage& picture, const QRect& area, const TFmEditShape& e) {
  RectangleRun run(painter, picture);
  QPolygon outline;
  const TMyShape* look = nullptr;        // the run's look
  const TMyShape* painterLook = nullptr; // the painter's pen and brush
  for (const TMyShape* ps : e.StackingOrder()) {
    const TMyShape& s = *ps;
    if (!s.Visible) continue;
    const QRect bounds(s.Left, s.Top, s.Width + 1, s.Height + 1);
    if (!bounds.intersects(area)) continue;
    if (look == nullptr || !SameLook(*look, s)) {
      run.Start(s);
      look = &s;
    }
    const bool rectangle = s.Shape() == TNewShapeType::stNRectangle || s.IPoints.size() < 3;
    if (rectangle && run.Direct()) {
      run.Draw(QRect(s.Left, s.Top, s.Width, s.Height));
      continue;
    }
    if (painterLook == nullptr || !SameLook(*painterLook, s)) {
      run.SetPainterLook();
      painterLook = &s;
    }
    if (rectangle) {
      painter.drawRect(s.Left, s.Top, s.Width, s.Height);
      continue;
    }
    outline.resize(static_cast<int>(s.IPoints.size()));
    for (int i = 0; i < outline.size(); ++i) {
      const TPoint& p = s.IPoints[static_cast<std::size_t>(i)];
      outline.setPoint(i, p.X + s.Left, p.Y + s.Top);
    }
    painter.drawPolygon(outline);
  }
}

void PaintLines(QPainter& painter, const TFmEditShape& e) {
  for (const TCanvasLine& l : e.ShapeLines) {
    painter.setPen(QPen(ToQColor(l.Color), l.Width));
    painter.drawLine(l.X0, l.Y0, l.X1, l.Y1);
  }
  painter.setBrush(Qt::NoBrush);
  for (const TMeshStroke& m : MeshDrawing) {
    painter.setPen(QPen(ToQColor(m.Color), 1));
    const int dx = e.Canvas.Left, dz = e.Canvas.Top;
    if (m.Kind == TMeshStroke::TKind::Line)
      painter.drawLine(m.X0 + dx, m.Z0 + dz, m.X1 + dx, m.Z1 + dz);
    else
      painter.drawRect(QRect(QPoint(m.X0 + dx, m.Z0 + dz), QPoint(m.X1 + dx, m.Z1 + dz)));
  }
}

void PaintPorts(QPainter& painter) {
  QFont font = painter.font();
  font.setPixelSize(9);
  painter.setFont(font);
  for (const auto& pp : ListaPorte) {
    const TEdgePort& p = *pp;
    if (!p.Visible) continue;
    const QRect r(p.Left, p.Top, p.Width - 1, p.Height - 1);
    painter.setPen(QPen(ToQColor(p.Pen.Color), p.Pen.Width));
    painter.setBrush(ToQColor(p.Brush.Color));
    if (p.kind == TKindPort::kVia)
      painter.drawEllipse(r);
    else
      painter.drawRect(r);
    painter.setPen(Qt::white);
    painter.drawText(r, Qt::AlignCenter, QString::fromStdString(p.Hint).remove(' '));
  }
}

// The axis picture shown while a shape tool's dialog is open: the origin "0" in the panel's
// top-left corner, x to the right and z downwards, as every tool reads its coordinates.
void PaintAxisPicture(QPainter& painter) {
  constexpr int size = 105, origin = 12, tip = size - 8;
  painter.save();
  painter.setPen(QPen(Qt::white, 2));
  painter.drawLine(origin, origin, tip, origin);
  painter.drawLine(origin, origin, origin, tip);
  painter.drawPolygon(
      QPolygon({QPoint(tip, origin), QPoint(tip - 8, origin - 4), QPoint(tip - 8, origin + 4)}));
  painter.drawPolygon(
      QPolygon({QPoint(origin, tip), QPoint(origin - 4, tip - 8), QPoint(origin + 4, tip - 8)}));
  painter.drawText(QPoint(2, 10), "0");
  painter.drawText(QPoint(tip - 10, origin + 16), "X");
  painter.drawText(QPoint(origin + 8, tip), "Z");
  painter.restore();
}

} // namespace

namespace {
std::function<void(QPainter&, const TFmEditShape&)>& Underlay() {
  static std::function<void(QPainter&, const TFmEditShape&)> paint;
  return paint;
}
} // namespace

void SetLayoutUnderlay(std::function<void(QPainter&, const TFmEditShape&)> paint) {
  Underlay() = std::move(paint);
}

namespace {
QImage& ReferencePicture() {
  static QImage picture;
  return picture;
}
} // namespace

void SetReferenceBitmap(QImage picture) {
  ReferencePicture() = std::move(picture);
}

const QImage& ReferenceBitmap() {
  return ReferencePicture();
}

void PaintLayout(QImage& picture, const TFmEditShape& e) {
  // Rectangles are written into the pixels; anything else is drawn by a painter on the same
  // buffer, in between, so the list order holds.
  if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied)
    picture = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  picture.fill(ToQColor(e.BackgroundColor));
  const QRect area = picture.rect();
  QPainter painter(&picture);
  if (e.ReferenceBitmapLoaded && !ReferencePicture().isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(e.Canvas.Left, e.Canvas.Top, e.Canvas.Width, e.Canvas.Height),
                      ReferencePicture());
  }
  if (Underlay()) {
    painter.save();
    Underlay()(painter, e);
    painter.restore();
  }
  PaintGridDots(painter, e, area);
  PaintShapes(painter, picture, area, e);
  PaintLines(painter, e);
  PaintPorts(painter);
  if (e.RefImageVisible) PaintAxisPicture(painter);
}

void PaintPointerFigures(QPainter& painter, const TFmEditShape& e) {
  // Picture pixels to panel pixels.
  const QPoint offset(e.Canvas.Left, e.Canvas.Top);
  painter.save();
  if (e.ListaPunti.size() > 1) {
    painter.setPen(QPen(Qt::white, 1));
    for (std::size_t i = 1; i < e.ListaPunti.size(); ++i)
      painter.drawLine(QPoint(e.ListaPunti[i - 1].X, e.ListaPunti[i - 1].Y) + offset,
                       QPoint(e.ListaPunti[i].X, e.ListaPunti[i].Y) + offset);
  }
  if (e.RubberBand) {
    // Inverting the pixels keeps the figure visible on any background, like a focus rectangle.
    const TRubberBand& b = *e.RubberBand;
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    const QPoint a = QPoint(b.X0, b.Y0) + offset, c = QPoint(b.X1, b.Y1) + offset;
    if (b.Kind == TRubberBand::TKind::Line)
      painter.drawLine(a, c);
    else
      painter.drawRect(QRect(a, c).normalized());
  }
  painter.restore();
}

} // namespace quelmar

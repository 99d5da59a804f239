#include "editor/ui/layout_painter.h"

#include <QPainter>
#include <QPolygon>
#include <QRect>
#include <QVector>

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

// Rectangles of one look, drawn together: the fills, then a plain one-pixel outline as four
// one-pixel strips (solid fills are the painter's fastest path; a stroked outline costs several
// times more).
class RectangleRun {
public:
  explicit RectangleRun(QPainter& painter) : painter_(painter) {}
  void Start(const TMyShape& look) {
    Flush();
    brush_ = QBrush(ToQColor(look.Brush().Color), ToQtBrush(look.Brush().Style));
    pen_ = QPen(ToQColor(look.Pen().Color), look.Pen().Width, ToQtPen(look.Pen().Style));
    pen_.setCosmetic(look.Pen().Width <= 1); // one pixel wide at any scale
    stripOutline_ = look.Pen().Width <= 1 && look.Pen().Style == TPenStyle::psSolid;
  }
  void Add(const QRect& r) {
    fills_.append(r);
    if (!stripOutline_) return;
    const int w = r.width() + 1, h = r.height() + 1;
    strips_.append(QRect(r.left(), r.top(), w, 1));
    strips_.append(QRect(r.left(), r.top() + r.height(), w, 1));
    strips_.append(QRect(r.left(), r.top(), 1, h));
    strips_.append(QRect(r.left() + r.width(), r.top(), 1, h));
  }
  void Flush() {
    if (fills_.isEmpty()) return;
    if (stripOutline_) {
      painter_.setPen(Qt::NoPen);
      painter_.setBrush(brush_);
      painter_.drawRects(fills_);
      painter_.setBrush(pen_.color());
      painter_.drawRects(strips_);
    } else {
      painter_.setPen(pen_);
      painter_.setBrush(brush_);
      painter_.drawRects(fills_);
    }
    fills_.clear();
    strips_.clear();
  }
  const QBrush& Brush() const { return brush_; }
  const QPen& Pen() const { return pen_; }

private:
  QPainter& painter_;
  QBrush brush_;
  QPen pen_;
  bool stripOutline_ = false;
  QVector<QRect> fills_, strips_;
};

// Shapes in list order (later ones on top); neighbours in the list with the same brush and pen
// are drawn together, which keeps the order and spares the painter most state changes.
void PaintShapes(QPainter& painter, const QRect& area) {
  RectangleRun run(painter);
  QPolygon outline;
  const TMyShape* look = nullptr;
  for (const auto& ps : ListaOggetti) {
    const TMyShape& s = *ps;
    if (!s.Visible) continue;
    const QRect bounds(s.Left, s.Top, s.Width + 1, s.Height + 1);
    if (!bounds.intersects(area)) continue;
    if (look == nullptr || !SameLook(*look, s)) {
      run.Start(s);
      look = &s;
    }
    if (s.Shape() == TNewShapeType::stNRectangle || s.IPoints.size() < 3) {
      run.Add(QRect(s.Left, s.Top, s.Width, s.Height));
      continue;
    }
    run.Flush();
    outline.resize(static_cast<int>(s.IPoints.size()));
    for (int i = 0; i < outline.size(); ++i) {
      const TPoint& p = s.IPoints[static_cast<std::size_t>(i)];
      outline.setPoint(i, p.X + s.Left, p.Y + s.Top);
    }
    painter.setPen(run.Pen());
    painter.setBrush(run.Brush());
    painter.drawPolygon(outline);
  }
  run.Flush();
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

} // namespace

void PaintLayout(QPainter& painter, const TFmEditShape& e, const QRect& area) {
  painter.fillRect(area, ToQColor(e.BackgroundColor));
  PaintGridDots(painter, e, area);
  PaintShapes(painter, area);
  PaintLines(painter, e);
  PaintPorts(painter);
}

} // namespace quelmar

#include "editor/ui/layout_painter.h"

#include <QPainter>
#include <QPolygon>
#include <QRect>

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

void PaintShapes(QPainter& painter, const QRect& area) {
  QPolygon outline;
  for (const auto& ps : ListaOggetti) {
    const TMyShape& s = *ps;
    if (!s.Visible) continue;
    const QRect bounds(s.Left, s.Top, s.Width + 1, s.Height + 1);
    if (!bounds.intersects(area)) continue;
    painter.setBrush(QBrush(ToQColor(s.Brush().Color), ToQtBrush(s.Brush().Style)));
    painter.setPen(QPen(ToQColor(s.Pen().Color), s.Pen().Width, ToQtPen(s.Pen().Style)));
    if (s.Shape() == TNewShapeType::stNRectangle || s.IPoints.size() < 3) {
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

} // namespace

void PaintLayout(QPainter& painter, const TFmEditShape& e, const QRect& area) {
  painter.fillRect(area, ToQColor(e.BackgroundColor));
  PaintGridDots(painter, e, area);
  PaintShapes(painter, area);
  PaintLines(painter, e);
  PaintPorts(painter);
}

} // namespace quelmar

/*
 * Paints a chart in a fixed order, grid, then active polar series, then legend, so that later
 * layers cover earlier ones. Screen painting, the bitmap, the SVG and an outside painter all pass
 * through DrawToCanvas, which copies the widget's place and size into the chart and then calls
 * DrawSmithChart. The geometry has to be current before that call, since the grid is laid out from
 * it. While a drawing runs, seriesCanvas holds its painter, so that custom point handlers, which
 * receive just a series and coordinates, can draw on the same surface.
 */
#include "charts/ui/smith_chart_widget.h"

#include "frame/ui/picture_files.h"
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QSvgGenerator>
#include <cmath>

#include "frame/ui/on_screen.h"

namespace quelmar {

namespace {

// Set and put back by the Canvas guard in DrawSmithChart; null while no chart is being drawn.
QPainter* seriesCanvas = nullptr;

QColor Rgb(std::uint32_t c) {
  return QColor::fromRgb(static_cast<QRgb>(c));
}

Qt::PenStyle PenStyleOf(int style) {
  // The position in this table is the stored style number, so the order must not change: 1 gives
  // DashLine, 5 gives NoPen. Numbers outside 0 to 5 fall back to a solid line.
  static const Qt::PenStyle styles[] = {Qt::SolidLine,   Qt::DashLine,       Qt::DotLine,
                                        Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen};
  return style >= 0 && style < 6 ? styles[style] : Qt::SolidLine;
}

// Canvas rectangles exclude their right and bottom edges.
QRect Inner(const TChartRect& r) {
  // QRect built from two points includes both of them, hence the 1 taken off: Left 10 and Right 20
  // cover the pixels 10 to 19.
  return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

// Angle [1/16 deg, counter-clockwise on screen] of the ray from the centre of box through p.
double RayAngle(const TChartRect& box, TPixel p) {
  const double cx = (box.Left + box.Right) / 2.0, cy = (box.Top + box.Bottom) / 2.0;
  // Screen y grows downward, so its difference is negated: a point straight above the centre gives
  // 90. atan2 yields -180 to 180 degrees here, and DrawSmithChart multiplies by 16 for drawArc.
  return std::atan2(-(p.y - cy), p.x - cx) * 180 / 3.141592653589793;
}

void TextAt(QPainter& p, TPixel at, const QString& text) {
  const QFontMetrics m(p.font());
  // The given position is the top left of the text, while drawText expects the baseline; the
  // ascent is the distance between them.
  p.drawText(QPoint(at.x, at.y + m.ascent()), text);
}

// The grid's labels sit just outside the circle at its top, bottom and sides, where the control's
// edge would cut them: a label that would leave the client area is moved in just far enough.
TPixel LabelInside(TPixel at, const QFontMetrics& m, const QString& text, const QRect& client) {
  const QRect box = FitRectInside(QRect(at.x, at.y, m.horizontalAdvance(text), m.height()), client);
  return {box.left(), box.top()};
}

void DrawMarker(QPainter& p, const TPointAttr& a, int x, int y) {
  const TMarkerShape m = MarkerShape(a, x, y);
  switch (m.kind) {
  case TMarkerShape::Rectangle:
    p.drawRect(Inner(m.Box));
    break;
  case TMarkerShape::Ellipse:
    p.drawEllipse(Inner(m.Box));
    break;
  case TMarkerShape::Polygon: {
    QPolygon poly;
    for (const TPixel& q : m.Points)
      poly << QPoint(q.x, q.y);
    p.drawPolygon(poly);
    break;
  }
  case TMarkerShape::Lines:
    // This kind needs at least four points: 0 and 1 are the ends of the first stroke, 2 and 3
    // those of the second.
    p.drawLine(m.Points[0].x, m.Points[0].y, m.Points[1].x, m.Points[1].y);
    p.drawLine(m.Points[2].x, m.Points[2].y, m.Points[3].x, m.Points[3].y);
    break;
  }
}

void SetPointPen(QPainter& p, const TPointAttr& a) {
  p.setPen(QPen(Rgb(a.BorderColor), a.BorderWidth, Qt::SolidLine));
  p.setBrush(Rgb(a.FillColor));
}

void DrawSeries(QPainter& p, const TPolarDataSeries& s, const TSmithChart& chart, const QRect& client) {
  const int n = s.Count();
  const TLineAttr& line = s.LineAttr();
  const TPointAttr& pa = s.PointAttr();
  if (n == 0) return;
  // A line needs two points, so a series with one point and hidden markers leaves nothing to draw.
  if (!pa.Visible && !(line.Visible && n >= 2)) return;
  auto px = [&](int i) {
    return QPoint(chart.getXPoint(s.XAt(i), s.YAt(i)), chart.getYPoint(s.XAt(i), s.YAt(i)));
  };
  // Pen style 5 is NoPen, so the loop over the segments is skipped altogether.
  if (n >= 2 && line.Visible && line.PenStyle != 5) {
    p.setPen(QPen(Rgb(line.Color), line.Width, PenStyleOf(line.PenStyle)));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i < n; ++i)
      p.drawLine(px(i - 1), px(i));
  }
  if (pa.Visible) {
    SetPointPen(p, pa);
    for (int i = 0; i < n; ++i) {
      const QPoint q = px(i);
      // Markers are dropped when their centre lies outside the client area. The line segments
      // above are not filtered this way, so a line still runs towards a point that is out of view.
      if (!client.contains(q)) continue;
      if (pa.Kind == ptCustom) {
        // Without a handler a custom point stays undrawn here, whereas the legend falls back to
        // DrawMarker. The cast is needed because the handler takes a series that is not const.
        if (s.OnDrawCustomPoint)
          s.OnDrawCustomPoint(const_cast<TPolarDataSeries&>(s), s.XAt(i), s.YAt(i), q.x(), q.y());
      } else {
        DrawMarker(p, pa, q.x(), q.y());
      }
    }
  }
}

void DrawLegendMarker(QPainter& p, const TPolarDataSeries& s, const TChartRect& b) {
  const TLineAttr& line = s.LineAttr();
  const TPointAttr& pa = s.PointAttr();
  if (!line.Visible && !pa.Visible) return;
  // Pen and brush changes made here or by a custom point handler end with the restore below, so
  // the next legend row starts from the caller's state.
  p.save();
  const int yc = (b.Top + b.Bottom) / 2;
  if (line.Visible) {
    p.setPen(QPen(Rgb(line.Color), line.Width, PenStyleOf(line.PenStyle)));
    p.setBrush(Qt::NoBrush);
    p.drawLine(b.Left + 1, yc, b.Right, yc);
  }
  if (pa.Visible) {
    SetPointPen(p, pa);
    const int xc = (b.Left + b.Right) / 2;
    if (pa.Kind == ptCustom && s.OnDrawCustomPoint)
      s.OnDrawCustomPoint(const_cast<TPolarDataSeries&>(s), 0, 0, xc, yc);
    else
      DrawMarker(p, pa, xc, yc);
  }
  p.restore();
}

void DrawLegend(QPainter& p, const TSmithChart& chart, const QRect& client, const QFont& font) {
  p.setFont(font);
  const QFontMetrics m(font);
  std::vector<const TPolarDataSeries*> active;
  int w = 0;
  // The text width and the row count come from the same filtered list that is drawn below, so the
  // box fits exactly the rows it gets.
  for (TSmithDataSeries* s : chart.fSeries)
    if (s->Active())
      if (auto* ps = dynamic_cast<const TPolarDataSeries*>(s)) {
        active.push_back(ps);
        w = std::max(w, m.horizontalAdvance(QString::fromStdString(s->Legend())));
      }
  const int lh = m.height() + 2;
  TChartRect box;
  // QRect's right and bottom are inclusive, while a TChartRect excludes them: a client 100 pixels
  // wide has right() 99 and is passed as 100. A false result means that no legend is drawn.
  if (!LegendBox({client.left(), client.top(), client.right() + 1, client.bottom() + 1}, chart.dsx, chart.dsy,
                 w, lh, static_cast<int>(active.size()), box))
    return;
  p.setBrush(Qt::white);
  p.setPen(QPen(Qt::black, 1));
  p.drawRect(Inner(box));
  // The marker rectangle of the first row; the loop moves it down by one line height for each
  // series.
  TChartRect mk = LegendMarkerRect(box, lh);
  for (const TPolarDataSeries* s : active) {
    DrawLegendMarker(p, *s, mk);
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    TextAt(p, {mk.Right + 2, mk.Top}, QString::fromStdString(s->Legend()));
    mk.Top += lh;
    mk.Bottom += lh;
  }
}

} // namespace

QPainter* SmithSeriesCanvas() {
  return seriesCanvas;
}

void DrawSmithChart(QPainter& p, const TSmithChart& chart, int width, int height, const QFont& axisFont,
                    const QFont& legendFont) {
  p.save();
  // Puts the former painter back when the scope ends, also when an exception leaves it, so a
  // drawing nested in another does not lose the outer painter.
  struct Canvas {
    QPainter* old;
    explicit Canvas(QPainter* now) : old(seriesCanvas) { seriesCanvas = now; }
    ~Canvas() { seriesCanvas = old; }
  } canvas(&p);
  const QRect client(0, 0, width, height);
  // The background is always white (a fixed fill instead of whatever brush was left behind).
  p.fillRect(client, Qt::white);
  // This colour is what opaque text mode fills behind a caption further down.
  p.setBackground(Qt::white);
  p.setFont(axisFont);
  const QColor grey(0x80, 0x80, 0x80);
  for (const TGridItem& item :
       SmithGrid(chart.Geometry, chart.AxisDisplay(), QFontMetrics(axisFont).height())) {
    p.setPen(item.Outline ? QPen(Qt::black) : QPen(grey));
    p.setBrush(item.Filled ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
    switch (item.kind) {
    case TGridItem::Ellipse:
      p.drawEllipse(Inner(item.Box));
      break;
    case TGridItem::Arc: {
      const double a0 = RayAngle(item.Box, item.Start), a1 = RayAngle(item.Box, item.End);
      // The arc runs counter-clockwise from Start to End, so the span has to be positive. From 170
      // to -170 degrees the difference is -340, and one turn added gives 20. Equal angles give
      // 360, a full circle.
      double span = a1 - a0;
      while (span <= 0)
        span += 360;
      p.drawArc(Inner(item.Box), static_cast<int>(std::lround(a0 * 16)),
                static_cast<int>(std::lround(span * 16)));
      break;
    }
    case TGridItem::Line:
      p.drawLine(item.Start.x, item.Start.y, item.End.x, item.End.y);
      break;
    case TGridItem::Text: {
      // A filled caption gets a white ground that hides the grid lines behind it. The mode is set
      // back afterwards so that it does not carry over to later text.
      p.setBackgroundMode(item.Filled ? Qt::OpaqueMode : Qt::TransparentMode);
      const QString caption = QString::fromStdString(item.Caption);
      TextAt(p, LabelInside(item.At, QFontMetrics(axisFont), caption, client), caption);
      p.setBackgroundMode(Qt::TransparentMode);
      break;
    }
    }
  }
  // Active series of other types are passed over, as in the legend.
  for (TSmithDataSeries* s : chart.fSeries)
    if (s->Active())
      if (auto* ps = dynamic_cast<const TPolarDataSeries*>(s)) DrawSeries(p, *ps, chart, client);
  if (chart.LegendVisible()) DrawLegend(p, chart, client, legendFont);
  p.restore();
}

SmithChartWidget::SmithChartWidget(TSmithChart& chart, QWidget* parent) : QWidget(parent), chart_(chart) {
  setObjectName("SmithChart");
  resize(100, 100);
  axisFont_ = QFont(QString::fromStdString(chart.AxisFontName));
  axisFont_.setPixelSize(chart.AxisFontHeight);
  legendFont_ = font();
  // OnInvalidate queues a paint that Qt may merge with others, while OnUpdate paints before it
  // returns.
  chart_.OnInvalidate = [this] { update(); };
  chart_.OnUpdate = [this] { repaint(); };
  SyncGeometry();
}

SmithChartWidget::~SmithChartWidget() {
  // Both hooks captured this widget, so they are cleared before it goes; a later chart change
  // would otherwise call into a destroyed object.
  chart_.OnInvalidate = nullptr;
  chart_.OnUpdate = nullptr;
}

void SmithChartWidget::SetAxisFont(const QFont& f) {
  axisFont_ = f;
  update();
}

void SmithChartWidget::SetLegendFont(const QFont& f) {
  legendFont_ = f;
  update();
}

// Can be const because it changes the chart behind the reference and not the widget itself.
void SmithChartWidget::SyncGeometry() const {
  chart_.Geometry.Left = x();
  chart_.Geometry.Top = y();
  chart_.Geometry.Width = width();
  chart_.Geometry.Height = height();
}

void SmithChartWidget::resizeEvent(QResizeEvent*) {
  SyncGeometry();
}
void SmithChartWidget::moveEvent(QMoveEvent*) {
  SyncGeometry();
}

void SmithChartWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  DrawToCanvas(p);
}

void SmithChartWidget::DrawToCanvas(QPainter& p) const {
  SyncGeometry(); // a hidden control gets no resize events
  DrawSmithChart(p, chart_, width(), height(), axisFont_, legendFont_);
}

QImage SmithChartWidget::Picture() const {
  // A QImage with a zero side is null and cannot be painted on, so each side is at least one
  // pixel.
  QImage image(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  DrawToCanvas(p);
  return image;
}

QByteArray SmithChartWidget::SvgPicture() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(size());
  svg.setViewBox(QRect(QPoint(0, 0), size()));
  {
    // The inner block ends the painter before the bytes are returned, because the SVG generator
    // completes its output when painting ends.
    QPainter p(&svg);
    DrawToCanvas(p);
  }
  return bytes;
}

void SmithChartWidget::CopyToClipboardBitmap() const {
  QGuiApplication::clipboard()->setImage(Picture());
}

void SmithChartWidget::CopyToClipboardMetafile() const {
  // The clipboard takes ownership of the mime object, so it is not deleted here.
  auto* mime = new QMimeData;
  mime->setData("image/svg+xml", SvgPicture());
  QGuiApplication::clipboard()->setMimeData(mime);
}

bool SmithChartWidget::SaveAsBitmap(const QString& fileName) const {
  // The save routines used here and in SaveToMetaFile return a number, and 0 is what counts as
  // success.
  return SavePictureFile(fileName, Picture(), "PNG") == 0;
}

bool SmithChartWidget::SaveToMetaFile(const QString& fileName) const {
  return SaveBytesFile(fileName, SvgPicture()) == 0;
}

} // namespace quelmar

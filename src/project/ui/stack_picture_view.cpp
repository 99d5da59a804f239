/*
 * Displays the layer stack that DataForm lays out. A resize passes the widget's size and text
 * height to the model, which rebuilds the bands; painting only reads the finished picture. Mouse
 * events go to the model first, then the Changed callback tells the owner.
 */
#include "project/ui/stack_picture_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "frame/ui/slot_guard.h"
#include "project/layer_stack.h"
#include "project/substrate_window.h"

namespace quelmar {

namespace {
// QRect built from two points includes both corners: Left 0 and Right 9 give a width of 10.
QRect ToRect(const TPixelRect& r) {
  return QRect(QPoint(r.Left, r.Top), QPoint(r.Right, r.Bottom));
}
} // namespace

StackPictureView::StackPictureView(QWidget* parent) : QWidget(parent) {
  setObjectName("Image1");
  // Without tracking, Qt reports moves only while a button is held, and hovering would not reach
  // the model.
  setMouseTracking(true);
  setMinimumSize(220, 260);
}

void StackPictureView::resizeEvent(QResizeEvent*) {
  RunGuarded([this] {
    // These values must be stored before DrawDielectricStack() lays out the picture for them.
    DataForm.Image1Width = width();
    DataForm.Image1Height = height();
    DataForm.TextHeight = fontMetrics().boundingRect("h[2]").height();
    DataForm.DrawDielectricStack();
  });
}

void StackPictureView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const TStackPicture& picture = DataForm.Picture;
  // Layers are drawn at most a third of the height each, so a thin stack leaves room above its
  // top wall: that room shows what lies behind, not a white part of the picture.
  int top = 0;
  if (!picture.Bands.empty()) {
    // Starts at the bottom so that the minimum finds the highest band. With height 300 and tops at
    // 120 and 200, the white area starts at 120 and is 180 high; with no bands it covers the whole
    // widget.
    top = height();
    for (const TStackBand& band : picture.Bands)
      top = std::min(top, band.rect.Top);
  }
  p.fillRect(QRect(0, top, width(), height() - top), Qt::white);
  for (const TStackBand& band : picture.Bands) {
    const QRect r = ToRect(band.rect);
    switch (band.style) {
    case TBandStyle::Layer:
    case TBandStyle::Wall:
      p.setPen(Qt::black);
      p.setBrush(Qt::white);
      p.drawRect(r);
      break;
    case TBandStyle::ConductorWall:
    case TBandStyle::MagneticWall: {
      const QColor colour = band.style == TBandStyle::ConductorWall ? QColor(Qt::red) : QColor(Qt::green);
      p.setPen(Qt::black);
      p.setBrush(Qt::white);
      p.drawRect(r);
      p.setPen(Qt::NoPen);
      p.setBrush(QBrush(colour, Qt::BDiagPattern));
      // The hatch starts one pixel in, so it does not cover the black outline drawn before it.
      p.drawRect(r.adjusted(1, 1, 0, 0));
      break;
    }
    }
    if (!band.Caption.empty()) {
      p.setPen(Qt::black);
      // drawText() takes the baseline, hence the ascent added to the text's top.
      p.drawText(2, band.TextTop + fontMetrics().ascent(), QString::fromStdString(band.Caption));
    }
    if (band.style == TBandStyle::Layer) DrawLayerData(p, band, picture);
  }
}

// A layer's permittivity and thickness at the band's right end, so the stack reads without
// hovering; left out where the band is too low or too narrow beside its caption.
void StackPictureView::DrawLayerData(QPainter& p, const TStackBand& band, const TStackPicture& picture) {
  const auto item =
      std::find_if(picture.ImageItems.begin(), picture.ImageItems.end(), [&](const TImageItem& i) {
        return i.rect.Left == band.rect.Left && i.rect.Top == band.rect.Top &&
               i.rect.Bottom == band.rect.Bottom;
      });
  // A band with no item of the same left, top and bottom gets no data text.
  if (item == picture.ImageItems.end()) return;
  const QRect r = ToRect(band.rect);
  const QString text = QString::fromUtf8("\u03b5r = ") + QString::fromStdString(item->er) +
                       "   t = " + QString::fromStdString(item->t) + " " +
                       QString::fromStdString(LengthUnitName());
  const int line = fontMetrics().height();
  // The caption starts at x = 2 and is followed by a gap of 8. A caption 60 wide ends at 70,
  // leaving 150 of a band 220 wide.
  const int captionRight = 2 + fontMetrics().horizontalAdvance(QString::fromStdString(band.Caption)) + 8;
  const int need = fontMetrics().horizontalAdvance(text);
  p.setPen(QColor(0, 0, 140));
  if (r.height() >= line && r.width() - captionRight >= need)
    p.drawText(QRect(r.left(), band.TextTop, r.width() - 4, line), Qt::AlignRight | Qt::AlignTop, text);
  else if (r.height() >= 2 * line + 2 && r.width() - 4 >= need)
    p.drawText(2, band.TextTop - line + fontMetrics().ascent(), text); // on the line above the caption
}

void StackPictureView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  RunGuarded([at] { DataForm.Image1MouseMove(at.x(), at.y()); });
  if (Changed) Changed();
}

void StackPictureView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  RunGuarded([at] {
    // The move comes first so that the click acts on the pressed position, not on the last one
    // hovered.
    DataForm.Image1MouseMove(at.x(), at.y());
    DataForm.Image1Click();
  });
  if (Changed) Changed();
}

} // namespace quelmar

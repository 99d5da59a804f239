// Rectangles written straight into the picture look exactly as the painter would draw them.
#include "editor/ui/layout_painter.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "editor/edit_shape_window.h"
#include "layout/state.h"

namespace quelmar {
namespace {

// Renders one rectangle for each brush and pen pairing twice, through PaintLayout and with a plain
// QPainter, and requires equal images. The shape passes through the global ListaOggetti and
// DrawShapes first; the reference then takes its pixel rectangle and colours from that same shape.
TEST(LayoutPainterTest, WrittenRectanglesMatchThePaintersDrawRect) {
  FmEditShape.FormCreate();
  FmEditShape.SetPanelSize(125, 110); // a 120 x 100 picture
  GridX = GridZ = 1;                  // no grid dots
  struct Look {
    TBrushStyle brush;
    TPenStyle pen;
  };
  for (const Look look :
       {Look{TBrushStyle::bsBDiagonal, TPenStyle::psSolid},
        Look{TBrushStyle::bsDiagCross, TPenStyle::psClear}, Look{TBrushStyle::bsSolid, TPenStyle::psSolid},
        Look{TBrushStyle::bsClear, TPenStyle::psSolid}}) {
    ListaOggetti.clear();
    auto s = std::make_unique<TMyShape>();
    s->Posx = s->Posy = 0.0001;
    s->Dimx = 0.0005;
    s->Dimz = 0.0006;
    s->AssignItsRect();
    s->DLayer = CurrentDLayer;
    s->Brush().Style = look.brush;
    s->Pen().Style = look.pen;
    ListaOggetti.push_back(std::move(s));
    FmEditShape.DrawShapes(false);
    const TMyShape& r = *ListaOggetti[0];

    QImage written(120, 100, QImage::Format_RGB32);
    PaintLayout(written, FmEditShape);
    QImage drawn(120, 100, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so the reference needs its background filled; the
    // other image gets no fill here, so PaintLayout must cover all of it for the comparison to
    // hold.
    drawn.fill(ToQColor(FmEditShape.BackgroundColor));
    {
      QPainter painter(&drawn);
      // With this 1-pixel pen drawRect covers Width + 1 by Height + 1 pixels, with Qt::NoPen only
      // Width by Height, so the psClear case checks a different extent.
      QPen pen(ToQColor(r.Pen().Color), 1, look.pen == TPenStyle::psClear ? Qt::NoPen : Qt::SolidLine);
      pen.setCosmetic(true);
      painter.setPen(pen);
      const Qt::BrushStyle styles[] = {Qt::BDiagPattern, Qt::DiagCrossPattern, Qt::SolidPattern, Qt::NoBrush};
      const int k = look.brush == TBrushStyle::bsBDiagonal   ? 0
                    : look.brush == TBrushStyle::bsDiagCross ? 1
                    : look.brush == TBrushStyle::bsSolid     ? 2
                                                             : 3;
      painter.setBrush(QBrush(ToQColor(r.Brush().Color), styles[k]));
      painter.drawRect(r.Left, r.Top, r.Width, r.Height);
    }
    EXPECT_EQ(written, drawn) << "brush " << static_cast<int>(look.brush);
  }
  // The list is global, so the last shape would otherwise outlive the test.
  ListaOggetti.clear();
}

} // namespace
} // namespace quelmar

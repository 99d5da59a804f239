// Paints what the editor's model computed: the background, the grid dots, every visible shape
// with its brush and pen, the reference-plane and internal-port lines, the mesher's strokes and
// the port markers, in panel pixels (the picture's offset already applied), into a picture of
// the panel's size that the canvas then shows. Shared by the canvas, tests and benchmarks.
#pragma once

#include <QColor>
#include <functional>

#include "layout/shape.h"

class QImage;
class QPainter;

namespace quelmar {

class TFmEditShape;

// 0x00BBGGRR -> QColor.
inline QColor ToQColor(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Paints the panel into `picture` (the panel's size; RGB32 or premultiplied ARGB32, other formats
// are converted).
void PaintLayout(QImage& picture, const TFmEditShape& editor);
// Paints over the layout what follows the pointer: the rubber band and the polygon vertices
// clicked so far.
void PaintPointerFigures(QPainter& painter, const TFmEditShape& editor);

// A picture other subsystems draw under the shapes (an imported drawing), in panel pixels;
// nothing by default.
void SetLayoutUnderlay(std::function<void(QPainter&, const TFmEditShape&)> paint);
// The BMP reference picture, painted stretched over the canvas below everything else while the
// editor says one is loaded; a null image drops it.
void SetReferenceBitmap(QImage picture);
const QImage& ReferenceBitmap();

} // namespace quelmar

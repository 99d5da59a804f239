// Paints what the editor's model computed: the background, the grid dots, every visible shape
// with its brush and pen, the reference-plane and internal-port lines, the mesher's strokes and
// the port markers, in panel pixels (the picture's offset already applied). Shared by the
// editor's canvas and by anything that needs the same picture (tests, benchmarks).
#pragma once

#include <QColor>

#include "layout/shape.h"

class QPainter;
class QRect;

namespace quelmar {

class TFmEditShape;

// 0x00BBGGRR -> QColor.
inline QColor ToQColor(TColor c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Paints the part of the panel inside `area`.
void PaintLayout(QPainter& painter, const TFmEditShape& editor, const QRect& area);

} // namespace quelmar

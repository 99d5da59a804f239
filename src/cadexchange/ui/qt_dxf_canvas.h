// The DXF drawing model's canvas on a QPainter: platform colours (red in the low byte) become
// QColors, lines leave out their end pixel as the model expects, arcs run counter-clockwise on
// the screen from the start point to the end point, text sits on its baseline.
#pragma once

#include <QPainter>

#include "cadexchange/dxf_entities.h"

namespace quelmar {

class QtDxfCanvas : public DxfCanvas {
public:
  explicit QtDxfCanvas(QPainter& painter);
  void Line(TPoint from, TPoint to) override;
  void Ellipse(TPoint topLeft, TPoint bottomRight) override;
  void Arc(TPoint topLeft, TPoint bottomRight, TPoint start, TPoint end) override;
  void Polygon(const std::vector<TPoint>& points) override;
  void Polyline(const std::vector<TPoint>& points) override;
  void Pixel(TPoint p, TColor colour) override;
  void TextOut(TPoint p, int alignment, const std::string& text) override;

protected:
  void PenChanged(TColor c) override;
  void FontChanged(int heightPx, TColor colour) override;

private:
  QPainter& p_;
  QColor fontColour_;
};

// Draws every entity list of every layer of the editor's background drawing.
void PaintDxfImage(QPainter& painter);

} // namespace quelmar

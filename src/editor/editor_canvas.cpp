/*
 * Turns a zoom factor and panel size into a virtual picture size, and converts layout metres, grid
 * nodes and scroll steps to pixels of it. Relay sets Width and Height, which the conversions, the
 * scroll limits and the grid test read, so it must run after a zoom or panel change and before
 * them.
 */
#include "editor/editor_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "layout/shape.h"

namespace quelmar {

namespace {
int CeilDiv(int a, int b) {
  return a <= 0 ? 0 : (a + b - 1) / b;
}
} // namespace

void TEditorCanvas::Relay() {
  Width = std::max(1, RoundHalfEven(ZoomX * PanelWidth) - 5);
  Height = std::max(1, RoundHalfEven(ZoomZ * PanelHeight) - 10);
}

int TEditorCanvas::ToPixelX(double x, double boxX) const {
  return RoundHalfEven(x * Width / boxX);
}
int TEditorCanvas::ToPixelZ(double z, double boxZ) const {
  return RoundHalfEven(z * Height / boxZ);
}

void TEditorCanvas::ScrollReset() {
  Left = Top = 0;
  HScrollPosition = VScrollPosition = 0;
  ScrollAdjust();
}

// Rounding up keeps the last partial step reachable: a width of 795 gives (795 + 7) / 8 = 100
// steps.
void TEditorCanvas::ScrollAdjust() {
  HScrollMax = std::max(0, CeilDiv(Width, ScrollStep));
  VScrollMax = std::max(0, CeilDiv(Height, ScrollStep));
}

void TEditorCanvas::HScrollChange(int position) {
  HScrollPosition = std::clamp(position, 0, HScrollMax);
  Left = -ScrollStep * HScrollPosition;
}

void TEditorCanvas::VScrollChange(int position) {
  VScrollPosition = std::clamp(position, 0, VScrollMax);
  Top = -ScrollStep * VScrollPosition;
}

// Reads the size from the last Relay and leaves it unchanged. With Width 795, a drag 100 pixels
// wide gives 7.95, while 50 would give 15.9 and is capped at CanvasScale.
void TEditorCanvas::ZoomToArea(int anchorX, int anchorY, int cursorX, int cursorY) {
  const int dx = std::abs(cursorX - anchorX);
  const int dz = std::abs(cursorY - anchorY);
  ZoomX = dx < 1 ? 1.0 : std::min(static_cast<double>(Width) / dx, CanvasScale);
  ZoomZ = dz < 1 ? 1.0 : std::min(static_cast<double>(Height) / dz, CanvasScale);
  // The rectangle's top-left corner, not the first click, goes to the panel's corner.
  Top = -RoundHalfEven(std::min(anchorY, cursorY) * ZoomZ);
  Left = -RoundHalfEven(std::min(anchorX, cursorX) * ZoomX);
}

// Rounding precedes the comparison: at Width 795, 227 cells (3.502 pixels) pass as 4, but 228
// (3.487) fail as 3.
bool TEditorCanvas::GridDotsFit(int gridX, int gridZ) const {
  if (gridX < 1 || gridZ < 1) return false;
  return RoundHalfEven(static_cast<double>(Width) / gridX) > 3 &&
         RoundHalfEven(static_cast<double>(Height) / gridZ) > 3;
}

int TEditorCanvas::GridDotX(int i, int gridX) const {
  return RoundHalfEven(static_cast<double>(i) * Width / gridX);
}
int TEditorCanvas::GridDotZ(int k, int gridZ) const {
  return RoundHalfEven(static_cast<double>(k) * Height / gridZ);
}

// Too fine a grid returns false without touching fitInGridChoice, so snapping resumes once the
// cells are wide enough.
bool SnappingSwitch(bool fitInGrid, bool& fitInGridChoice, int gridX, int gridZ, int width, int height) {
  if (fitInGrid) fitInGridChoice = true;
  if (gridX > width || gridZ > height) return false;
  return fitInGridChoice;
}

} // namespace quelmar

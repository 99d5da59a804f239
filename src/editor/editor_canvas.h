// The editor's canvas picture as arithmetic: the picture (Image1) always spans the whole box and
// is W x H pixels, magnified against the panel that holds it and shifted on the panel by its
// offset (L0, T0 <= 0) when zoomed or scrolled. A layout point (x, z) [m] is the picture pixel
// (Round(x W / BoxDimX), Round(z H / BoxDimZ)) with Round half to even. The picture is virtual:
// nothing of size W x H is allocated, the view paints only what the panel shows.
#pragma once

namespace quelmar {

inline constexpr int ScrollStep = 8; // pixels per scroll-bar step

struct TEditorCanvas {
  int PanelWidth = 800; // Panel1's client size [px]
  int PanelHeight = 600;
  int Width = 0;  // W
  int Height = 0; // H
  int Left = 0;   // L0, 0 or negative
  int Top = 0;    // T0, 0 or negative
  double ZoomX = 1.0;
  double ZoomZ = 1.0;
  double CanvasScale = 8.0; // largest magnification of the zoom-area tool

  int HScrollPosition = 0, HScrollMax = 0;
  int VScrollPosition = 0, VScrollMax = 0;

  // The picture's size for the current magnification: W = Round(ZoomX panel width) - 5,
  // H = Round(ZoomZ panel height) - 10, never below one pixel.
  void Relay();
  int ToPixelX(double x, double boxX) const;
  int ToPixelZ(double z, double boxZ) const;

  void ScrollReset();
  void ScrollAdjust(); // maxima = ceil(W / 8), ceil(H / 8)
  void HScrollChange(int position);
  void VScrollChange(int position);

  // The zoom-area tool's second click: magnification from the dragged rectangle (at most
  // CanvasScale, 1 for a rectangle under one pixel) and the offset that brings its top-left
  // corner to the panel's corner, whichever way the rectangle was dragged.
  void ZoomToArea(int anchorX, int anchorY, int cursorX, int cursorY);

  // Grid dots are drawn only while a cell is more than 3 pixels wide and high.
  bool GridDotsFit(int gridX, int gridZ) const;
  // Pixel of grid node i (1..gridX) across and k (1..gridZ) down.
  int GridDotX(int i, int gridX) const;
  int GridDotZ(int k, int gridZ) const;
};

// The snapping switch: the user's choice is remembered, and snapping is suspended while a grid
// cell would be narrower than one pixel. Returns the effective FitInGrid.
bool SnappingSwitch(bool fitInGrid, bool& fitInGridChoice, int gridX, int gridZ, int width, int height);

} // namespace quelmar

// The editor's polygon tool: vertices clicked on the canvas (mouse mode, closed by the tool
// command again or Escape, the last point taken back by Delete) or typed into DlgPolygon (dialog
// mode, where Apply adds the polygon at once and later Applies re-shape it). A clicked outline
// whose last point repeats the first drops it; an axis-parallel rectangle becomes a rectangle
// shape; collinear clicks add nothing. Clicks are picture pixels; vertices metres.
#pragma once

#include <string>
#include <vector>

#include "layout/shape.h"
#include "numerics/geometry.h"

namespace quelmar {

class TFmEditShape;

inline constexpr const char* SenseLayerRefusalText = "Cannot add objects in the sense layer";
inline constexpr const char* PolygonByMouseQuestion = "Do you want to place the polygon vertices by mouse?";
inline constexpr const char* AddPolygonalCaption = "Add Pol&ygonal Cond.";
inline constexpr const char* ClosePolygonCaption = "Close Polygon";
inline constexpr TColor clPolygonSilver = 0xC0C0C0;

// Mouse-mode state beside the editor's PolygonByMouse and anchor.
struct TPolygonMouseState {
  std::vector<TPoint> ListaPunti; // clicked vertices, picture pixels
  std::string AddPolygonalCond1Caption = AddPolygonalCaption;
};
extern TPolygonMouseState PolygonMouse;

// The tool command: starts mouse or dialog mode, or in mouse mode closes the polygon.
void ToolBPolygonClick(TFmEditShape& e);
// A click on the picture while mouse mode is on: one more vertex, the rubber band's new anchor.
void PolygonVertexClick(TFmEditShape& e, int x, int z);
// Delete key and "Delete Last Point": takes the last vertex back; none left ends mouse mode.
void DeleteLastPointDEL1Click(TFmEditShape& e);

// The cell length c [display units] of a new general polygon from the sweep's top frequency,
// cells per wavelength and largest layer permittivity, as the mesh-options window keeps it.
double DefaultPolygonCell();

} // namespace quelmar

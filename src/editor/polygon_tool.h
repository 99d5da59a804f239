// The editor's polygon tool: vertices clicked on the canvas (mouse mode: the canvas's vertex
// tool collects the clicks in ListaPunti; the tool command again or Escape closes the polygon,
// Delete takes the last point back) or typed into DlgPolygon (dialog mode, where Apply adds the
// polygon at once and later Applies re-shape it). A clicked outline
// whose last point repeats the first drops it; an axis-parallel rectangle becomes a rectangle
// shape; collinear clicks add nothing. Clicks are picture pixels; vertices metres.
#pragma once

#include <string>

#include "layout/shape.h"
#include "numerics/geometry.h"

namespace quelmar {

class TFmEditShape;

inline constexpr const char* SenseLayerRefusalText = "Cannot add objects in the sense layer";
inline constexpr const char* PolygonByMouseQuestion = "Do you want to place the polygon vertices by mouse?";
inline constexpr const char* AddPolygonalCaption = "Add Polygonal Cond.";
inline constexpr const char* ClosePolygonCaption = "Close Polygon";
inline constexpr TColor clPolygonSilver = 0xC0C0C0;

// The caption of the Action menu's polygon item: "Close Polygon" while mouse mode is on.
extern std::string AddPolygonalCond1Caption;

// The tool command: starts mouse or dialog mode, or in mouse mode closes the polygon.
void ToolBPolygonClick(TFmEditShape& e);
// Delete key and "Delete Last Point": takes the last vertex back; none left ends mouse mode.
void DeleteLastPointDEL1Click(TFmEditShape& e);

// The cell length c [display units] of a new general polygon from the sweep's top frequency,
// cells per wavelength and largest layer permittivity, as the mesh-options window keeps it.
inline constexpr const char* NoMoveIntoSenseText = "no object can be moved into the sense layer (layer 1)";
// The polygon dialog on an existing polygon: its vertices, expressions and layer, applied on
// OK and Apply.
void EditPolygonDimensions(TFmEditShape& e, TMyShape& S);
double DefaultPolygonCell();

} // namespace quelmar

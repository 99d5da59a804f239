// The editor's dialog-driven shape tools (circle, spiral, ring, curved strip, slanting line) and
// what they share: building the new conductor polygon with the tools' defaults (layer, material,
// mesh options, hatch of the layer tab) and placing it, either at once into the layout with an
// undo snapshot before and after, or as the clipboard template of paste mode, which the next
// canvas click places. Sizes that would divide the cell count by zero, give negative cells or
// degenerate outlines are refused with a message before anything changes. Lengths in metres;
// the dialogs' texts in the display unit. Handlers throw only std::exception-derived errors (a
// text the parser rejects ends the command with nothing added).
#pragma once

#include <memory>

#include "layout/shape.h"
#include "numerics/geometry.h"

namespace quelmar {

class TFmEditShape;

inline constexpr TColor clToolBlue = 0xFF0000; // pure blue, as 0x00BBGGRR
inline constexpr TColor clRingGreen = 0x008000;

inline constexpr const char* HighlyConductiveRemark =
    "Remark: you have placed your shape in a highly conductive layer";
inline constexpr const char* ContainedShapeWarning =
    "Please be careful when inserting an object completely into another object and in the same layer; If two "
    "items are completely overlapped, mesher may have problems";
inline constexpr const char* AnglesMustDifferText = "Start and Stop angles MUST be different";
inline constexpr const char* StripWidthInvalidText = "Strip width: invalid value";
inline constexpr const char* SpacingInvalidText = "Spacing: invalid value";
inline constexpr const char* TurnsInvalidText = "Number of turns: too few for a spiral";
inline constexpr const char* SlantingSizeInvalidText = "Dimensions: both sides must be positive";
inline constexpr const char* VertexTextsDroppedRemark =
    "Remark: a vertex expression of the new shape would be longer than 255 characters; the shape keeps "
    "plain vertex values";

// What a tool hands to the shared set-up.
struct TToolShapeSpec {
  TRealPointArray Points; // [m] in the tool's order, the first not repeated
  TExpPointArray Texts;   // vertex expressions in the display unit; empty: plain values
  TColor BrushColor = clToolBlue;
  bool DrawBorderx = true, DrawBorderz = true, UniformMesh = true;
  double BorderxL = 0; // [m] the tool's analytic left edge
  // [m] characteristic width c: numCellx = numCellz = 2 BoxDimX / c, FracLambda = c / 4.
  double Width = 0;
};

// A hidden new conductor polygon on the editing level: the layer's permittivity and skin-effect
// choice, no material, no ports, white pen, the hatch of the layer tab; no vertices yet.
std::unique_ptr<TMyShape> NewConductorShape();

// A hidden new shape on the editing level with the tools' defaults. Building it changes nothing
// yet: the stored results stay valid until a shape is placed.
std::unique_ptr<TMyShape> NewToolShape(const TFmEditShape& e, const TToolShapeSpec& spec);

// Every vertex of `shape` lies inside or on the outline of one shape of its level in the layout.
bool ShapeInsideLayoutShape(const TMyShape& shape);

// Direct placement (the shape joins the layout, two undo snapshots, the edit is marked and the
// stored results are out of date) or paste mode (the shape becomes the clipboard template, the next
// canvas click places a copy and marks the edit then).
void PlaceToolShape(TFmEditShape& e, std::unique_ptr<TMyShape> shape, bool direct);

// The paste-mode template the tools keep alive while the clipboard names it.
const TMyShape* ToolTemplateShape();

// The tools' commands.
void ToolBAddCircleClick(TFmEditShape& e);
void ToolBAddSpiralClick(TFmEditShape& e);
void ToolBRingClick(TFmEditShape& e);
void ToolBCurveClick(TFmEditShape& e);
void ToolBSlantingClick(TFmEditShape& e);

} // namespace quelmar

// The canvas pointer tools: how pointer movements and clicks on the editor's picture reach the
// tools that are armed. Positions are picture (Image1) pixels, x right and z down; the pointer
// snaps to the grid line at or left of / above it. A click serves every armed tool in dispatch
// order: the pass-through tools (measure, polygon vertices, zoom area) each react, then exactly one
// exclusive tool (the rectangle, a pending placement) or the plain click, then group selection.
// A tool joins the dispatch by registering a TCanvasTool with the editor; nothing else changes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quelmar {

class TFmEditShape;
class TMyShape;
class TEdgePort;

// What a click came from: the bare picture, a shape (after its mouse-down) or a port marker.
struct TClickSender {
  TMyShape* Shape = nullptr;
  TEdgePort* Port = nullptr;
  bool IsShape() const { return Shape != nullptr; }
  bool IsPort() const { return Port != nullptr; }
};

// A figure that follows the pointer over the layout without redrawing it: a focus rectangle or a
// line between two picture points, and the text it adds to the pointer read-out.
struct TRubberBand {
  enum class TKind { Rectangle, Line };
  TKind Kind = TKind::Rectangle;
  int X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
  std::string Status; // appended to the read-out
};

// The pointer read-out in display units: the cursor and its offset from the anchor.
struct TPointerReadout {
  double x = 0, z = 0, dx = 0, dz = 0;
};

// A click tool. Pass-through tools (Exclusive false) run in Order and the click goes on; of the
// exclusive ones only the first armed in Order runs, and when none is armed the plain click does.
struct TCanvasTool {
  std::string Name;
  int Order = 0;
  bool Exclusive = false;
  std::function<bool(const TFmEditShape&)> Armed;
  // Serves the click at the editor's cursor; false ends the click (a refusal): the canvas
  // refresh and group selection do not run.
  std::function<bool(TFmEditShape&, const TClickSender&)> Click;
  // True while the tool holds the pointer (a started figure, a pending placement): group
  // selection then takes no first corner.
  std::function<bool(const TFmEditShape&)> HoldsPointer;
  // The figure the pointer drags while the tool is in progress; the first tool in BandOrder that
  // gives one is shown.
  int BandOrder = 0;
  std::function<std::optional<TRubberBand>(const TFmEditShape&, const TPointerReadout&)> Band;
};

// Dispatch positions of the built-in tools; a new tool takes a free number between them.
namespace ToolOrder {
inline constexpr int Measure = 100;
inline constexpr int PolygonVertices = 200;
inline constexpr int ZoomArea = 300;
inline constexpr int Rectangle = 400;
inline constexpr int PendingShape = 500;
inline constexpr int PendingGroup = 600;
} // namespace ToolOrder

// The status bar's position text "x= <x> <unit> z= <z> <unit>" and a shape's " [Dimensions <w> <d>]",
// lengths in display units.
std::string PositionStatus(double x, double z);
std::string DimensionsStatus(double w, double d);

// Grid snapping of one coordinate: the grid line at or before p (not the nearest one), except
// that a pointer within 4 pixels of the far edge snaps to the edge itself.
int SnapToGrid(int p, int size, int cells);

// Menu items the selection enables and disables, beyond the tool buttons.
const std::vector<std::string>& SelectionControls();

// Registers the built-in click tools (measure, polygon vertices, zoom area, group selection's
// helpers are fixed steps) with the editor.
void RegisterBuiltInCanvasTools(TFmEditShape& editor);

} // namespace quelmar

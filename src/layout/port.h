// Ports: a marker attached to a shape's edge at a wall or reference plane (edge port), to a via
// (via port) or to a line inside a conductor (internal port), with its reference impedance,
// excitation and the positions of the cells it feeds. Also the port dialog's model and the port
// deletion that renumbers the shapes' port slots. Impedance in ohms, positions in metres.
#pragma once

#include <string>
#include <vector>

#include "layout/shape.h"
#include "layout/state.h"
#include "numerics/complex.h"
#include "platform/edit_field.h"

namespace quelmar {

enum class TKindPort { kEdge, kVia, kInternal };

class TPortDialog;

class TEdgePort {
public:
  TEdgePort() = default;
  virtual ~TEdgePort() = default;
  TEdgePort(const TEdgePort&) = delete;
  TEdgePort& operator=(const TEdgePort&) = delete;

  // Copies the port, its cell positions included.
  virtual void Assign(const TEdgePort& source);

  // Fills the dialog from the port (caption, impedance texts, direction, position).
  void PreparePortDialog(TPortDialog& dlg) const;
  // OK of the dialog. Every field is evaluated before anything changes: on an error the message
  // goes to `error`, the port is left as it was and false is returned (the dialog stays open).
  // Otherwise the port takes orientation, impedance and position; a changed orientation or
  // position invalidates the stored results.
  bool ApplyPortDialog(TPortDialog& dlg, std::string& error);
  // The double-click: prepares the dialog, shows it modally through the installed hook, then
  // applies OK or deletes the port from `ports` (modal result 20). Returns the modal result.
  int OnDoubleClick(TShapeList& shapes, TPortList& ports);

  Complesso Zo{50.0, 0.0};      // [ohm] reference impedance
  std::string ZoExpRe, ZoExpIm; // kept only when they use the frequency
  std::string ExpAmplitude = "1";
  std::string ExpPhase = "0";
  bool Horizontal = false;      // drives x-directed current
  bool Orientation = false;     // which side is the positive terminal
  int Layer = 1;                // conductor level
  double PosInHostCond = 0.0;   // [m] internal port: line distance from the shape's left/top edge
  std::vector<int> ListaIndici; // positions in one cell list (see the cell-list header)
  TKindPort kind = TKindPort::kEdge;
  // An edge port read from a file whose side stood off its wall. The editor drops an edge port
  // whose side an edit takes off its wall; this one it keeps, as the user never saw it leave,
  // until the side reaches the wall (then it is an ordinary port again) or the user deletes it.
  // No run computes a project while such a port stands off its wall.
  bool KeptOffItsWall = false;

  // The control part: a 20 x 20 pixel marker; the hint holds the name "P n".
  int Left = 0;
  int Top = 0;
  int Width = 20;
  int Height = 20;
  bool Visible = false;
  int Tag = 0; // 1 while the editor has it selected
  std::string Hint;
  bool ShowHint = false;
  TPen Pen{clBlack, TPenStyle::psSolid, 1};
  TBrush Brush{clGreen, TBrushStyle::bsSolid};
};

// Model of the port dialog: what its controls hold, under the controls' names.
class TPortDialog {
public:
  std::string Caption;
  TEditField EReZo, EImZo, EPosition;
  bool BreferenceVisible = false;
  bool RadioDirectionVisible = false;
  int RadioDirectionItemIndex = 0; // 0 right/bottom, 1 left/top
  std::string RadioDirectionItems[2] = {"on the right", "on the left"};
  std::string GrPositionInHostCondCaption = "Position (distance from left)";
  bool GrPositionInHostCondVisible = false;
  std::string labUnit = "m";
  bool Orientation = false;
  bool Horizontal = false;
  TKindPort kind = TKindPort::kEdge;
  int ModalResult = 0;

  // Every showing: the unit's name, the terminal choice from Orientation, the captions by the
  // current's direction, the position group for an internal port only.
  void FormShow(const std::string& unitName);
  // Leaving the position field: the expression's value written back in the shortest form; a
  // text the parser rejects throws its error and stays.
  void EPositionExit();
  void OKClick();     // modal result 1; internal port: first direction item = Orientation
  void CancelClick(); // modal result 2
};

// Removes port `index` from `ports` (a negative or unknown index does nothing): renames the
// remaining ports "P n", clears the shape slots that held it and lowers the slots above it,
// clears the reference plane (DeEmbDistance) of a side left without ports, tells the windows that
// list ports, and invalidates the stored results.
void DeletePort(TShapeList& shapes, TPortList& ports, int index);
// A copy of every port of `ports` (Assign), sharing nothing with them.
TPortList CopyOfPortList(const TPortList& ports);

// How far side `side` (0 left, 1 right, 2 top, 3 bottom) of `s` stands inside a box `boxX` x
// `boxZ` from its wall [m]: 0 when the side lies on the wall by the wall tolerance (or beyond
// it), as an edge port there is kept. A right or bottom side within 1e-9 m of its wall counts as
// on it too, as it always has in boxes too small for the tolerance to reach that far.
double EdgeSideWallGap(const TMyShape& s, int side, double boxX, double boxZ);

// An edge port whose side stands off its wall: its list index, the side and the gap [m].
struct TPortOffItsWall {
  int port = -1;
  int shape = -1; // index in the shape list
  int side = 0;
  double gap = 0;
};
// The edge ports of `shapes` whose sides stand off their walls, in port order.
std::vector<TPortOffItsWall> EdgePortsOffTheirWalls(const TShapeList& shapes, const TPortList& ports,
                                                    double boxX, double boxZ);
// A project as read: every edge port off its wall is kept there (KeptOffItsWall), every other is
// not. Returns the ports off their walls.
std::vector<TPortOffItsWall> KeepEdgePortsReadOffTheirWalls(const TShapeList& shapes, const TPortList& ports,
                                                            double boxX, double boxZ);

} // namespace quelmar

// Port tools, placement, redraw and deletion of the editor. A port's number is its list index + 1;
// shapes hold list indices in their seven port slots, so every change of the list renumbers the
// slots and the labels together (the project file stores ports through the slots).
#include <algorithm>

#include "editor/edit_shape_window.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "numerics/geometry.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/deembed_planes.h"
#include "project/deembed_standards.h"
#include "project/layer_stack.h"
#include "project/project_state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

constexpr const char* kEdgeStatus =
    "Click, near the border, over one of the conductors sharing at least one side with the enclosure";
constexpr const char* kConductorStatus = "Click over a conductor";
constexpr int kNear = 50; // [px] a click this close to a side of the shape means that side

const char* const kPortButtons[] = {"ToolBAddPort", "ToolBAddViaPort", "ToolBAddInternalHPort",
                                    "ToolBAddInternalVPort"};

// The control of a new port: 20 x 20 pixels, green rectangle, 50 ohm, excitation 1 at 0 degrees.
std::unique_ptr<TEdgePort> NewPortControl() {
  return std::make_unique<TEdgePort>();
}

// Keeps the expression texts of the vertices that survive the removal of collinear ones: the
// clean-up must not turn a parametric polygon into a fixed one.
void DeleteCollinearKeepingTexts(TMyShape& s) {
  TRealPointArray points(
      s.RPoints.begin(),
      s.RPoints.begin() + std::min<std::size_t>(s.RPoints.size(), static_cast<std::size_t>(s.numPoints())));
  std::vector<int> index(points.size());
  for (std::size_t i = 0; i < index.size(); ++i)
    index[i] = static_cast<int>(i);
  // The same walk as the plain clean-up: the first collinear vertex goes, then look again.
  for (;;) {
    const int n = static_cast<int>(points.size());
    int found = -1;
    for (int i = 1; i < n && found < 0; ++i)
      if (IsCollinearVertex(i, points.data(), n)) found = i;
    if (found < 0) break;
    points.erase(points.begin() + found);
    index.erase(index.begin() + found);
  }
  TExpPointArray texts;
  for (int i : index)
    texts.push_back(static_cast<std::size_t>(i) < s.SPoints.size() ? s.SPoints[static_cast<std::size_t>(i)]
                                                                   : TExpPoint{});
  s.AssignRPoints(points.data(), static_cast<int>(points.size()), Image1.Width / BoxDimX,
                  Image1.Height / BoxDimZ);
  if (!s.SPoints.empty() || std::any_of(texts.begin(), texts.end(),
                                        [](const TExpPoint& t) { return !t.x.empty() || !t.y.empty(); }))
    s.SPoints = std::move(texts);
}

} // namespace

// ---- Tools ----

void TFmEditShape::ArmPortTool(const char* button, const char* status) {
  CancelRectangleTool();
  for (const char* b : kPortButtons)
    Control(b).Checked = std::string(b) == button;
  EdgePortTool = std::string(button) == "ToolBAddPort";
  ViaPortTool = std::string(button) == "ToolBAddViaPort";
  InternalHPortTool = std::string(button) == "ToolBAddInternalHPort";
  InternalVPortTool = std::string(button) == "ToolBAddInternalVPort";
  StatusPanel0 = status;
  NotifyChanged();
}

void TFmEditShape::AddPort1Click() {
  ArmPortTool("ToolBAddPort", kEdgeStatus);
}

void TFmEditShape::ToolBAddPortClick() {
  if (RefusedWhileComputing()) return;
  AddPort1Click();
}

void TFmEditShape::ToolBAddViaPortClick() {
  if (RefusedWhileComputing()) return;
  ArmPortTool("ToolBAddViaPort", kConductorStatus);
}

void TFmEditShape::ToolBAddInternalHPortClick() {
  if (RefusedWhileComputing()) return;
  ArmPortTool("ToolBAddInternalHPort", kConductorStatus);
}

void TFmEditShape::ToolBAddInternalVPortClick() {
  if (RefusedWhileComputing()) return;
  ArmPortTool("ToolBAddInternalVPort", kConductorStatus);
}

// ---- Placement ----

bool TFmEditShape::AddPort(TMyShape& s, int x, int y) {
  if (s.Active()) {
    MessageDlg("Cannot add ports directly to an active brick", mtInformation, {mbOK}, 0);
    return false;
  }
  if (s.Shape() == TNewShapeType::stNPolygon &&
      HasCollinearPoints(s.RPoints.data(), std::min(s.numPoints(), static_cast<int>(s.RPoints.size()))) &&
      MessageDlg(
          "the selected polygon includes collinear (redundant) vertices.  Deleting collinear vertices is "
          "usually advisable, and it may be particularly important when defining ports. Delete "
          "collinear vertices before attempting to define a port?",
          mtInformation, mbOKCancel, 0) == mrOk)
    DeleteCollinearKeepingTexts(s);

  const int layer = NSubs - CurrentDLayer - 1;
  // The edge tool takes the first side (left, right, top, bottom) that is near the click, lies on
  // its wall and has no port yet.
  TPortTool tool = TPortTool::Via;
  int side = -1;
  if (EdgePortTool) {
    tool = TPortTool::Edge;
    if (x <= kNear && EdgeSideFree(s, 0))
      side = 0;
    else if (x >= s.Width - kNear && EdgeSideFree(s, 1))
      side = 1;
    else if (y <= kNear && EdgeSideFree(s, 2))
      side = 2;
    else if (y >= s.Height - kNear && EdgeSideFree(s, 3))
      side = 3;
  } else if (InternalVPortTool) {
    tool = TPortTool::InternalV;
  } else if (InternalHPortTool) {
    tool = TPortTool::InternalH;
  }
  const bool armed = EdgePortTool || ViaPortTool || InternalVPortTool || InternalHPortTool;
  if (!armed || (EdgePortTool && side < 0) || !AttachPort(s, tool, layer, side, x, y)) {
    MessageDlg("In order to add an edge port you have to click over a conductor completely sharing at least "
               "one side with the enclosure; additionally no more than one port PER SIDE can be added to a "
               "SINGLE object; click near the enclosure at the desired side",
               mtInformation, {mbOK}, 0);
    return false;
  }
  DisarmPortTools();
  PushListeOggetti();
  NotifyChanged();
  return true;
}

bool EdgeSideFree(const TMyShape& s, int side) {
  switch (side) {
  case 0:
    return OnLowWall(s.Posx, BoxDimX) && s.PortL == -1;
  case 1:
    return OnHighWall(s.Posx + s.Dimx, BoxDimX) && s.PortR == -1;
  case 2:
    return OnLowWall(s.Posy, BoxDimZ) && s.PortT == -1;
  case 3:
    return OnHighWall(s.Posy + s.Dimz, BoxDimZ) && s.PortB == -1;
  default:
    return false;
  }
}

bool AttachPort(TMyShape& s, TPortTool tool, int layer, int side, int x, int y) {
  std::unique_ptr<TEdgePort> port = NewPortControl();
  TEdgePort& p = *port;
  const int next = static_cast<int>(ListaPorte.size());
  p.Layer = layer;
  switch (tool) {
  case TPortTool::Edge: {
    if (!EdgeSideFree(s, side)) return false;
    bool found = false;
    const int m = PolygonEdgeOnWall(s, side, found);
    if (!found) return false;
    switch (side) {
    case 0:
      p.Top = m + Image1.Top - 10, p.Left = s.Left;
      break;
    case 1:
      p.Top = m + Image1.Top - 10, p.Left = s.Left + s.Width - 20;
      break;
    case 2:
      p.Top = s.Top, p.Left = m + Image1.Left - 10;
      break;
    default:
      p.Top = s.Top + s.Height - 20, p.Left = m + Image1.Left - 10;
      break;
    }
    p.Horizontal = side < 2;
    p.Orientation = side == 0 || side == 2; // the positive terminal towards the box
    int* slots[4] = {&s.PortL, &s.PortR, &s.PortT, &s.PortB};
    *slots[side] = next;
    p.kind = TKindPort::kEdge;
    break;
  }
  case TPortTool::Via:
    if (s.ViaPort != -1) return false;
    p.Top = s.Height / 2 + s.Top - 10;
    p.Left = s.Width / 2 + s.Left - 10;
    s.ViaPort = next;
    p.kind = TKindPort::kVia;
    if (!(s.DLayer == 2 && BottomWallClosed)) {
      LogAdd("Be careful: via port should be attached to conductors lying over a bottom ground plane, or "
             "having at least some return to ground by means of other conductors ");
      LogAdd("If no reference to ground does exist, the added via port may be ill-defined");
    }
    break;
  case TPortTool::InternalV:
    if (s.InternalPortV != -1 || s.InternalPortH != -1) return false;
    p.Top = y + s.Top - 10;
    p.Left = s.Width / 2 + s.Left - 10;
    p.PosInHostCond = y * BoxDimZ / Image1.Height;
    p.Horizontal = false;
    p.Orientation = true;
    s.InternalPortV = next;
    p.kind = TKindPort::kInternal;
    break;
  case TPortTool::InternalH:
    if (s.InternalPortV != -1 || s.InternalPortH != -1) return false;
    p.Top = s.Height / 2 + s.Top - 10;
    p.Left = x + s.Left - 10;
    p.PosInHostCond = x * BoxDimX / Image1.Width;
    p.Horizontal = true;
    p.Orientation = true;
    s.InternalPortH = next;
    p.kind = TKindPort::kInternal;
    break;
  }
  InvalidateResults();
  p.Visible = true;
  p.Hint = "P " + std::to_string(ListaPorte.size() + 1);
  p.ShowHint = true;
  ListaPorte.push_back(std::move(port));
  NotifyPortsChanged(static_cast<int>(ListaPorte.size()));
  if (ListaPorte.size() != 2) FmDataBrowser.HidecbTE();
  return true;
}

void TFmEditShape::PortsChanged(int portCount) {
  if (portsRestored_)
    FmDataBrowser.PortsRestored(portCount);
  else
    FmDataBrowser.InitializeListOfPorts(portCount);
  const bool two = portCount == 2;
  Control("TBWvGCal").Enabled = two;
  ProjectView.WaveguideCalibrationEnabled = two;
}

// ---- Redraw and deletion ----

void TFmEditShape::RedrawPorts(TMyShape& s) {
  PlacePorts(s);
  // Edge ports whose side an edit took off its wall go silently. A side on its wall by the wall
  // tolerance keeps its port, as the mesh puts the port's cells on the wall: a line typed 1e-8 m
  // short of either wall lost its port here and computed as a one-port, saved so. A port read off
  // its wall stays (the open named it and every run refuses it) until its side reaches the wall.
  const auto remove = [this](int& slot) {
    if (slot >= 0) DeletePort(slot); // DeletePort clears the slot itself
  };
  for (int side : {0, 2, 1, 3}) {
    int& slot = side == 0 ? s.PortL : side == 1 ? s.PortR : side == 2 ? s.PortT : s.PortB;
    if (slot < 0 || slot >= static_cast<int>(ListaPorte.size())) continue;
    TEdgePort& port = *ListaPorte[static_cast<std::size_t>(slot)];
    if (EdgeSideWallGap(s, side, BoxDimX, BoxDimZ) <= 0)
      port.KeptOffItsWall = false;
    else if (!port.KeptOffItsWall)
      remove(slot);
  }
  const auto misplaced = [](int slot, double size, double pos, double box) {
    if (slot < 0 || slot >= static_cast<int>(ListaPorte.size())) return false;
    const double d = ListaPorte[static_cast<std::size_t>(slot)]->PosInHostCond;
    return d - 1e-14 > size || IsEqualRel(d + pos, box) || IsEqualRel(d + pos, 0);
  };
  for (int* slot : {&s.InternalPortV, &s.InternalPortH}) {
    const bool vertical = slot == &s.InternalPortV;
    if (!misplaced(*slot, vertical ? s.Dimz : s.Dimx, vertical ? s.Posy : s.Posx,
                   vertical ? BoxDimZ : BoxDimX))
      continue;
    MessageDlg(
        "Misplaced internal port (cannot be at the edge of the box and must be inside a shape) will be "
        "removed",
        mtInformation, {mbOK}, 0);
    remove(*slot);
  }
}

void TFmEditShape::DeletePort(int index) {
  if (index < 0 || index >= static_cast<int>(ListaPorte.size())) return;
  quelmar::DeletePort(ListaOggetti, ListaPorte, index);
  NotifyChanged();
}

// ---- Port pop-up menu ----

int TFmEditShape::SelectedPortIndex() const {
  for (int i = static_cast<int>(ListaPorte.size()) - 1; i >= 0; --i)
    if (ListaPorte[static_cast<std::size_t>(i)]->Tag == 1) return i;
  return -1;
}

void TFmEditShape::EditPortproperties1Click() {
  if (RefusedWhileComputing()) return;
  const int i = SelectedPortIndex();
  if (i < 0) return;
  ListaPorte[static_cast<std::size_t>(i)]->OnDoubleClick(ListaOggetti, ListaPorte);
  DrawShapes(false);
}

void TFmEditShape::DeletePort1Click() {
  if (RefusedWhileComputing()) return;
  const int i = SelectedPortIndex();
  if (i < 0) return;
  DeletePort(i);
  PushListeOggetti();
  DrawShapes(false);
}

void TFmEditShape::Referenceplane1Click() {
  if (RefusedWhileComputing()) return;
  const int i = SelectedPortIndex();
  if (i < 0) return;
  const TEdgePort& p = *ListaPorte[static_cast<std::size_t>(i)];
  if (p.kind != TKindPort::kEdge) {
    MessageDlg("Reference plane for via port is via port itself; no calibration implemented", mtInformation,
               {mbOK}, 0);
    return;
  }
  TPortDialog dlg;
  dlg.Horizontal = p.Horizontal;
  dlg.Orientation = p.Orientation;
  BreferenceClick(dlg);
}

void TFmEditShape::BreferenceClick(const TPortDialog& dlg) {
  // Horizontal ports lie on the left (Orientation) or right wall, the others on the top or bottom.
  const int side = dlg.Horizontal ? (dlg.Orientation ? 0 : 1) : (dlg.Orientation ? 2 : 3);
  struct Host : TDeEmbeddingPlaneHost {
    TFmEditShape& editor;
    explicit Host(TFmEditShape& e) : editor(e) {}
    TMyShape* SelectedShape() override { return nullptr; }
    std::string UnitName() override { return LengthUnitName(); }
    int ShowModal(TResistDlg1& d) override {
      return editor.ShowReferencePlaneDialog ? editor.ShowReferencePlaneDialog(d) : mrCancel;
    }
    void DisableResultCommands() override {
      for (const char* n : {"N3DGraph1", "ToolBCurrents", "ToolBDeEmb", "DeembeddingLineparameters1"})
        editor.Control(n).Enabled = false;
    }
  } host(*this);
  EditReferencePlane(host, side);
  DrawShapes(false);
}

} // namespace quelmar

// Pressing shapes and ports: selection (Shift adds), the press that falls through the part of a
// control outside its polygon, dragging in drag mode, the controls' stacking order and the
// docking of the tool bar.
#include <algorithm>
#include <cmath>

#include "editor/edit_shape_window.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "project/project_state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

bool Contains(int left, int top, int width, int height, int x, int y) {
  return x >= left && x < left + width && y >= top && y < top + height;
}

} // namespace

long long TFmEditShape::StackRank(const TMyShape* s, long long listIndex) const {
  if (stackRank_.empty()) return listIndex;
  const auto it = stackRank_.find(s);
  return it == stackRank_.end() ? listIndex : it->second;
}

std::vector<TMyShape*> TFmEditShape::StackingOrder() const {
  std::vector<std::pair<long long, TMyShape*>> ranked;
  ranked.reserve(ListaOggetti.size());
  for (std::size_t i = 0; i < ListaOggetti.size(); ++i)
    ranked.emplace_back(StackRank(ListaOggetti[i].get(), static_cast<long long>(i)), ListaOggetti[i].get());
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<TMyShape*> order;
  order.reserve(ranked.size());
  for (const auto& r : ranked)
    order.push_back(r.second);
  return order;
}

TClickSender TFmEditShape::ControlAt(int panelX, int panelY) const {
  // Port markers lie above the shapes; the last created is on top.
  for (auto it = ListaPorte.rbegin(); it != ListaPorte.rend(); ++it) {
    TEdgePort& p = **it;
    if (p.Visible && Contains(p.Left, p.Top, p.Width, p.Height, panelX, panelY)) return {nullptr, &p};
  }
  TMyShape* top = nullptr;
  long long topRank = 0;
  for (std::size_t i = 0; i < ListaOggetti.size(); ++i) {
    TMyShape& s = *ListaOggetti[i];
    if (!s.Visible || !Contains(s.Left, s.Top, s.Width, s.Height, panelX, panelY)) continue;
    const long long rank = StackRank(&s, static_cast<long long>(i));
    if (!top || rank >= topRank) {
      top = &s;
      topRank = rank;
    }
  }
  return {top, nullptr};
}

void TFmEditShape::OnClickDw(const TClickSender& sender, bool leftButton, bool shift, int X, int Y) {
  if (!shift) {
    for (const char* n : {"xdimension1", "BringtoFront1", "SendToBack1", "MergePolygon1"})
      Control(n).Enabled = true;
    GroupOfShapes.ListofShapes().clear();
    for (auto& s : ListaOggetti)
      if (s->Tag == 1) {
        SetShapeSelected(*s, false);
        s->Pen().Color = clWhite;
      }
  }
  for (auto& p : ListaPorte)
    if (p->Tag == 1) SetPortSelected(*p, false);

  if (TMyShape* s = sender.Shape) {
    const double W = Canvas.Width, H = Canvas.Height;
    const double x = X / W * BoxDimX + s->Posx, z = Y / H * BoxDimZ + s->Posy;
    if (!s->RPoints.empty() && PointInPolygon(x, z, s->RPoints.data(), static_cast<int>(s->RPoints.size()))) {
      Control("Resistivity1").Enabled = !(SenseLayerOn && s->DLayer == NSubs - 2);
      SetShapeSelected(*s, true);
      GroupOfShapes.ListofShapes().push_back(s);
      // The grab offset in whole grid cells, by the pointer's own snapping rule.
      s->INIx = FitInGrid ? SnapToGrid(X, Canvas.Width, GridX) : X;
      s->INIy = FitInGrid ? SnapToGrid(Y, Canvas.Height, GridZ) : Y;
      StatusPanel0 = PositionStatus(s->Posx / LengthUnit, s->Posy / LengthUnit) +
                     DimensionsStatus(s->Dimx / LengthUnit, s->Dimz / LengthUnit);
      SetCopyCutEnabled(true);
      const bool edgePort = s->PortL != -1 || s->PortR != -1 || s->PortT != -1 || s->PortB != -1;
      Control("SpecifydeEmbeddingplane1").Enabled = Control("SpecifydeEmbeddingplane2").Enabled =
          edgePort && DeembedOn;
      const bool rectangle = s->Shape() == TNewShapeType::stNRectangle;
      Control("AlignRectangleinxtootherrectangle1").Enabled = rectangle;
      Control("AlignRectangleinztootherrectangle1").Enabled = rectangle;
      // A drag or a port tool switched on before a computation edits nothing while it runs, as
      // the keys edit nothing: the press only selects.
      if (DragModeOn && leftButton && !StructureLocked()) {
        // The state before the drag, unless the last snapshot already holds it (the usual case:
        // every edit takes one after it).
        if (!Undo.ShowsLayout(ListaOggetti, ListaPorte)) PushListeOggetti();
        DragSource = s;
        dragFrom_ = {s->Posx, s->Posy};
      }
    } else {
      // Outside the polygon: this control goes behind the others, so the next press at this
      // point reaches the shape below.
      stackRank_[s] = backRank_--;
    }
  }
  if (sender.Port) SetPortSelected(*sender.Port, true);
  // A port tool places its port on the pressed shape (X, Y relative to its control).
  if (PortToolArmed() && !StructureLocked()) {
    if (TMyShape* host = LastSelectedShape()) AddPort(*host, X, Y);
  }
  Image1Click(sender);
}

void TFmEditShape::Image1DragOver(int X, int Y) {
  TMyShape* s = DragSource;
  if (!s || StructureLocked()) return;
  const int left = s->Left, top = s->Top;
  s->MoveToNewPos(X - s->INIx, Y - s->INIy, Image1);
  if (s->Left != left || s->Top != top) DrawShapes(true);
}

void TFmEditShape::EndDrag() {
  TMyShape* s = DragSource;
  DragSource = nullptr;
  // The end of a drag that moved the shape takes its snapshot, so Redo brings the move back.
  if (s && (s->Posx != dragFrom_.x || s->Posy != dragFrom_.y)) PushListeOggetti();
}

void TFmEditShape::ToolBMoveShpClick() {
  if (RefusedWhileComputing()) return;
  MarkProjectModified(StaleAll);
  DragMode1Click();
  if (DragModeOn && MeasureTool) Measure1Click();
  NotifyChanged();
}

void TFmEditShape::DragMode1Click() {
  DragModeOn = !DragModeOn;
  Control("DragMode1").Checked = Control("ToolBMoveShp").Checked = DragModeOn;
  if (!DragModeOn) DragSource = nullptr;
  NotifyChanged();
}

void TFmEditShape::FormDragDrop(int X, int Y, int formWidth, int formHeight, int margin) {
  if (X <= margin)
    ToolBarDock = TDock::alLeft;
  else if (X >= formWidth - margin)
    ToolBarDock = TDock::alRight;
  else if (Y >= formHeight / 2)
    ToolBarDock = TDock::alBottom;
  else
    ToolBarDock = TDock::alTop;
  NotifyChanged();
}

void TFmEditShape::BringtoFront1Click() {
  if (RefusedWhileComputing()) return;
  TMyShape* s = LastSelectedShape();
  if (!s) return;
  stackRank_[s] = frontRank_++;
  NotifyChanged();
}

void TFmEditShape::SendToBack1Click() {
  if (RefusedWhileComputing()) return;
  TMyShape* s = LastSelectedShape();
  if (!s) return;
  stackRank_[s] = backRank_--;
  NotifyChanged();
}

} // namespace quelmar

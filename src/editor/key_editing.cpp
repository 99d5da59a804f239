// The editor's keys: Escape steps back out of the running tools; arrows move the selected shape
// by a grid cell (one pixel without the grid) and with Shift resize a rectangle; Delete removes
// the selection; Ctrl+C, Ctrl+V, Ctrl+X, X and Y reach the clipboard and mirror commands. Two or
// more selected shapes move as one block that must stay inside the enclosure.
#include <algorithm>
#include <cmath>

#include "editor/edit_shape_window.h"
#include "editor/polygon_tool.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "project/project_state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// These are the virtual key codes of Windows; a letter's code is that of its capital, so Shift
// does not change it. The four arrows must stay consecutive, because IsArrow tests them as one
// range.
enum Key : int {
  kShiftKey = 16,
  kCtrlKey = 17,
  kEscape = 27,
  kLeft = 37,
  kUp = 38,
  kRight = 39,
  kDown = 40,
  kDelete = 46,
  kC = 67,
  kV = 86,
  kX = 88,
  kY = 89
};

constexpr const char* kSenseConductorStays =
    "The conductor in the sense layer cannot be directly removed; in order to remove the sense layer "
    "select the main menu Action->removesense layer";

bool IsArrow(int key) {
  return key >= kLeft && key <= kDown;
}

bool Horizontal(int key) {
  return key == kLeft || key == kRight;
}

// A key move along an axis ends the shape's tie to project variables there.
void ClearAxisExpressions(TMyShape& s, bool xAxis) {
  (xAxis ? s.PosxExp : s.PosyExp).clear();
  for (TExpPoint& p : s.SPoints)
    (xAxis ? p.x : p.y).clear();
}

// While SenseLayerOn is set, the conductor layer numbered NSubs - 2 counts as the sense layer:
// with NSubs = 6, shapes with DLayer 4. Delete refuses these shapes in both key paths.
bool InSenseLayer(const TMyShape& s) {
  return SenseLayerOn && s.DLayer == NSubs - 2;
}

// Compares addresses and never looks into the shape, so a pointer to a shape that a command has
// just removed may still be passed. Callers test this first, before they read the shape.
bool InLayout(const TMyShape* s) {
  return std::any_of(ListaOggetti.begin(), ListaOggetti.end(),
                     [&](const std::unique_ptr<TMyShape>& p) { return p.get() == s; });
}

} // namespace

void TFmEditShape::MarkShapeEdit() {
  MarkProjectModified(StaleAll);
  if (!DisableMeshWarnings1Checked) MeshWarningShown = false;
}

// A slot of -1 means no port. The loop reads the slots through pointers into S, so the ports have
// to go while S is still in the layout.
void TFmEditShape::DeleteShapeWithPorts(TMyShape& S) {
  S.Visible = false;
  // Each deletion renumbers the slots above it, so every slot is read afresh.
  for (int* slot : {&S.PortL, &S.PortR, &S.PortT, &S.PortB, &S.ViaPort, &S.InternalPortV, &S.InternalPortH})
    if (*slot != -1) quelmar::DeletePort(ListaOggetti, ListaPorte, *slot);
  RemoveFromLayout(&S);
}

// Writes one shape's geometry after a key. With the grid, x, z, w and d are the truth and the
// pixels follow; without it the four arguments are overwritten from the pixels, so a caller must
// already have moved the control itself.
void TFmEditShape::UpdateFromKeys(TMyShape& S, double x, double z, double w, double d) {
  const double W = Canvas.Width, H = Canvas.Height;
  if (FitInGrid) {
    S.Top = RoundHalfEven(H * z / BoxDimZ);
    S.Left = RoundHalfEven(W * x / BoxDimX);
    S.Height = RoundHalfEven(H * d / BoxDimZ);
    S.Width = RoundHalfEven(W * w / BoxDimX);
  } else {
    // Without the grid the control's pixels are the truth: any key re-derives the geometry.
    x = std::max((S.Left - Canvas.Left) / W * BoxDimX, 0.0);
    z = std::max((S.Top - Canvas.Top) / H * BoxDimZ, 0.0);
    w = std::min(BoxDimX * S.Width / W, BoxDimX - x);
    d = std::min(BoxDimZ * S.Height / H, BoxDimZ - z);
  }
  // The vertices are absolute, so they shift by the same step as the corner. This must come before
  // Posx and Posy are overwritten below: from Posx 4 to x 5 each vertex gains 1, while afterwards
  // the difference would be 0.
  if (S.Shape() == TNewShapeType::stNPolygon)
    for (TRealPoint& p : S.RPoints) {
      p.x += x - S.Posx;
      p.y += z - S.Posy;
    }
  S.Posx = S.BorderxL = x;
  S.Posy = S.BorderyT = z;
  S.BorderxR = x + w;
  S.BorderyB = z + d;
  S.Dimx = w;
  S.Dimz = d;
  StatusPanel0 = PositionStatus(x / LengthUnit, z / LengthUnit);
  if (S.Shape() == TNewShapeType::stNRectangle) {
    StatusPanel0 += DimensionsStatus(w / LengthUnit, d / LengthUnit);
    S.AssignItsRect();
  }
}

void TFmEditShape::ClosingStep() {
  if (!ProjectModified() || ResultFrequencyCount != 0) return;
  DropResultViews();
  DrawShapes(true);
}

// Counts the shapes with Tag 1 and hands the key to GroupKeyDown for two or more, else to
// SingleKeyDown for the one selected. Escape does not return after closing the tools but runs on
// through the same path, where neither method has a branch for it.
void TFmEditShape::FormKeyDown(int key, unsigned shift) {
  if (key == kCtrlKey || key == kShiftKey || StructureLocked()) return;
  if (key == kEscape) {
    if (PolygonByMouse) quelmar::ToolBPolygonClick(*this);
    if (MeasureTool) {
      MeasureStarted = MeasureTool = false;
      Control("ToolBMeasure").Checked = false;
      RubberBand.reset();
    }
    if (ZoomAreaStarted) ViewAllUnzoom1Click();
    if (PortToolArmed()) DisarmPortTools();
    CancelRectangleTool();
  }
  GroupOfShapes.ListofShapes().clear();
  int selected = 0;
  for (auto& p : ListaOggetti)
    selected += p->Tag == 1 ? 1 : 0;
  TMyShape* S = LastSelectedShape();
  if (key == kDelete && PolygonByMouse) quelmar::DeleteLastPointDEL1Click(*this);
  if (selected >= 2) {
    for (const char* n : {"xdimension1", "BringtoFront1", "SendToBack1", "MergePolygon1"})
      Control(n).Enabled = false;
    GroupKeyDown(key, shift);
    NotifyChanged();
    return;
  }
  for (const char* n : {"xdimension1", "BringtoFront1", "SendToBack1", "MergePolygon1"})
    Control(n).Enabled = true;
  if (S) {
    GroupOfShapes.ListofShapes().push_back(S);
    SingleKeyDown(key, shift, S);
    // Delete on the sense-layer conductor ends with its message: a selected port stays too.
    if (key == kDelete && InLayout(S) && InSenseLayer(*S)) {
      NotifyChanged();
      return;
    }
  } else if (key == kV && shift == ssCtrl && Control("Paste1").Enabled) {
    // With nothing selected SingleKeyDown is not reached, so paste is served here.
    Paste1Click();
  }
  if (key == kDelete) {
    TEdgePort* port = nullptr;
    int index = -1;
    // One port at most goes per key press: with several marked it is the last in the list, as each
    // match overwrites the one before.
    for (std::size_t i = 0; i < ListaPorte.size(); ++i)
      if (ListaPorte[i]->Tag == 1) port = ListaPorte[i].get(), index = static_cast<int>(i);
    if (port) {
      PushListeOggetti();
      quelmar::DeletePort(ListaOggetti, ListaPorte, index);
    }
  }
  ClosingStep();
  NotifyChanged();
}

// Arrow steps with the grid change the local copies x, z, w and d; without it they change the
// control's pixels directly. UpdateFromKeys at the end brings both into agreement.
void TFmEditShape::SingleKeyDown(int key, unsigned shift, TMyShape* S) {
  double x = S->Posx, z = S->Posy, w = S->Dimx, d = S->Dimz;
  const double cx = BoxDimX / GridX, cz = BoxDimZ / GridZ;
  const double W = Canvas.Width, H = Canvas.Height;
  const bool rectangle = S->Shape() == TNewShapeType::stNRectangle;
  if (IsArrow(key)) {
    const bool alongX = Horizontal(key);
    const bool back = key == kLeft || key == kUp;
    double& pos = alongX ? x : z;
    double& size = alongX ? w : d;
    const double cell = alongX ? cx : cz, box = alongX ? BoxDimX : BoxDimZ;
    int& controlPos = alongX ? S->Left : S->Top;
    int& controlSize = alongX ? S->Width : S->Height;
    const int canvasPos = alongX ? S->Left - Canvas.Left : S->Top - Canvas.Top;
    const double canvasSize = alongX ? W : H;
    if (shift == ssShift) {
      if (rectangle) {
        // Shrinking stops at one cell and growing at the box wall: with a cell of 1 in a box of
        // 32, a rectangle at 30 and 1.5 wide grows to 2, not 2.5.
        if (FitInGrid)
          size = back ? std::max(size - cell, cell) : std::min(size + cell, box - pos);
        else
          controlSize += back ? -1 : 1;
        (alongX ? S->DimxExp : S->DimzExp).clear();
      }
    } else {
      if (back) {
        if (FitInGrid)
          pos = std::max(pos - cell, 0.0);
        else if (canvasPos > 0)
          --controlPos;
        if (std::abs(pos) < 1e-20) pos = 0;
      } else {
        // A block touching the far wall is still accepted within a nanometre.
        if (FitInGrid) {
          // With box 32, cell 1 and size 2, a shape at 29 would end exactly at 32; the slack lets
          // that last step through even if rounding puts the sum a hair above. At 30 the sum is 33
          // and the shape stays.
          if (pos + cell + size < box + 1e-9) pos += cell;
        } else if (canvasPos + controlSize < canvasSize) {
          ++controlPos;
        }
      }
      ClearAxisExpressions(*S, alongX);
    }
    MarkShapeEdit();
  } else if (key == kDelete) {
    if (InSenseLayer(*S)) {
      MessageDlg(kSenseConductorStays, mtInformation, {mbOK}, 0);
      return;
    }
    MarkShapeEdit();
    DeleteShapeWithPorts(*S);
    PushListeOggetti();
    // S has left the layout, so the update below must not run on it.
    return;
  } else if (key == kC && shift == ssCtrl) {
    Copy1Click();
  } else if (key == kV && shift == ssCtrl) {
    if (Control("Paste1").Enabled) Paste1Click();
  } else if (key == kX && shift == ssCtrl) {
    Cut1Click();
  } else if (key == kX && (shift & ssCtrl) == 0) {
    if (Mirrorx) Mirrorx(*S);
  } else if (key == kY) {
    if (Mirrory) Mirrory(*S);
  }
  // A cut took the shape out of the layout: nothing of it is left to update.
  if (!InLayout(S)) return;
  UpdateFromKeys(*S, x, z, w, d);
  if (IsArrow(key) || key == kV || key == kY) PushListeOggetti();
}

void TFmEditShape::GroupKeyDown(int key, unsigned shift) {
  auto& list = GroupOfShapes.ListofShapes();
  list.clear();
  for (auto& p : ListaOggetti)
    if (p->Tag == 1) list.push_back(p.get());
  GroupOfShapes.SetShapeRect();
  TGroupShape& G = GroupOfShapes;
  const double cx = BoxDimX / GridX, cz = BoxDimZ / GridZ;
  const double W = Canvas.Width, H = Canvas.Height;

  if (shift == ssCtrl && (key == kC || key == kV || key == kX)) {
    // Whole-selection commands run once.
    if (key == kC) Copy1Click();
    if (key == kV && Control("Paste1").Enabled) Paste1Click();
    if (key == kX) Cut1Click();
  } else {
    // A copy of the list is walked, so that a deletion that alters the group's own list cannot
    // disturb the loop.
    const std::vector<TMyShape*> members = list;
    for (std::size_t i = 0; i < members.size(); ++i) {
      TMyShape& S = *members[i];
      // The block's own position moves on only with the last member, so all members are judged by
      // the same box. With the block at 1 and a cell of 1, an early step to 0 would stop the
      // second shape and pull the block apart.
      const bool last = i + 1 == members.size();
      double x = S.Posx, z = S.Posy, w = S.Dimx, d = S.Dimz;
      if (IsArrow(key)) {
        // The block moves only while its bounding box stays inside; Shift does not resize it.
        const bool alongX = Horizontal(key);
        const bool back = key == kLeft || key == kUp;
        double& pos = alongX ? x : z;
        double& groupPos = alongX ? G.Posx : G.Posy;
        const double cell = alongX ? cx : cz, box = alongX ? BoxDimX : BoxDimZ;
        const double groupSize = alongX ? G.Dimx : G.Dimz;
        int& controlPos = alongX ? S.Left : S.Top;
        int& groupControl = alongX ? G.Left : G.Top;
        const int groupControlSize = alongX ? G.Width : G.Height;
        if (FitInGrid) {
          // A step that would cross the wall is refused whole, not shortened: a block at 0.5 with
          // a cell of 1 stays, whereas a single shape would go to 0.
          if (back && groupPos - cell >= 0) {
            pos = std::max(pos - cell, 0.0);
            if (last) groupPos = std::max(groupPos - cell, 0.0);
          } else if (!back && groupPos + cell + groupSize < box + 1e-9) {
            pos += cell;
            if (last) groupPos += cell;
          }
        } else if (back ? groupControl > 0 : groupControl + groupControlSize < (alongX ? W : H)) {
          controlPos += back ? -1 : 1;
          if (last) groupControl += back ? -1 : 1;
        }
        MarkProjectModified(StaleResultFrequencies);
        ClearAxisExpressions(S, alongX);
      } else if (key == kDelete) {
        if (InSenseLayer(S)) {
          MessageDlg(kSenseConductorStays, mtInformation, {mbOK}, 0);
          continue;
        }
        DeleteShapeWithPorts(S);
        MarkProjectModified(StaleResultFrequencies);
        continue;
      } else if (key == kX && (shift & ssCtrl) == 0) {
        if (Mirrorx) Mirrorx(S);
      } else if (key == kY) {
        if (Mirrory) Mirrory(S);
      }
      if (InLayout(&S)) UpdateFromKeys(S, x, z, w, d);
    }
  }
  if (IsArrow(key) || key == kDelete || key == kV || key == kY) PushListeOggetti();
  if (key == kDelete) {
    int index = -1;
    for (std::size_t i = 0; i < ListaPorte.size(); ++i)
      if (ListaPorte[i]->Tag == 1) index = static_cast<int>(i);
    if (index >= 0) {
      PushListeOggetti();
      quelmar::DeletePort(ListaOggetti, ListaPorte, index);
    }
    MarkProjectModified(StaleResultFrequencies);
  }
  // The wider stale marks and the redraw come once, after the loop, and only when the project is
  // modified and holds no result frequencies.
  if (ProjectModified() && ResultFrequencyCount == 0) {
    MarkProjectModified(StaleResults | StaleFileVersion | StaleAsymptotic);
    if (!DisableMeshWarnings1Checked) MeshWarningShown = false;
    ClosingStep();
  }
}

} // namespace quelmar

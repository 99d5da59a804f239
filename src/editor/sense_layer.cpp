// The sense layer of the antenna calculation. The far field is integrated from the currents on a
// resistive sheet (1e6 ohm m, so it barely loads the structure) laid over the whole box just above
// the layout: two layers are added on top of the stack (a null layer and a 1000 m "open" layer
// under an approximately open cover), the old top layer becomes the 1e-10 m sense layer, and two
// conductor levels appear as the first two tabs.
#include <algorithm>

#include "editor/edit_shape_window.h"
#include "layout/layout_services.h"
#include "layout/state.h"
#include "numerics/physical_constants.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/layer_stack.h"
#include "project/mesh_options.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

inline constexpr double SenseSheetResistivity = 1e6; // [ohm m]

// One layer's settings and name.
struct TLayerSnapshot {
  TStackLayer Values;
  std::string Name;

  static TLayerSnapshot Of(int layer) {
    const auto i = static_cast<std::size_t>(layer);
    TLayerSnapshot s{LayerStack.Layer(layer), {}};
    if (i - 1 < LayerNames.size()) s.Name = LayerNames[i - 1];
    return s;
  }
  void RestoreTo(int layer) const {
    const auto i = static_cast<std::size_t>(layer);
    SetStackLayer(layer, Values);
    if (i - 1 < LayerNames.size()) LayerNames[i - 1] = Name;
  }
};

// What adding replaced: the two top layers of the stack it found, and the top-wall choice.
struct TFmEditShape::TSavedTop {
  int LayerCount = 0; // NSubs with the sense layer in place
  TLayerSnapshot Top, BelowTop;
  int TopWall = 0;
};

namespace {

constexpr const char* kAddCaption = "Add Sense Layer for Antenna Calculation";

void MarkStackChanged() {
  MarkProjectModified(StaleAll);
}

// The sense conductor: one rectangle over the whole box on the top conductor level.
std::unique_ptr<TMyShape> SenseConductor(int level) {
  auto s = std::make_unique<TMyShape>();
  s->Left = s->Top = 0;
  s->Width = Image1.Width;
  s->Height = Image1.Height;
  s->SetShape(TNewShapeType::stNRectangle);
  s->Posx = s->Posy = 0;
  s->Dimx = BoxDimX;
  s->Dimz = BoxDimZ;
  s->BorderxL = s->BorderyT = 0;
  s->BorderxR = BoxDimX;
  s->BorderyB = BoxDimZ;
  s->DrawBorderx = s->DrawBorderz = 0;
  // Default cell: the free-space wavelength at the top frequency over the cells per wavelength and
  // over the largest permittivity itself (not its square root), written into the mesh options and
  // read back through the parser like any typed cell size.
  const double d = SpeedOfLight /
                   (FMaxGHz * 1e9 * CellsPerWavelength * MaxLayerPermittivity(EpsLayer, NSubs) * LengthUnit);
  FmMeshOption.Ex = FmMeshOption.Ez = FloatToStrF(d, FloatFormat::General, 15, 0);
  s->FracLambdax = std::min(EvaluateExpression(FmMeshOption.Ex) * LengthUnit, 0.201 * BoxDimX);
  s->FracLambdaz = std::min(EvaluateExpression(FmMeshOption.Ez) * LengthUnit, 0.201 * BoxDimZ);
  s->BorderRatiox = EvaluateExpression(FmMeshOption.Erx);
  s->BorderRatioz = EvaluateExpression(FmMeshOption.Erz);
  s->Resistivity = SenseSheetResistivity;
  s->epsr = s->scaleFact = 1;
  s->gm = s->tau = s->tand = 0;
  s->Material = -2;
  s->SetActive(false);
  s->SetHorizChan(false);
  s->SetctrlPlane(0);
  s->ctrlLayer = 1;
  s->scaleResistivity = s->ForceSkinEffect = 0;
  s->noShadowMesh = true;
  s->DLayer = level;
  s->StdColor = 0x808040;
  s->Brush() = {0xC0C0C0, TBrushStyle::bsBDiagonal};
  s->Pen().Color = clWhite;
  s->AssignItsRect();
  s->Visible = true;
  return s;
}

} // namespace

bool TFmEditShape::LevelIsEmpty(int level) const {
  return std::none_of(ListaOggetti.begin(), ListaOggetti.end(),
                      [level](const auto& s) { return s->DLayer == level; });
}

void TFmEditShape::AddSenseLayerForAntennacalculation1Click() {
  if (RefusedWhileComputing()) return;
  if (SenseLayerOn && !LevelIsEmpty(NSubs - 3) &&
      MessageDlg("Removing the sense layer will delete all objects in layers 1 and 2; continue?",
                 mtConfirmation, mbYesNo, 0, mrNo) != mrYes)
    return;
  // The stack arrays hold MaxLayers layers, and a stack never has fewer than MinLayers.
  if (!SenseLayerOn && NSubs + 2 > MaxLayers) {
    MessageDlg("Cannot add more layers", mtError, {mbOK}, 0);
    return;
  }
  if (SenseLayerOn && NSubs - 2 < MinLayers) {
    MessageDlg("Cannot delete any more layer", mtError, {mbOK}, 0);
    return;
  }
  SenseLayerOn = !SenseLayerOn;
  ProjectView.SenseLayerMenuRemove = SenseLayerOn;

  if (SenseLayerOn) {
    const int n = NSubs;
    auto saved = std::make_shared<TSavedTop>();
    saved->Top = TLayerSnapshot::Of(n);
    saved->BelowTop = TLayerSnapshot::Of(n - 1);
    saved->TopWall = DataForm.RadioTop();
    MarkStackChanged();
    const int N = n + 2;
    saved->LayerCount = N;
    senseSaved_ = std::move(saved);
    TabControl1Tabs.insert(TabControl1Tabs.begin(), 2, std::string());
    for (std::size_t i = 0; i < TabControl1Tabs.size(); ++i)
      TabControl1Tabs[i] = "Layer " + std::to_string(i + 1);
    LayerNames.resize(static_cast<std::size_t>(n));
    LayerNames.push_back("Null Layer");
    LayerNames.push_back("Approx Open");
    LayerNames[static_cast<std::size_t>(N - 3)] = "Sense Layer";
    LayerNames[static_cast<std::size_t>(N - 4)] = "Air";
    TLayerStack stack = LayerStack;
    stack.NSubs = N;
    for (int layer = N - 2; layer <= N; ++layer) {
      const auto i = static_cast<std::size_t>(layer);
      stack.EpsLayer[i].Re = 1;
      stack.MuLayer[i].Re = 1;
      stack.SigmaLayer[i] = stack.TandLayer[i] = 0;
      stack.EpsExpr[i].clear(), stack.MuExpr[i].clear(), stack.SigmaExpr[i].clear();
      stack.TandExpr[i].clear(), stack.HExpr[i].clear();
    }
    stack.HLayer[static_cast<std::size_t>(N)] = 1000;
    stack.HLayer[static_cast<std::size_t>(N - 1)] = 0;
    stack.HLayer[static_cast<std::size_t>(N - 2)] = 1e-10;
    for (int layer = N - 3; layer <= N; ++layer) {
      stack.NfyLayer[static_cast<std::size_t>(layer)] = 1;
      stack.NfFactorLayer[static_cast<std::size_t>(layer)] = 1;
    }
    ReplaceLayerStack(stack);
    CurrentDLayer = 2;
    TabControl1TabIndex = static_cast<int>(TabControl1Tabs.size()) - 1; // the tab handler does not run
    SenseLayerResistivity = SenseSheetResistivity;
    ListaOggetti.push_back(SenseConductor(N - 2));
    SortListaOggetti();
    if (DataForm.RadioTop() != 1) DataForm.SetRadioTop(1);
    DataForm.DrawDielectricStack();
    DrawShapes(true);
  } else {
    const int N = NSubs;
    LayerNames.resize(static_cast<std::size_t>(N));
    LayerNames.pop_back();
    LayerNames.pop_back();
    if (LayerNames.size() >= 2) {
      LayerNames.back() = "PEC";
      LayerNames[LayerNames.size() - 2] = "air";
    }
    MarkStackChanged();
    for (std::size_t k = 0; k < ListaOggetti.size();) {
      TMyShape& s = *ListaOggetti[k];
      if (s.DLayer != N - 2 && s.DLayer != N - 3) {
        ++k;
        continue;
      }
      s.Visible = false;
      // Each deletion renumbers every slot, so each slot is read again after the one before.
      for (int* slot :
           {&s.PortL, &s.PortR, &s.PortT, &s.PortB, &s.ViaPort, &s.InternalPortV, &s.InternalPortH})
        DeletePort(*slot);
      ShapeRemoving(&s);
      ListaOggetti.erase(ListaOggetti.begin() + static_cast<std::ptrdiff_t>(k));
    }
    TLayerStack stack = LayerStack;
    stack.NSubs = N - 2;
    ReplaceLayerStack(stack);
    // The layers the sense layer took over come back as the user had them, with the top cover,
    // unless the stack was reshaped since (then the sense layer's values stay, as named above).
    if (senseSaved_ && senseSaved_->LayerCount == N) {
      senseSaved_->Top.RestoreTo(NSubs);
      senseSaved_->BelowTop.RestoreTo(NSubs - 1);
      if (DataForm.RadioTop() != senseSaved_->TopWall) DataForm.SetRadioTop(senseSaved_->TopWall);
    }
    senseSaved_.reset();
    DataForm.DrawDielectricStack();
    SortListaOggetti();
    DeleteLayerTab(0);
    DeleteLayerTab(0);
    TabControl1TabIndex = static_cast<int>(TabControl1Tabs.size()) - 1;
    DrawShapes(true);
    CurrentDLayer = 2;
    bool edge = true, via = true;
    if (Mode25D) {
      edge = TabControl1TabIndex % 2 == 0;
      via = !edge;
    }
    Control("ToolBAddPort").Enabled = Control("AddPort1").Enabled = edge;
    Control("ToolBAddViaPort").Enabled = Control("AddViaport1").Enabled = via;
  }
  Control("ToolBAddSenseLayer").Checked = SenseLayerOn;
  NotifyChanged();
}

void TFmEditShape::DropSenseLayerForNewProject() {
  if (!SenseLayerOn) return;
  if (NSubs - 2 >= MinLayers) {
    AddSenseLayerForAntennacalculation1Click();
    return;
  }
  SenseLayerOn = false;
  ProjectView.SenseLayerMenuRemove = false;
  senseSaved_.reset();
  Control("ToolBAddSenseLayer").Checked = false;
  NotifyChanged();
}

std::string SenseLayerMenuCaption() {
  return ProjectView.SenseLayerMenuRemove ? "Remove Sense Layer" : kAddCaption;
}

} // namespace quelmar

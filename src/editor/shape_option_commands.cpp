// The selected shape's own options from the editor: its material (conductor, dielectric brick,
// resistive sheet, active brick), its mesh options and its de-embedding planes. Each command
// lends the editor to the project's command as its host, so the same rules hold whether the
// command came from a menu, the shape pop-up or a shape dialog's button.
#include "editor/edit_shape_window.h"
#include "layout/mesh_structure.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/deembed_planes.h"
#include "project/layer_stack.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Results no longer match the layout: the commands that show them go off until the next run.
void DisableResultCommands(TFmEditShape& e) {
  for (const char* n : {"Graph1", "N3DGraph1", "Animationwindow1", "DeembeddingLineparameters1",
                        "ToolBCurrents", "ToolBAnim", "ToolBDeEmb"})
    if (e.HasControl(n)) e.Control(n).Enabled = false;
}

std::vector<TMyShape*> Selection(TFmEditShape& e) {
  return e.GroupOfShapes.ListofShapes();
}

} // namespace

void TFmEditShape::Resistivity1Click() {
  if (RefusedWhileComputing()) return;
  struct Host : TMaterialHost {
    TFmEditShape& editor;
    explicit Host(TFmEditShape& e) : editor(e) {}
    TMyShape* SelectedShape() override { return editor.LastSelectedShape(); }
    std::vector<TMyShape*> GroupSelection() override { return Selection(editor); }
    int ShowModal(TResistDlg1& d) override {
      return editor.ShowMaterialDialog ? editor.ShowMaterialDialog(d) : mrCancel;
    }
    std::string UnitName() override { return LengthUnitName(); }
    void PushListeOggetti() override { editor.PushListeOggetti(); }
    void DrawShapes() override { editor.DrawShapes(true); }
  } host(*this);
  quelmar::Resistivity1Click(host);
  if (!ResultsValid()) DisableResultCommands(*this);
  NotifyChanged();
}

void TFmEditShape::MeshOptions1Click() {
  if (RefusedWhileComputing()) return;
  struct Host : TMeshOptionsHost {
    TFmEditShape& editor;
    explicit Host(TFmEditShape& e) : editor(e) {}
    TMyShape* SelectedShape() override { return editor.LastSelectedShape(); }
    std::vector<TMyShape*> GroupSelection() override { return Selection(editor); }
    std::string UnitName() override { return DLGBoxDim.UnitName(); }
    int ShowModal(TFmMeshOption& d) override {
      return editor.ShowMeshOptionsDialog ? editor.ShowMeshOptionsDialog(d) : mrCancel;
    }
    void ShowRefImage(bool shown) override { editor.RefImageVisible = shown; }
    void DisableResultCommands() override { quelmar::DisableResultCommands(editor); }
    void PushListeOggetti() override { editor.PushListeOggetti(); }
    void MeshStructure() override {
      MeshLayout();
      editor.DrawShapes(false);
    }
  } host(*this);
  quelmar::MeshOptions1Click(host);
  NotifyChanged();
}

void TFmEditShape::SpecifydeEmbeddingplane1Click() {
  if (RefusedWhileComputing()) return;
  struct Host : TDeEmbeddingPlaneHost {
    TFmEditShape& editor;
    explicit Host(TFmEditShape& e) : editor(e) {}
    TMyShape* SelectedShape() override { return editor.LastSelectedShape(); }
    std::string UnitName() override { return LengthUnitName(); }
    int ShowModal(TResistDlg1& d) override {
      return editor.ShowReferencePlaneDialog ? editor.ShowReferencePlaneDialog(d) : mrCancel;
    }
    void DisableResultCommands() override { quelmar::DisableResultCommands(editor); }
  } host(*this);
  quelmar::SpecifydeEmbeddingplane1Click(host);
  DrawShapes(false);
  NotifyChanged();
}

void TFmEditShape::Test1Click() {
  MeshOverlay = DumpMeshX();
  MeshOverlayShown = true;
  for (std::size_t i = 0; i < ListaPorte.size(); ++i) {
    const TEdgePort& p = *ListaPorte[i];
    LogAdd("Lista Puntatori porta " + std::to_string(i + 1));
    LogAdd(p.Horizontal ? "Orizzontale" : "Verticale");
    LogAdd("Layer: " + std::to_string(p.Layer));
    for (int index : p.ListaIndici)
      LogAdd("- " + std::to_string(index));
  }
  NotifyChanged();
}

} // namespace quelmar

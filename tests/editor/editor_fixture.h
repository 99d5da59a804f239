// A freshly created editor before each test: the creation values, an empty layout, undo depth
// 10, a 505 x 410 panel (a 500 x 400 picture at 100 %) and headless message boxes whose texts
// the test reads.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "editor/edit_shape_window.h"
#include "editor/editor_services.h"
#include "editor/editor_wiring.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "layout_services_scope.h"
#include "platform/dialogs.h"
#include "program_services_scope.h"
#include "project/mesh_options.h"
#include "project/preferences.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "solver/solver_unit.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

class EditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    InitSolverUnit();
    ShowAlllayers1Checked = false;
    DisableMeshWarnings1Checked = false;
    FmPreferences.UndoMaxStackSize = 10;
    DLGBoxDim = TDLGBoxDim{};
    FmMeshOption.Ex = FmMeshOption.Ez = "1e-3";
    TFmEditShape& e = FmEditShape;
    e.closing = false;
    e.ShowBoxDialog = nullptr;
    e.ShowReferencePlaneDialog = nullptr;
    e.ShowGridDialog = nullptr;
    e.ChooseColor = nullptr;
    e.Changed = nullptr;
    e.Canvas = TEditorCanvas{};
    e.Caption = EditorCaption;     // as a new program has it: New and Open name it after the project
    e.StatusPanel1 = EditModeText; // a mesh run of an earlier test leaves "Editing mode"
    e.FormCreate();                // a new project: no shapes or ports
    InstallEditorWiring();
    ClearProjectModified();
    e.SetPanelSize(505, 410);
    dialogs_.Clear();
  }
  void TearDown() override {
    ListaOggetti.clear();
    ListaPorte.clear();
    SetDialogService(previous_);
  }

  // The substrate window and the project's captions as a new program has them, for tests of
  // commands that change the stack or the project.
  static void ResetSubstrateWindow() {
    DataForm = TDataForm{};
    DataFormServices = {};
    ProjectView = TProjectView{};
  }

  // A rectangle on the current layer with border lines on its four sides, meshed in cells of `cell`.
  static void AddBorderedRect(double x, double z, double w, double h, double cell) {
    TMyShape& s = AddRect(x, z, w, h, CurrentDLayer);
    s.BorderxL = s.Posx, s.BorderxR = s.Posx + s.Dimx, s.BorderyT = s.Posy, s.BorderyB = s.Posy + s.Dimz;
    s.FracLambdax = s.FracLambdaz = cell;
  }

  // A square polygon of side `side` from (x, z) on the current layer, with a border line on its
  // left, meshed in cells of `cell`.
  static void AddSquarePolygon(double x, double z, double side, double cell) {
    auto s = std::make_unique<TMyShape>();
    s->SetShape(TNewShapeType::stNPolygon);
    const TRealPoint points[] = {{x, z}, {x + side, z}, {x + side, z + side}, {x, z + side}};
    s->AssignRPoints(points, 4, 1e5, 1e5);
    s->SetFittingRect();
    s->BorderxL = s->Posx;
    s->FracLambdax = s->FracLambdaz = cell;
    s->DLayer = CurrentDLayer;
    ListaOggetti.push_back(std::move(s));
  }

  // A rectangle [m] on a level, appended to the layout.
  static TMyShape& AddRect(double x, double z, double dx, double dz, int dLayer) {
    auto s = std::make_unique<TMyShape>();
    s->Posx = x;
    s->Posy = z;
    s->Dimx = dx;
    s->Dimz = dz;
    s->AssignItsRect();
    s->DLayer = dLayer;
    ListaOggetti.push_back(std::move(s));
    return *ListaOggetti.back();
  }

  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  // The editor's part of the layout and project services, as the program has it.
  TEditorLayoutServices layoutServices_;
  const LayoutServicesScope layoutScope_{layoutServices_};
  TEditorProjectServices projectServices_;
  const ProgramServicesScope projectScope_{projectServices_};
};

} // namespace quelmar

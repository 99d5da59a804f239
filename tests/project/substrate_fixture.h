// Test set-up of the substrate window and the stack commands: the solver's start-up stack (five
// layers, conductor walls), no shapes, recorded dialogs, and a layer dialog that plays a script
// of field texts and answers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "layer_stack_edit.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "layout_services_scope.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/layer_stack.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "run_verdict.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

namespace quelmar::testing_project {

class SubstrateTest : public ::testing::Test {
protected:
  // Clearing the asymptotic information as the program wires it.
  struct : TLayoutServices {
    void ClearAsymptoticInfo() override { quelmar::ClearAsymptoticInfo(); }
  } services_;
  const LayoutServicesScope scope_{services_};

  void SetUp() override {
    InitSolverDefaults();
    ResetLayoutState();
    LayerNames.assign(5, "");
    BoxDimX = BoxDimZ = 0.01;
    NumConductorLevels = 1;
    DataForm = TDataForm{};
    ProjectView = TProjectView{};
    OKRightDlg = TOKRightDlg{};
    FmDeleteDialog = TFmDeleteDialog{};
    DataFormServices = {};
    script_.clear();
    tabs_.clear();
    dialogShown_ = 0;
    DataFormServices.ShowLayerDialog = [this](TOKRightDlg& d) {
      ++dialogShown_;
      if (script_.empty()) return static_cast<int>(mrCancel);
      auto step = script_.front();
      script_.erase(script_.begin());
      return step(d);
    };
    DataFormServices.LayerTabsChanged = [this](const TLayerTabsChange& c) { tabs_.push_back(c); };
    FmEvents.Memo1.Lines.Clear();
    SetDialogService(&dialogs_);
    SetUnattended(false);
    TRunVerdictForTests::SetResultsValid(true);
    FileVersion = 14;
  }
  void TearDown() override {
    SetDialogService(nullptr);
    ListaOggetti.clear();
    ListaPorte.clear();
    DataFormServices = {};
  }

  // Next answer of the layer dialog: edit its fields, then press OK (1) or Cancel (2).
  void Dialog(std::function<void(TOKRightDlg&)> edit, int result = mrOk) {
    script_.push_back([edit, result](TOKRightDlg& d) {
      edit(d);
      return result;
    });
  }

  static TMyShape& AddShape(int layer) {
    auto shape = std::make_unique<TMyShape>();
    shape->Posx = 0.001, shape->Posy = 0.001, shape->Dimx = 0.002, shape->Dimz = 0.002;
    shape->DLayer = layer;
    shape->FracLambdax = shape->FracLambdaz = 1e-3;
    shape->BorderRatiox = shape->BorderRatioz = 16;
    shape->AssignItsRect();
    ListaOggetti.push_back(std::move(shape));
    return *ListaOggetti.back();
  }
  static int AddPort() {
    ListaPorte.push_back(std::make_unique<TEdgePort>());
    return static_cast<int>(ListaPorte.size()) - 1;
  }

  // A stack of n layers whose values tell the layers apart: eps L + 0.5, thickness L mm,
  // L sub-sections, name "nL".
  static void MarkedStack(int n) {
    EditLayerStack([&](TLayerStack& ls) { ls.NSubs = n; });
    LayerNames.clear();
    for (int L = 1; L <= n; ++L) {
      const auto i = static_cast<std::size_t>(L);
      EditLayerStack([&](TLayerStack& ls) {
        ls.EpsLayer[i] = {L + 0.5, 0};
        ls.MuLayer[i] = {1, 0};
        ls.HLayer[i] = L * 1e-3;
        ls.NfyLayer[i] = L;
        ls.NfFactorLayer[i] = 1.0 / L;
      });
      LayerNames.push_back("n" + std::to_string(L));
    }
  }
  static std::vector<double> Permittivities() {
    std::vector<double> eps;
    for (int L = 1; L <= NSubs; ++L)
      eps.push_back(EpsLayer[static_cast<std::size_t>(L)].Re);
    return eps;
  }
  static std::vector<int> ShapeLayers() {
    std::vector<int> layers;
    for (const auto& s : ListaOggetti)
      layers.push_back(s->DLayer);
    return layers;
  }

  HeadlessDialogs dialogs_;
  std::vector<std::function<int(TOKRightDlg&)>> script_;
  std::vector<TLayerTabsChange> tabs_;
  int dialogShown_ = 0;
};

} // namespace quelmar::testing_project

// A clean design state before each test: an empty sheet and grid, no tuner panels, a fresh parser,
// an empty layout in a 10 x 10 mm box with millimetre units, and headless message boxes whose
// texts the test reads.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "design/adaptive_sweep.h"
#include "design/optimizer_window.h"
#include "design/tuner_window.h"
#include "design/variables_sheet.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "project/variable_models.h"
#include "run_verdict.h"
#include "solver/solver_unit.h"
#include "solver_settings/expression.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {

class DesignTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    InitSolverUnit();
    InitSolverDefaults();
    ClearVariableModels();
    FmOptimizer = TFmOptimizer{};
    FmVariables.ValueListEditor2.clear();
    FmVariables.VariableModified = false;
    FmTuner = TFmTuner{};
    OptimizerWindow = TOptimizerWindow{};
    VariablesSheet = TVariablesSheet{};
    ListaOggetti.clear();
    ListaPorte.clear();
    BoxDimX = BoxDimZ = 10e-3;
    LengthUnit = 1e-3;
    Optimizing = false;
    ClearProjectModified();
    TRunVerdictForTests::SetResultsValid(true);
  }
  void TearDown() override {
    ListaOggetti.clear();
    ListaPorte.clear();
    ClearVariableModels();
    SetDialogService(previous_);
  }

  static void Rows(std::vector<std::string> rows) { VariablesSheet.SetRows(std::move(rows)); }

  // A rectangle [m] on level 3.
  static TMyShape& AddRect(double x, double z, double dx, double dz) {
    auto s = std::make_unique<TMyShape>();
    s->Posx = x, s->Posy = z, s->Dimx = dx, s->Dimz = dz;
    s->DLayer = 3;
    s->AssignItsRect();
    ListaOggetti.push_back(std::move(s));
    return *ListaOggetti.back();
  }

  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
};

// The fitting commands' start: an empty store and data browser, the interpolation window's
// defaults, and a fresh folder for the project whose results are written beside it.
class FittingTest : public DesignTest {
protected:
  void SetUp() override {
    DesignTest::SetUp();
    CreateResultLists();
    FmDataBrowser.ResetForNewProject();
    FmInterpolate = TFmInterpolate{};
  }

  TempFolder folder_;
};

} // namespace quelmar

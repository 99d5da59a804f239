// A new project's layout before each test, in a 10 x 10 mm box on a 100 x 100 grid without
// snapping, and the solver's five-layer stack.
#pragma once

#include <gtest/gtest.h>

#include "layer_stack_edit.h"
#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "platform/message_log.h"
#include "run_verdict.h"

namespace quelmar {

class LayoutTest : public ::testing::Test {
protected:
  void SetUp() override {
    ResetLayoutState();
    BoxDimX = 0.01;
    BoxDimZ = 0.01;
    GridX = GridZ = 100;
    FitInGrid = false;
    MeshWarningShown = false;
    MeshHelpPending = true;
    Image1 = {0, 0, 1000, 1000};
    ShowAlllayers1Checked = false;
    Mesh1Checked = false;
    DisableMeshWarnings1Checked = false;
    CbAutoresizeChecked = false;
    RadioCalibrationIndex = 0;
    EditLayerStack([&](TLayerStack& ls) {
      ls.NSubs = 5;
      ls.HLayer.fill(0.0);
      ls.NfyLayer.fill(1);
      ls.HLayer[1] = 1000;
      ls.HLayer[2] = 0.001;
      ls.HLayer[3] = 1e-8;
      ls.HLayer[4] = 0.001;
      ls.HLayer[5] = 1000;
    });
    NumConductorLevels = 1;
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = ew.LowerWallPMC = false; });
    // As in a new project: de-embedding on, so that the reference planes place their mesh lines.
    EditSolverOptions([](TSolverOptions& o) { o.DeembedOn = true; });
    AbortRequested = false;
    EditFrequencyPlan([&](TFrequencyPlan& fp) {
      fp.FMinGHz = 1;
      fp.FMaxGHz = 2;
    });
    ResultFrequencyCount = 7;
    HStdBoxSize = VStdBoxSize = 0;
    InstallProgramLayoutServices(nullptr);
    LayoutRecord = {};
    FmEvents.Memo1.Lines.Clear();
    // Results of the project as set up above: valid for these inputs.
    TRunVerdictForTests::SetResultsValid(true);
  }
  void TearDown() override {
    ClearMeshCells();
    ListaOggetti.clear();
    ListaPorte.clear();
    InstallProgramLayoutServices(nullptr);
  }
};

} // namespace quelmar

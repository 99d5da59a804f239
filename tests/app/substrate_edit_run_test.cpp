// A stack edit made in the substrate window reaches the solver: the example microstrip through
// line computed before and after raising its substrate's permittivity.
#include <complex>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/frame_host.h"
#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "frame_fixture.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/layer_stack.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// Image impedance of the symmetric two-port at the first frequency: for a uniform line
// Y11 = -j cot(bl) / Z0 and Y21 = j / (Z0 sin(bl)), so Y11^2 - Y21^2 = 1 / Z0^2 whatever the
// length. [ohm]
double ImageImpedance() {
  const OwnedComplexMatrix& Y = ListRawMatrices.at(0);
  const std::complex<double> y11(Y[0][0].Re, Y[0][0].Im), y21(Y[1][0].Re, Y[1][0].Im);
  return std::real(1.0 / std::sqrt(y11 * y11 - y21 * y21));
}

using SubstrateEditRunTest = FrameTest;

TEST_F(SubstrateEditRunTest, RaisingTheSubstratePermittivityLowersTheLineImpedance) {
  const std::string project = folder_.Path() + "/microstrip_through.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                             project);
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  // One frequency is enough: the sweep's point count set as the user would.
  DataForm.EStep.UserEdit("1");
  DataForm.EStepExit();
  ASSERT_EQ(NStep, 1);
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  const double before = ImageImpedance();

  // The substrate under the strip is layer 2 (display layer 2), alumina-like at 10.2.
  DataFormServices.ShowLayerDialog = [](TOKRightDlg& d) {
    EXPECT_EQ(d.Eer1, "10.2");
    d.Eer1 = "20.4";
    return static_cast<int>(mrOk);
  };
  DataForm.ModifyLayer(2);
  ASSERT_DOUBLE_EQ(EpsLayer[2].Re, 20.4);
  ASSERT_FALSE(ResultsValid());
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  const double after = ImageImpedance();

  // Quasi-static microstrip: Z0 scales as 1 / sqrt(eps_eff); doubling eps_r roughly doubles
  // eps_eff (most of the field is in the substrate), so Z0 falls by a factor near 1/sqrt(2).
  EXPECT_GT(before, 20);
  EXPECT_LT(before, 120);
  EXPECT_LT(after / before, 0.8);
  EXPECT_GT(after / before, 0.65);
}

TEST_F(SubstrateEditRunTest, StackCommandsKeepTheEditorsLayerTabs) {
  InitSolverDefaults();
  LayerNames.assign(5, "");
  FmEditShape.SetLayerTabCount(NSubs - 3);
  DataFormServices.ShowLayerDialog = [](TOKRightDlg&) { return static_cast<int>(mrOk); };
  DataForm.BAddClick();
  DataForm.BInsertClick(); // before display layer 1 (the dialog's first entry, "After" unchanged)
  EXPECT_EQ(FmEditShape.TabControl1Tabs,
            (std::vector<std::string>{"Layer 1", "Layer 2", "Layer 3", "Layer 4"}));
  EXPECT_EQ(FmEditShape.TabControl1TabIndex, 3);
  EXPECT_EQ(CurrentDLayer, 2);
  DataFormServices.ShowDeleteDialog = [](TFmDeleteDialog&) { return static_cast<int>(mrOk); };
  DataForm.BDeleteClick();
  EXPECT_EQ(FmEditShape.TabControl1Tabs, (std::vector<std::string>{"Layer 1", "Layer 2", "Layer 3"}));
  EXPECT_EQ(FmEditShape.TabControl1TabIndex, 2);
  DataForm.SetCbTwoAndHalf(!Mode25D);
  EXPECT_EQ(FmEditShape.StatusPanel2, Mode25D ? "2.5D Mode" : "3D Mode");
}

} // namespace
} // namespace quelmar

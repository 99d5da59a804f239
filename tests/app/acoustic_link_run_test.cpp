// A material linked to a layer of the stack: the run rewrites the material's variables at each
// of its frequencies before the layer's expressions are evaluated, so the substrate of the
// example microstrip computes with the piezoelectric film's permittivity of that frequency.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "design/acoustic_material.h"
#include "frame_fixture.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "project/layer_stack.h"

#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

using AcousticLinkRunTest = FrameTest;

TEST_F(AcousticLinkRunTest, EveryFrequencyComputesWithTheFilmsPermittivityOfThatFrequency) {
  const std::string project = folder_.Path() + "/microstrip_through.kvx";
  std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                             project);
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  TFmAcousticMat* material = AcousticMaterialOf(FmDataBrowser.AddDocument(TDocumentKind::AcousticMaterial));
  ASSERT_NE(material, nullptr);
  material->BCreateClick(false);
  DataFormServices.ShowLayerDialog = [](TOKRightDlg& d) {
    d.Eer1 = "EZnO_FBAR";
    d.Etand = "TZnO_FBAR";
    return static_cast<int>(mrOk);
  };
  DataForm.ModifyLayer(2);
  DataForm.EStep.UserEdit("2");
  DataForm.EStepExit();
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_EQ(FrequencyList.size(), 2u);
  // The layer holds the values of the last frequency, the film's own at that frequency.
  std::string error;
  const cplx eps = AcousticStackImpedance(material->GridMaterials, FrequencyList.back(), 2, error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(EpsLayer[2].Re, eps.real());
  EXPECT_EQ(TandLayer[2], -eps.imag() / eps.real());
  EXPECT_NE(EpsLayer[2].Re, 1.001); // not the value the link starts with
  FmDataBrowser.RemoveAllGraphics();
}

} // namespace
} // namespace quelmar

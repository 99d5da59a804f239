// Settings edited in the substrate window travel through the project file: saved, reopened and
// shown again as they were.
#include <gtest/gtest.h>

#include "project/layer_stack.h"
#include "project/substrate_window.h"
#include "project_env.h"

namespace quelmar::testing_project {
namespace {

using SubstrateRoundTrip = ProjectFilesTest;

// Keeps the text from the first section marker to the end, so that whatever stands before it takes
// no part in a comparison. A text without the marker makes substr throw std::out_of_range, which
// fails the test.
std::string SolverPart(const std::string& text) {
  return text.substr(text.find("* starting section"));
}

TEST_F(SubstrateRoundTrip, EditedStackAndOptionsReopenAsSaved) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  DataFormServices = {};
  DataFormServices.ShowLayerDialog = [](TOKRightDlg& d) {
    d.Eer1 = "2.2";
    d.Etand = "1e-3";
    d.Eh = "0.127"; // [mm]
    d.ELayerName = "laminate";
    d.ENy = "3";
    d.SetCbNonUniform(true);
    d.ENonUniform = "0.1";
    return static_cast<int>(mrOk);
  };
  DataForm.BAddClick();
  DataForm.SetRadioTop(1);
  DataForm.SetRadioBottomWall(2);
  DataForm.SetCkAutomaticDembd(false);
  DataForm.ELimit.UserEdit("300");
  DataForm.SetCBAutoDel(true);
  DataForm.cbAlwaysUseSuggmodes = false;
  // The step count goes in before the box is ticked, since ticking can fill the list from the
  // sweep: 1 to 2 GHz in 3 steps gives 1, 1.5 and 2.
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = 3; });
  DataForm.SetCbUseFreqList(true);
  DataForm.EAddingFreq.UserEdit("0.5");
  DataForm.BAddFreqClick();
  // A copy, because opening the other project replaces the global list.
  const std::vector<double> frequencies = UserFrequencyList;
  ASSERT_TRUE(SaveFile(Path("edited.kvx")));
  const std::string saved = Read(Path("edited.kvx"));

  // Another project in between, then the edited one again.
  InitSolverDefaults();
  // With a new window and the unedited project loaded first, values still in memory cannot pass
  // for values read back.
  DataForm = TDataForm{};
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  ASSERT_TRUE(OpenFile(Path("edited.kvx")));
  EXPECT_EQ(SolverPart(ProjectFileText(services_)), SolverPart(saved));
  // Names count from 0 and the solver's layer arrays from 1, so index 1 here and index 2 below are
  // the same layer.
  EXPECT_EQ(LayerNames[1], "laminate");
  EXPECT_DOUBLE_EQ(HLayer[2], 0.127e-3); // a plain thickness comes back in metres, as it went
  EXPECT_EQ(NfyLayer[2], 3);
  EXPECT_DOUBLE_EQ(NfFactorLayer[2], 0.1);
  EXPECT_EQ(DataForm.RadioTop(), 1);
  EXPECT_EQ(DataForm.RadioBottomWall(), 2);
  EXPECT_FALSE(DataForm.CkAutomaticDembd());
  EXPECT_TRUE(DataForm.CBAutoDel);
  EXPECT_EQ(DataForm.ELimit.Text, "300");
  EXPECT_FALSE(DataForm.cbAlwaysUseSuggmodes);
  EXPECT_TRUE(DataForm.CbUseFreqList);
  EXPECT_EQ(UserFrequencyList, frequencies);
  EXPECT_EQ(DataForm.ListofFreq.size(), frequencies.size());
  // The step count was set in the plan, not typed, so this text shows that opening fills the
  // field.
  EXPECT_EQ(DataForm.EStep.Text, "3");
}

} // namespace
} // namespace quelmar::testing_project

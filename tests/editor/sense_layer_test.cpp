// The sense layer on the default five-layer stack: what adding puts on top and what removing
// takes away and gives back, the question before shapes are lost, and the 50-layer limit.
#include "editor_fixture.h"
#include "layer_stack_edit.h"
#include "project/project_state.h"
#include "project/substrate_window.h"

namespace quelmar {
namespace {

struct LayerValues {
  double eps, mu, sigma, tand, h;
  int nfy;
  std::string hText, name;
  bool operator==(const LayerValues&) const = default;
};

LayerValues Layer(int i) {
  const auto k = static_cast<std::size_t>(i);
  return {EpsLayer[k].Re, MuLayer[k].Re, SigmaLayer[k], TandLayer[k],
          HLayer[k],      NfyLayer[k],   HExpr[k],      LayerNames.at(k - 1)};
}

class SenseLayerTest : public EditorTest {
protected:
  void SetUp() override {
    EditorTest::SetUp();
    ResetSubstrateWindow();
    // A user's own top layers: a lossy cover of 200 um sliced in three, under a closed top wall.
    EditLayerStack([&](TLayerStack& ls) {
      ls.EpsLayer[5].Re = 4.4, ls.TandLayer[5] = 0.02, ls.HLayer[5] = 2e-4, ls.NfyLayer[5] = 3,
      ls.HExpr[5] = "t";
      ls.EpsLayer[4].Re = 2.2, ls.NfyLayer[4] = 2;
    });
    DataForm.SetRadioTop(0);
  }
};

TEST_F(SenseLayerTest, AddingThenRemovingGivesTheStackBack) {
  TMyShape& lower = AddRect(0, 0, 0.5e-3, 0.5e-3, 2);
  TMyShape& upper = AddRect(0, 0, 0.5e-3, 0.5e-3, 3);
  std::vector<LayerValues> before;
  for (int i = 1; i <= NSubs; ++i)
    before.push_back(Layer(i));
  ClearProjectModified();

  FmEditShape.AddSenseLayerForAntennacalculation1Click();
  ASSERT_TRUE(SenseLayerOn);
  EXPECT_EQ(NSubs, 7);
  EXPECT_EQ(FmEditShape.TabControl1Tabs,
            (std::vector<std::string>{"Layer 1", "Layer 2", "Layer 3", "Layer 4"}));
  EXPECT_EQ(FmEditShape.TabControl1TabIndex, 3);
  EXPECT_EQ(CurrentDLayer, 2);
  EXPECT_EQ(LayerNames, (std::vector<std::string>{"PEC", "GaAs", "air", "Air", "Sense Layer", "Null Layer",
                                                  "Approx Open"}));
  EXPECT_EQ(Layer(7), (LayerValues{1, 1, 0, 0, 1000, 1, "", "Approx Open"}));
  EXPECT_EQ(Layer(6), (LayerValues{1, 1, 0, 0, 0, 1, "", "Null Layer"}));
  EXPECT_EQ(Layer(5), (LayerValues{1, 1, 0, 0, 1e-10, 1, "", "Sense Layer"}));
  EXPECT_EQ(NfyLayer[4], 1);
  EXPECT_DOUBLE_EQ(EpsLayer[4].Re, 2.2); // the layer under the sheet keeps its material
  EXPECT_EQ(DataForm.RadioTop(), 1);
  EXPECT_TRUE(ProjectModified());
  EXPECT_EQ(FileVersion, 15);
  EXPECT_TRUE(FmEditShape.Control("ToolBAddSenseLayer").Checked);
  EXPECT_EQ(SenseLayerMenuCaption(), "Remove Sense Layer");
  ASSERT_EQ(ListaOggetti.size(), 3u);
  const TMyShape& sheet = *ListaOggetti.front(); // highest level first
  EXPECT_EQ(sheet.DLayer, 5);
  EXPECT_EQ(sheet.Dimx, BoxDimX);
  EXPECT_EQ(sheet.Dimz, BoxDimZ);
  EXPECT_EQ(sheet.Resistivity, 1e6);
  EXPECT_EQ(SenseLayerResistivity, 1e6);
  EXPECT_TRUE(sheet.noShadowMesh);
  EXPECT_EQ(lower.DLayer, 2);
  EXPECT_EQ(upper.DLayer, 3);

  FmEditShape.AddSenseLayerForAntennacalculation1Click();
  EXPECT_TRUE(dialogs_.Texts().empty()); // level 4 was empty: nothing to confirm
  EXPECT_FALSE(SenseLayerOn);
  EXPECT_EQ(NSubs, 5);
  EXPECT_EQ(FmEditShape.TabControl1Tabs, (std::vector<std::string>{"Layer 1", "Layer 2"}));
  for (int i = 1; i <= NSubs; ++i)
    EXPECT_EQ(Layer(i), before[static_cast<std::size_t>(i - 1)]) << "layer " << i;
  EXPECT_EQ(DataForm.RadioTop(), 0);
  EXPECT_EQ(ListaOggetti.size(), 2u);
  EXPECT_EQ(lower.DLayer, 2);
  EXPECT_EQ(upper.DLayer, 3);
  EXPECT_FALSE(FmEditShape.Control("ToolBAddSenseLayer").Checked);
  EXPECT_EQ(SenseLayerMenuCaption(), "Add Sense Layer for Antenna Calculation");
}

// Removing asks when level N - 3 holds shapes; No changes nothing, Yes removes the shapes of both
// sense levels with their ports and renumbers the ports that remain.
TEST_F(SenseLayerTest, RemovingAsksAndTakesTheTopShapesWithTheirPorts) {
  FmEditShape.AddSenseLayerForAntennacalculation1Click();
  TMyShape& onTop = AddRect(0, 0, 0.5e-3, 0.5e-3, 4);
  TMyShape& kept = AddRect(0, 0, 0.5e-3, 0.5e-3, 2);
  for (int i = 0; i < 3; ++i)
    ListaPorte.push_back(std::make_unique<TEdgePort>());
  onTop.PortL = 0;
  ListaOggetti.front()->ViaPort = 1; // the sheet itself
  kept.PortL = 2;

  dialogs_.QueueAnswer(mrNo);
  FmEditShape.AddSenseLayerForAntennacalculation1Click();
  EXPECT_EQ(dialogs_.Texts(),
            std::vector<std::string>{
                "Removing the sense layer will delete all objects in layers 1 and 2; continue?"});
  EXPECT_TRUE(SenseLayerOn);
  EXPECT_EQ(NSubs, 7);
  EXPECT_EQ(ListaOggetti.size(), 3u);
  EXPECT_EQ(ListaPorte.size(), 3u);

  dialogs_.QueueAnswer(mrYes);
  FmEditShape.AddSenseLayerForAntennacalculation1Click();
  EXPECT_FALSE(SenseLayerOn);
  ASSERT_EQ(ListaOggetti.size(), 1u);
  EXPECT_EQ(ListaOggetti[0].get(), &kept);
  ASSERT_EQ(ListaPorte.size(), 1u);
  EXPECT_EQ(kept.PortL, 0);
  EXPECT_EQ(ListaPorte[0]->Hint, "P 1");
}

TEST_F(SenseLayerTest, AFullStackRefusesTheSenseLayer) {
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = MaxLayers - 1; });
  LayerNames.assign(static_cast<std::size_t>(NSubs), "air");
  FmEditShape.AddSenseLayerForAntennacalculation1Click();
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{"Cannot add more layers"});
  EXPECT_FALSE(SenseLayerOn);
  EXPECT_EQ(NSubs, MaxLayers - 1);
  EXPECT_TRUE(ListaOggetti.empty());
  EditLayerStack([&](TLayerStack& ls) {
    ls.NSubs = MaxLayers - 2; // exactly room for two more
  });
  FmEditShape.AddSenseLayerForAntennacalculation1Click();
  EXPECT_TRUE(SenseLayerOn);
  EXPECT_EQ(NSubs, MaxLayers);
}

} // namespace
} // namespace quelmar

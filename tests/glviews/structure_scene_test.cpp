// The rendered view's scene for a one-rectangle layout: what is built, where, and with which
// textures; the guards of a build.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "glviews/render3d_window.h"
#include "layer_stack_edit.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// The field is x [m] * 1000 everywhere; the colour's red byte carries the value over the range.
class LinearSource : public TRenderFieldSource {
public:
  std::vector<std::array<double, 2>> samples;
  double Value(int, int, double x, double z) override {
    samples.push_back({x, z});
    return x * 1000;
  }
  TVec3 Vector(int, int, double x, double) override { return {x * 1000, 0, 0}; }
  void FindRange(bool, double& lo, double& hi) override {
    lo = 0;
    hi = 4;
  }
  std::uint32_t Colour(double v, double lo, double hi) override {
    const double t = hi > lo ? std::clamp((v - lo) / (hi - lo), 0.0, 1.0) : 0;
    return 0xFF000000u | (std::uint32_t(std::lround(255 * t)) << 16) | 0xFF;
  }
};

class StructureScene : public ::testing::Test {
protected:
  void SetUp() override {
    savedNSubs = NSubs;
    savedH = HLayer;
    savedNfy = NfyLayer;
    BoxDimX = 4e-3;
    BoxDimZ = 2e-3;
    EditLayerStack([&](TLayerStack& ls) {
      ls.NSubs = 5;
      for (int i = 1; i <= 5; ++i) {
        ls.HLayer[i] = 0.5e-3;
        ls.NfyLayer[i] = 1;
        ls.NfFactorLayer[i] = 0.25;
      }
    });
    Mode25D = false;
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = ew.LowerWallPMC = false; });
    ListaOggetti.clear();
    auto s = std::make_unique<TMyShape>();
    // A 2 x 0.5 mm strip from (1, 0.5) mm on layer 3, the top interface.
    s->Posx = 1e-3;
    s->Posy = 0.5e-3;
    s->Dimx = 2e-3;
    s->Dimz = 0.5e-3;
    s->AssignItsRect();
    s->DLayer = 3;
    ListaOggetti.push_back(std::move(s));
    view.KeepActualRatio1 = false;
  }
  void TearDown() override {
    ListaOggetti.clear();
    EditLayerStack([&](TLayerStack& ls) {
      ls.NSubs = savedNSubs;
      ls.HLayer = savedH;
      ls.NfyLayer = savedNfy;
    });
  }
  int savedNSubs = 0;
  LayerRealArray savedH{};
  LayerIntArray savedNfy{};
  TRender3DView view;
  LinearSource source;
};

TEST_F(StructureScene, GeometryOnlyBuildsPrismSlabsBoxAndAxesCentredOnTheBox) {
  view.UpdateScene();
  const TSceneNode& root = view.Scene.Root;
  // Box, one shape group, three slabs (layers 2..4), the axes.
  ASSERT_EQ(root.Children.size(), 6u);
  EXPECT_EQ(root.Children[0].get(), view.Cube1);
  const TSceneNode& group = *root.Children[1];
  EXPECT_EQ(group.Tag, 1);
  ASSERT_EQ(group.Children.size(), 6u); // top, bottom, four sides
  EXPECT_EQ(root.CountKind(TSceneKind::Cube), 4);
  EXPECT_EQ(root.CountKind(TSceneKind::Polygon), 6);
  EXPECT_TRUE(view.Scene.Textures.empty());
  // Without the ratio the box is 4 x 4 units and the stack below layer 3 (one 0.5 mm layer) 1.
  EXPECT_DOUBLE_EQ(view.Cube1->Width, 4);
  EXPECT_DOUBLE_EQ(view.Cube1->Height, 4);
  EXPECT_DOUBLE_EQ(group.Position.X, -2);
  EXPECT_DOUBLE_EQ(group.Position.Y, -2);
  EXPECT_DOUBLE_EQ(group.Position.Z, -0.5);
  // The top face lies at the top of layer 2 plus the layer's thickness; x = 1 mm is 1 unit.
  const TSceneNode& top = *group.Children[0];
  ASSERT_EQ(top.Nodes.size(), 4u);
  EXPECT_DOUBLE_EQ(top.Nodes[0].X, 1);
  EXPECT_DOUBLE_EQ(top.Nodes[0].Y, 1);
  EXPECT_DOUBLE_EQ(top.Nodes[0].Z, 2);
  EXPECT_DOUBLE_EQ(group.Children[1]->Nodes[0].Z, 1); // the bottom face, reversed
  EXPECT_FALSE(view.updatingScene);
}

TEST_F(StructureScene, CurrentsPaintTexturesOfTheSpecifiedSizesOnTheRequestedFaces) {
  struct Case {
    bool onlyUpper;
    int textures;
  };
  for (const Case c : {Case{true, 1}, Case{false, 6}}) {
    view.Source = &source;
    view.ResultsShown = true;
    view.ShowCurrents1 = true;
    view.CBOnlyUSurface = c.onlyUpper;
    view.UpdateScene();
    ASSERT_EQ(int(view.Scene.Textures.size()), c.textures) << c.onlyUpper;
    // Depth / width = 0.25: round(25) > 1, so the picture is 100 x 200.
    EXPECT_EQ(view.Scene.Textures[0].Width, 100);
    EXPECT_EQ(view.Scene.Textures[0].Height, 200);
    const TSceneNode& top = *view.Scene.Root.Children[1]->Children[0];
    EXPECT_EQ(top.Material.Texture, 0);
    // The field grows with x: the texture's right column is redder than its left.
    const TBitmap32& tex = view.Scene.Textures[0];
    EXPECT_GT((tex.At(99, 100) >> 16) & 0xFF, (tex.At(0, 100) >> 16) & 0xFF);
  }
  EXPECT_DOUBLE_EQ(view.gPMax, 4);
}

TEST_F(StructureScene, SideFaceSamplesStayOnTheirEdges) {
  view.Source = &source;
  view.ResultsShown = true;
  view.ShowCurrents1 = true;
  view.CBOnlyUSurface = false;
  view.UpdateScene();
  // 2500 top samples, 2500 bottom, then 4 x 50 along the edges, which run both ways.
  ASSERT_EQ(source.samples.size(), 5200u);
  for (std::size_t k = 5000; k < source.samples.size(); ++k) {
    const auto [x, z] = source.samples[k];
    const bool onHorizontal = (std::abs(z - 0.5e-3) < 1e-12 || std::abs(z - 1e-3) < 1e-12) &&
                              x >= 1e-3 - 1e-12 && x <= 3e-3 + 1e-12;
    const bool onVertical = (std::abs(x - 1e-3) < 1e-12 || std::abs(x - 3e-3) < 1e-12) &&
                            z >= 0.5e-3 - 1e-12 && z <= 1e-3 + 1e-12;
    EXPECT_TRUE(onHorizontal || onVertical) << k << ": " << x << ", " << z;
  }
}

TEST_F(StructureScene, GuardsOfTheBuild) {
  // A hidden layer gets no group.
  view.HiddenLayers[3] = true;
  view.UpdateScene();
  EXPECT_EQ(view.Scene.Root.Children.size(), 5u);
  view.HiddenLayers[3] = false;

  // A fixed range that is no number stops the build without leaving it marked as running.
  view.Source = &source;
  view.ResultsShown = true;
  view.ShowCurrents1 = true;
  view.CBSetRange = true;
  view.Eymax = "abc";
  EXPECT_THROW(view.UpdateScene(), std::exception);
  EXPECT_FALSE(view.updatingScene);

  // A range without span still gives finite arrows.
  view.Eymax = view.EyMin = "0";
  view.ShowCurrents1 = false;
  view.ShowVectorCurrents1 = true;
  view.UpdateScene();
  int arrows = 0;
  view.Scene.Root.ForEach([&](const TSceneNode& n) {
    if (n.Kind != TSceneKind::ArrowLine) return;
    ++arrows;
    EXPECT_TRUE(std::isfinite(n.Length));
  });
  EXPECT_GT(arrows, 0);
}

TEST_F(StructureScene, PhaseAnimationFramesUseASymmetricRange) {
  struct RangeSpy : LinearSource {
    double lastLo = 1;
    std::uint32_t Colour(double v, double lo, double hi) override {
      lastLo = lo;
      return LinearSource::Colour(v, lo, hi);
    }
  } spy;
  view.Source = &spy;
  view.ResultsShown = true;
  view.ShowCurrents1 = true;
  view.RadioAnimate = 0;
  view.Animating = true;
  view.UpdateScene();
  EXPECT_DOUBLE_EQ(spy.lastLo, -4);
  EXPECT_DOUBLE_EQ(view.gPMin, 0);
}

// "Set fixed range" colours the faces over the fields' range instead of the one found; a range
// or phase text that is not a number is refused and leaves the view as it was, never marked as
// building.
TEST_F(StructureScene, FixedRangeColoursTheFacesAndBadFieldTextsAreRefused) {
  struct RangeSpy : LinearSource {
    double lo = 0, hi = 0;
    int searches = 0;
    void FindRange(bool sense, double& l, double& h) override {
      ++searches;
      LinearSource::FindRange(sense, l, h);
    }
    std::uint32_t Colour(double v, double l, double h) override {
      lo = l;
      hi = h;
      return LinearSource::Colour(v, l, h);
    }
  } spy;
  view.Source = &spy;
  view.ResultsShown = true;
  view.ShowCurrents1 = true;
  view.CFrequency.Items = {"1"};
  view.CFrequency.Index = 0;
  view.UpdateScene();
  EXPECT_EQ(view.Eymax, "4");
  EXPECT_EQ(view.LabMax, "Max: 4");

  view.CBSetRange = true;
  view.RangeFieldExit(view.EyMin, "1");
  view.RangeFieldExit(view.Eymax, "2.5");
  EXPECT_EQ(spy.searches, 1);
  EXPECT_DOUBLE_EQ(spy.lo, 1);
  EXPECT_DOUBLE_EQ(spy.hi, 2.5);
  EXPECT_DOUBLE_EQ(view.gPMax, 2.5);
  EXPECT_EQ(view.LabMax, "Max: 4"); // the labels keep the last range found

  const std::size_t samples = spy.samples.size();
  for (const char* bad : {"abc", "", "1e", "--1"}) {
    EXPECT_THROW(view.RangeFieldExit(view.Eymax, bad), std::exception) << bad;
    EXPECT_EQ(view.Eymax, "2.5") << bad;
    EXPECT_FALSE(view.updatingScene) << bad;
  }
  EXPECT_EQ(spy.samples.size(), samples); // nothing was redrawn

  // The phase: an expression in degrees; one that does not evaluate restores the field.
  view.EFaseExit("45");
  EXPECT_DOUBLE_EQ(view.fase, std::numbers::pi / 4);
  try {
    view.EFaseExit("45+");
    ADD_FAILURE() << "a phase that does not evaluate was taken";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Phase: wrong format");
  }
  EXPECT_EQ(view.EFase, "45");
  EXPECT_DOUBLE_EQ(view.fase, std::numbers::pi / 4);
  EXPECT_FALSE(view.updatingScene);
}

TEST(HeightFieldMesh, SamplesEveryVertexOfTheScales) {
  THeightFieldSpec spec{-1, 1, 0.04, -1, 1, 0.04, [](double x, double y, double& z, TColor4&) { z = x + y; }};
  const THeightFieldMesh mesh = BuildHeightFieldMesh(spec);
  EXPECT_EQ(mesh.Columns, 51);
  EXPECT_EQ(mesh.Rows, 51);
  EXPECT_NEAR(mesh.Vertices.back().Z, 2, 1e-12);
}

} // namespace
} // namespace quelmar

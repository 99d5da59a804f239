// The stack picture: bands in proportion within their limits, wall bands and their items, the
// hit test, the hover data and the clicks that open the layer dialog on the layer shown.
#include <string>
#include <vector>

#include "layer_stack_edit.h"
#include "project/stack_picture.h"
#include "substrate_fixture.h"

namespace quelmar::testing_project {
namespace {

using StackPictureTest = SubstrateTest;

constexpr int W = 200, H = 300, Hmin = H / 15, Hmax = H / 3, Th = 12;

TEST_F(StackPictureTest, FiveLayersBetweenConductorWalls) {
  LayerNames = {"below", "substrate", "air", "top", "above"};
  const TStackPicture p = DrawDielectricStack(W, H, Hmin, Hmax, Th);
  // Display layers 0, 1, 2 from the top; layer 0 takes no shapes and has no icon.
  ASSERT_EQ(p.ListView1.size(), 3u);
  EXPECT_EQ(p.ListView1[0].Caption, "Layer 0; top (no object can be placed in layer 0)");
  EXPECT_EQ(p.ListView1[0].ImageIndex, -1);
  EXPECT_EQ(p.ListView1[2].Caption, "Layer 2; substrate");
  EXPECT_EQ((std::vector<int>{p.ListView1[0].Layer, p.ListView1[1].Layer, p.ListView1[2].Layer}),
            (std::vector<int>{4, 3, 2}));

  // Layers 2 (1 mm), 3 (1e-8 m, drawn at the minimum) and 4 (1 mm); tmin = hmin / scale1 with
  // scale1 = (H - 40) / 2.00000001 mm, scale = (H - 20) / (2 mm + tmin).
  ASSERT_EQ(p.Bands.size(), 5u);
  const double scale1 = (H - 40) / 2.00000001e-3, tmin = Hmin / scale1, scale = (H - 20) / (2e-3 + tmin);
  const int thick = static_cast<int>(1e-3 * scale);
  EXPECT_EQ(p.Bands[0].rect.Bottom, H - 10);
  EXPECT_EQ(p.Bands[0].rect.Top, H - 10 - std::min(thick, Hmax));
  EXPECT_EQ(p.Bands[1].rect.Bottom - p.Bands[1].rect.Top, Hmin);
  EXPECT_EQ(p.Bands[0].TextTop, H - 10 - Th - 2);
  EXPECT_EQ(p.Bands[0].Caption, "Layer 2; substrate");
  EXPECT_EQ(p.Bands[2].Caption, "Layer 0; top");
  EXPECT_EQ(p.Bands[3].style, TBandStyle::ConductorWall);
  EXPECT_EQ(p.Bands[3].rect.Bottom, p.Bands[2].rect.Top);
  EXPECT_EQ(p.Bands[3].rect.Top, p.Bands[2].rect.Top - 10);
  EXPECT_EQ(p.Bands[4].style, TBandStyle::ConductorWall);
  EXPECT_EQ(p.Bands[4].rect.Top, H - 10);

  const TImageItem& substrate = p.ImageItems[0];
  EXPECT_EQ(substrate.er, "12.9");
  EXPECT_EQ(substrate.t, "1.000E+00");
  EXPECT_EQ(substrate.Ny, "1");
  EXPECT_EQ(p.ImageItems[2].Ny, "not needed");
  EXPECT_EQ(p.ImageItems[3].tipo, "Perfect Electric Conductor");
  EXPECT_EQ(p.ImageItems[3].index, 5);
  EXPECT_EQ(p.ImageItems[4].index, 1);
}

TEST_F(StackPictureTest, HitTestFindsTheLastItemHoldingThePoint) {
  const TStackPicture p = DrawDielectricStack(W, H, Hmin, Hmax, Th);
  struct Case {
    int x, y;
    int item;
  };
  const TPixelRect substrate = p.ImageItems[0].rect;
  for (const Case& c : {Case{W / 2, (substrate.Top + substrate.Bottom) / 2, 0},
                        Case{1, substrate.Bottom - 1, 0}, // edges belong to the rectangle
                        Case{W - 1, substrate.Top, 1},    // a shared edge goes to the band drawn later
                        Case{W / 2, H - 10, 4},           // the bottom wall's strip overlaps layer 2's edge
                        Case{W / 2, H - 1, 4}, Case{0, H / 2, -1}, Case{W / 2, 0, -1}})
    EXPECT_EQ(FindImageItem(p.ImageItems, c.x, c.y), c.item) << c.x << "," << c.y;
}

TEST_F(StackPictureTest, MaterialAndMagneticWalls) {
  DataForm.SetRadioBottom(2);
  DataForm.SetRadioTop(3);
  const TStackPicture p = DataForm.Picture;
  EXPECT_EQ(p.Bands.size(), 4u); // no band for a material bottom
  EXPECT_EQ(p.Bands.back().style, TBandStyle::MagneticWall);
  DataForm.Image1MouseMove(W / 2, DataForm.Image1Height - 3);
  EXPECT_EQ(DataForm.GData, "Data about Dielectric Filling Infinite Waveguide (Bottom)");
  EXPECT_EQ(DataForm.Ler, "permitt. : 1");
  EXPECT_EQ(DataForm.Lthk, "thickness: infinity mm");
  DataForm.Image1MouseMove(-5, -5); // outside every item: the data stay
  EXPECT_EQ(DataForm.HoveredImageItem, -1);
  EXPECT_EQ(DataForm.GData, "Data about Dielectric Filling Infinite Waveguide (Bottom)");
}

TEST_F(StackPictureTest, TheDataShownFollowTheLayerThroughARedrawing) {
  DataForm.DrawDielectricStack();
  const TPixelRect substrate = DataForm.Picture.ImageItems[0].rect;
  DataForm.Image1MouseMove(substrate.Left + 5, substrate.Bottom - 1);
  ASSERT_EQ(DataForm.Ler, "permitt. : 12.9");
  // An edit of the layer redraws the stack: the group shows the layer's new values, not the old.
  EditLayerStack([&](TLayerStack& ls) {
    ls.EpsLayer[2] = {10.2, 0};
    ls.HLayer[2] = 0.635e-3;
  });
  DataForm.DrawDielectricStack();
  EXPECT_EQ(DataForm.GData, "Data about " + DataForm.Picture.ImageItems[0].tipo);
  EXPECT_EQ(DataForm.Ler, "permitt. : 10.2");
  EXPECT_EQ(DataForm.Lthk, "thickness: 6.350E-01 mm");
  // A stack without the layer shown any more: the group's texts at rest.
  DataForm.ShownImageLayer = 40;
  DataForm.DrawDielectricStack();
  EXPECT_EQ(DataForm.GData, "Data about.....");
  EXPECT_EQ(DataForm.Ler, "Permittivity:");
  EXPECT_EQ(DataForm.Lthk, "Thickness:");
}

TEST_F(StackPictureTest, ClicksOpenTheLayerShownAlsoPastAHiddenLayer) {
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 6; });
  LayerNames = {"below", "substrate", "@Null Layer", "film", "top", "above"};
  EditLayerStack([&](TLayerStack& ls) {
    ls.HLayer[5] = 1e-3;
    ls.EpsLayer[5] = {1, 0};
  });
  DataForm.DrawDielectricStack();
  ASSERT_EQ(DataForm.Picture.ListView1.size(), 3u); // layer 3 is neither listed nor drawn
  EXPECT_EQ(DataForm.Picture.ListView1[2].Caption, "Layer 3; substrate");
  std::vector<std::string> edited;
  DataFormServices.ShowLayerDialog = [&](TOKRightDlg& d) {
    edited.push_back(d.ELayerName);
    return static_cast<int>(mrCancel);
  };
  DataForm.ListView1Click(2);
  DataForm.ListView1Click(1);
  const TPixelRect film = DataForm.Picture.ImageItems[1].rect;
  DataForm.Image1MouseMove(film.Left + 5, film.Bottom - 1);
  DataForm.Image1Click();
  EXPECT_EQ(edited, (std::vector<std::string>{"substrate", "film", "film"}));
}

} // namespace
} // namespace quelmar::testing_project

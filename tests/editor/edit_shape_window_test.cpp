#include "editor/edit_shape_window.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

#include "editor/box_dimensions_window.h"

#include "editor_fixture.h"
#include "layout/mesh_drawing.h"
#include "layout/mesh_structure.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

TEST_F(EditorTest, CreationGivesTheUntitledStateWithTwoTabsAndTheGeneralPage) {
  const TFmEditShape& e = FmEditShape;
  EXPECT_EQ(e.Caption, "Editor");
  EXPECT_DOUBLE_EQ(BoxDimX, 0.001);
  EXPECT_DOUBLE_EQ(BoxDimZ, 0.001);
  EXPECT_EQ(GridX, 32);
  EXPECT_EQ(GridZ, 32);
  EXPECT_DOUBLE_EQ(LengthUnit, 1e-6);
  EXPECT_TRUE(Mode25D);
  EXPECT_TRUE(FitInGrid);
  EXPECT_EQ(FileVersion, 15);
  EXPECT_EQ(e.Undo.currentUndoIndex, -1);
  EXPECT_EQ(e.TabControl1Tabs, (std::vector<std::string>{"Layer 1", "Layer 2"}));
  EXPECT_EQ(CurrentDLayer, NSubs - 2);
  EXPECT_EQ(LayerNames, (std::vector<std::string>{"PEC", "GaAs", "air", "air", "PEC"}));
  EXPECT_EQ(ToolBar1Buttons().size(), 79u);
  for (const char* off : {"ToolBUndo", "ToolBRedo", "ToolBCut", "ToolBCopy", "ToolBPaste", "ToolBCurrents",
                          "TBWvGCal", "ToolBDeEmb", "ToolBAnim", "Undo1", "Redo1"})
    EXPECT_FALSE(e.Control(off).Enabled) << off;
  EXPECT_TRUE(e.Control("N25DMode1").Checked);
  EXPECT_FALSE(e.Control("ShowAlllayers1").Checked);
  EXPECT_EQ(e.StatusPanel1, "Edit Mode");
  EXPECT_THROW(e.Control("NoSuchButton"), std::out_of_range);
}

TEST_F(EditorTest, ToolBarPagesShowTheirButtonRangesAndZoomAreaOnlyWhileDrawing) {
  TFmEditShape& e = FmEditShape;
  struct Page {
    int tab, first, last;
  };
  for (const Page p : {Page{0, 0, 20}, Page{1, 21, 44}, Page{2, 45, 67}, Page{3, 68, 78}}) {
    e.SelectToolBarPage(p.tab);
    for (int i = 0; i < 79; ++i) {
      const std::string& name = ToolBar1Buttons()[static_cast<std::size_t>(i)];
      const bool shown = name == "ToolBZoomArea" ? p.tab == 1 : (i >= p.first && i <= p.last);
      EXPECT_EQ(e.Control(name).Visible, shown) << "page " << p.tab << " button " << name;
    }
  }
  e.SelectToolBarPage(7); // no such page: nothing changes
  EXPECT_TRUE(e.Control("ToolBTutThick").Visible);
}

TEST_F(EditorTest, LayerTabsSetTheLevelPortToolsAndHint) {
  TFmEditShape& e = FmEditShape;
  e.SelectLayerTab(1);
  EXPECT_EQ(CurrentDLayer, NSubs - 3);
  EXPECT_FALSE(e.Control("ToolBAddPort").Enabled);
  EXPECT_FALSE(e.Control("ToolBAddInternalVPort").Enabled);
  EXPECT_TRUE(e.Control("ToolBAddViaPort").Enabled);
  EXPECT_TRUE(e.Control("AddViaport1").Enabled);
  // The name of layer CurrentDLayer, LayerNames counting layer 1 from 0.
  EXPECT_EQ(e.TabControl1Hint, "Now Editing layer 2: GaAs");
  e.SelectLayerTab(0);
  EXPECT_TRUE(e.Control("AddPort1").Enabled);
  EXPECT_FALSE(e.Control("ToolBAddViaPort").Enabled);
  EXPECT_EQ(e.TabControl1Hint, "Now Editing layer 1: air");
  e.N25DMode1Click(); // outside 2.5D every port tool is offered on every level
  EXPECT_FALSE(Mode25D);
  e.SelectLayerTab(1);
  EXPECT_TRUE(e.Control("ToolBAddPort").Enabled);
  EXPECT_TRUE(e.Control("ToolBAddViaPort").Enabled);

  e.InsertLayerTab(0);
  EXPECT_EQ(e.TabControl1Tabs, (std::vector<std::string>{"Layer 1", "Layer 2", "Layer 3"}));
  e.DeleteLayerTab(2);
  e.DeleteLayerTab(1);
  EXPECT_EQ(e.TabControl1Tabs, (std::vector<std::string>{"Layer 1"}));
  EXPECT_EQ(e.TabControl1TabIndex, 0);
  e.SetLayerTabCount(4);
  EXPECT_EQ(e.TabControl1Tabs.back(), "Layer 4");
}

TEST_F(EditorTest, SortKeepsTheOrderWithinALevelHighestLevelFirst) {
  TMyShape& a = AddRect(0, 0, 1e-4, 1e-4, 3);
  TMyShape& b = AddRect(0, 0, 1e-4, 1e-4, 4);
  TMyShape& c = AddRect(0, 0, 1e-4, 1e-4, 3);
  FmEditShape.SortListaOggetti();
  EXPECT_EQ(ListaOggetti[0].get(), &b);
  EXPECT_EQ(ListaOggetti[1].get(), &a);
  EXPECT_EQ(ListaOggetti[2].get(), &c);
}

TEST_F(EditorTest, EnableModifyEnablesUndoOnlyPastTheFirstSnapshot) {
  TFmEditShape& e = FmEditShape;
  e.PushListeOggetti();
  e.PushListeOggetti(); // index 0
  e.DisableModify();
  EXPECT_FALSE(e.Control("ToolBComputation").Enabled);
  EXPECT_FALSE(e.Control("Undo1").Enabled);
  e.EnableModify();
  EXPECT_TRUE(e.Control("ToolBComputation").Enabled);
  EXPECT_FALSE(e.Control("Undo1").Enabled);
  EXPECT_TRUE(e.Control("ToolBAddInternalVPort").Enabled); // the layer rule has the last word
}

TEST_F(EditorTest, DrawShapesPlacesShapesByThePixelMapping) {
  // 0.5 mm x 0.25 mm at (0.25 mm, 0.25 mm) in the 1 mm box on a 500 x 400 picture.
  TMyShape& s = AddRect(0.25e-3, 0.25e-3, 0.5e-3, 0.25e-3, CurrentDLayer);
  TMyShape& other = AddRect(0, 0, 0.1e-3, 0.1e-3, CurrentDLayer - 1);
  FmEditShape.DrawShapes(true);
  EXPECT_EQ(FmEditShape.Canvas.Width, 500);
  EXPECT_EQ(FmEditShape.Canvas.Height, 400);
  EXPECT_EQ(s.Left, 125);
  EXPECT_EQ(s.Top, 100);
  EXPECT_EQ(s.Width, 250);
  EXPECT_EQ(s.Height, 100);
  EXPECT_TRUE(s.Visible);
  EXPECT_EQ(s.Brush().Color, s.StdColor);
  EXPECT_EQ(s.Pen().Color, clWhite);
  ASSERT_EQ(s.IPoints.size(), 4u);
  EXPECT_EQ(s.IPoints[2].X, 250);
  EXPECT_EQ(s.IPoints[2].Y, 100);
  EXPECT_FALSE(other.Visible);
  EXPECT_EQ(NumConductorLevels, 2);
  // Five level prisms, the closed top and bottom, then the two shapes: a sheet on the planar
  // level, the via level with its layer's thickness.
  ASSERT_EQ(FmEditShape.Prisms.size(), 9u);
  EXPECT_DOUBLE_EQ(FmEditShape.Prisms[7].t, 1e-10);
  EXPECT_DOUBLE_EQ(FmEditShape.Prisms[8].t, std::max(HLayer[CurrentDLayer - 1], 1e-6));

  FmEditShape.ShowAlllayers1Click();
  EXPECT_TRUE(other.Visible);
  EXPECT_EQ(other.Brush().Color, other.UnselColor);
  EXPECT_EQ(other.Pen().Color, clYellow);
}

// A redraw changes no reference plane of a side without ports (the port edit that leaves a side
// without ports clears it); it draws the planes and the ports.
TEST_F(EditorTest, DrawShapesDrawsReferencePlanesAndPortsAndKeepsTheDistances) {
  DeEmbDistance = {1e-4, 1e-4, 1e-4, 1e-4};
  TMyShape& s = AddRect(0, 0.4e-3, 0.5e-3, 0.2e-3, CurrentDLayer);
  ListaPorte.push_back(std::make_unique<TEdgePort>());
  s.PortL = 0;
  FmEditShape.DrawShapes(false);
  EXPECT_EQ(DeEmbDistance, (std::array<double, 4>{1e-4, 1e-4, 1e-4, 1e-4}));
  ASSERT_EQ(FmEditShape.ShapeLines.size(), 1u);
  const TCanvasLine& plane = FmEditShape.ShapeLines[0];
  EXPECT_EQ(plane.X0, 50); // 0.1 mm of 500 px per mm
  EXPECT_EQ(plane.Y0, 160);
  EXPECT_EQ(plane.Y1, 240);
  const TEdgePort& p = *ListaPorte[0];
  EXPECT_EQ(p.Hint, "P 1");
  EXPECT_TRUE(p.Visible);
  EXPECT_EQ(p.Left, 0);
  EXPECT_EQ(p.Top, 200 - 10);
  EXPECT_EQ(p.Brush.Color, clGreen);

  // A plane beyond the conductor moves to its far edge, with a warning, once.
  DeEmbDistance[0] = 2e-3;
  FmEditShape.DrawShapes(false);
  EXPECT_DOUBLE_EQ(DeEmbDistance[0], 0.5e-3);
  FmEditShape.DrawShapes(false);
  EXPECT_EQ(dialogs_.Texts().size(), 1u);
}

TEST_F(EditorTest, MeshLinesAreDrawnUntilTheNextRedraw) {
  TMyShape& s = AddRect(0.25e-3, 0.25e-3, 0.5e-3, 0.25e-3, CurrentDLayer);
  s.BorderxL = s.Posx, s.BorderxR = s.Posx + s.Dimx, s.BorderyT = s.Posy, s.BorderyB = s.Posy + s.Dimz;
  s.FracLambdax = s.FracLambdaz = 0.05e-3;
  MeshLayout();
  ASSERT_FALSE(MeshDrawing.empty());
  for (const TMeshStroke& m : MeshDrawing) {
    EXPECT_GE(m.X0, 125);
    EXPECT_LE(m.X1, 375);
    EXPECT_GE(m.Z0, 100);
    EXPECT_LE(m.Z1, 200);
  }
  FmEditShape.DrawShapes(false);
  EXPECT_TRUE(MeshDrawing.empty());
}

// Cells of 1 um in a 1 mm box are more than 400 to the box: outlined in red. A rectangle's
// outline follows the mesh warnings; a polygon's, and those the generators of the older formats
// draw, stay while the warnings are switched off.
TEST_F(EditorTest, CellsTooSmallForTheBoxAreOutlinedRed) {
  const auto rectangle = [] { AddBorderedRect(0.25e-3, 0.25e-3, 2e-6, 2e-6, 1e-6); };
  const auto polygon = [] { AddSquarePolygon(0.25e-3, 0.25e-3, 0.004e-3, 1e-6); };
  const auto redStrokes = [] {
    return std::count_if(MeshDrawing.begin(), MeshDrawing.end(),
                         [](const TMeshStroke& m) { return m.Color == clRed; });
  };
  const struct {
    const char* name;
    int fileVersion;
    std::function<void()> add;
    bool outlinedWhileWarningsAreOff;
  } cases[] = {
      {"rectangle", 15, rectangle, false},           {"polygon", 15, polygon, true},
      {"rectangle of format 7", 7, rectangle, true}, {"polygon of format 7", 7, polygon, true},
      {"shape of format 6", 6, rectangle, true},     {"shape of format 4", 4, rectangle, true},
  };
  const int version = FileVersion;
  for (const auto& c : cases)
    for (const bool disabled : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (disabled ? ", warnings off" : ", warnings on"));
      ListaOggetti.clear();
      c.add();
      FileVersion = c.fileVersion;
      DisableMeshWarnings1Checked = disabled;
      FmEditShape.DrawShapes(false);
      MeshLayout();
      EXPECT_EQ(redStrokes() > 0, !disabled || c.outlinedWhileWarningsAreOff);
    }
  FileVersion = version;
}

// The current generators draw their mesh in white; those of the older formats in black, on the
// current layer as after a red outline.
TEST_F(EditorTest, OlderFormatsDrawTheirMeshInBlack) {
  const auto rectangle = [] { AddBorderedRect(0.25e-3, 0.25e-3, 0.5e-3, 0.25e-3, 0.05e-3); };
  const auto polygon = [] { AddSquarePolygon(0.25e-3, 0.25e-3, 0.25e-3, 0.05e-3); };
  const struct {
    int fileVersion;
    std::function<void()> add;
    TColor pen;
  } cases[] = {{15, rectangle, clWhite}, {15, polygon, clWhite},  {7, rectangle, clBlack},
               {7, polygon, clBlack},    {6, rectangle, clBlack}, {4, rectangle, clBlack}};
  const int version = FileVersion;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileVersion);
    ListaOggetti.clear();
    c.add();
    FileVersion = c.fileVersion;
    FmEditShape.DrawShapes(false);
    MeshLayout();
    ASSERT_FALSE(MeshDrawing.empty());
    for (const TMeshStroke& m : MeshDrawing)
      EXPECT_EQ(m.Color, c.pen);
  }
  FileVersion = version;
}

TEST_F(EditorTest, ARemovedShapeLeavesSelectionClipboardAndUndoRecords) {
  TFmEditShape& e = FmEditShape;
  TMyShape& s = AddRect(0, 0, 1e-4, 1e-4, CurrentDLayer);
  e.GroupOfShapes.ListofShapes().push_back(&s);
  e.ClipboardShape = &s;
  e.PushEvent(TEEventType::eModifyGroupShapes, &s, 0);
  NotifyShapeRemoving(&s);
  EXPECT_TRUE(e.GroupOfShapes.ListofShapes().empty());
  // The clipboard keeps what was copied, as its own copy.
  ASSERT_NE(e.ClipboardShape, nullptr);
  EXPECT_NE(e.ClipboardShape, &s);
  EXPECT_DOUBLE_EQ(e.ClipboardShape->Dimx, 1e-4);
  EXPECT_EQ(e.Undo.StackListaEvents.front().modiObj, nullptr);
}

// The box dialog's unit names every length field and label: an opened file brings its own.
TEST_F(EditorTest, AnOpenedProjectShowsItsLengthUnit) {
  const TempFolder folder;
  setenv("QUELMAR_CONFIG_DIR", folder.Path().c_str(), 1);
  AddRect(0.25e-3, 0.25e-3, 0.5e-3, 0.25e-3, CurrentDLayer);
  const std::string name = folder.Path("mm.kvx");
  LengthUnit = 0.001;
  ASSERT_TRUE(SaveFile(name));
  DLGBoxDim.ComboBox1ItemIndex = 3; // "um"
  ASSERT_TRUE(OpenFile(name, projectServices_));
  EXPECT_DOUBLE_EQ(LengthUnit, 0.001);
  EXPECT_EQ(DLGBoxDim.UnitName(), "mm");
}

TEST_F(EditorTest, AnOpenedProjectGetsItsTabsOneSnapshotAndIsDrawn) {
  const TempFolder folder;
  setenv("QUELMAR_CONFIG_DIR", folder.Path().c_str(), 1); // the recent-files list goes there
  AddRect(0.25e-3, 0.25e-3, 0.5e-3, 0.25e-3, CurrentDLayer);
  AddRect(0, 0, 0.1e-3, 0.1e-3, CurrentDLayer - 1);
  const std::string name = folder.Path("two.kvx");
  ASSERT_TRUE(SaveFile(name));
  ListaOggetti.clear();
  FmEditShape.PushListeOggetti();
  FmEditShape.PushListeOggetti();
  ASSERT_TRUE(OpenFile(name, projectServices_));
  const TFmEditShape& e = FmEditShape;
  EXPECT_EQ(static_cast<int>(e.TabControl1Tabs.size()), NSubs - 3);
  EXPECT_EQ(e.TabControl1TabIndex, 0);
  EXPECT_EQ(CurrentDLayer, NSubs - 2);
  EXPECT_EQ(e.Undo.Count(), 1); // the first edit of an opened project can be undone
  EXPECT_FALSE(e.Control("Undo1").Enabled);
  ASSERT_FALSE(ListaOggetti.empty());
  int levels = 1;
  for (const auto& s : ListaOggetti) {
    levels = std::max(levels, NSubs - s->DLayer - 1);
    EXPECT_EQ(s->Visible, s->DLayer == CurrentDLayer);
    EXPECT_EQ(s->Left, RoundHalfEven(s->Posx * e.Canvas.Width / BoxDimX));
  }
  EXPECT_EQ(NumConductorLevels, levels);
}

} // namespace
} // namespace quelmar

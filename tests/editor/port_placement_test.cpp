// Port placement by the four port tools, the redraw that keeps ports on their shapes, deletion with
// renumbering, and the port pop-up commands. The editor's picture is 500 x 400 pixels over a
// 1 mm x 1 mm box, so 1 pixel is 2 um across and 2.5 um down.
#include <array>
#include <set>

#include "editor_fixture.h"
#include "platform/message_log.h"
#include "project/material_dialog.h"
#include "project/project_state.h"
#include "run_verdict.h"

namespace quelmar {
namespace {

constexpr const char* kRefusal =
    "In order to add an edge port you have to click over a conductor completely sharing at least one side "
    "with the enclosure; additionally no more than one port PER SIDE can be added to a SINGLE object; click "
    "near the enclosure at the desired side";

class PortTest : public EditorTest {
protected:
  // Every port is held by exactly one shape slot, and every slot names an existing port; labels
  // follow the list positions.
  static void ExpectSlotsMatchPorts() {
    std::multiset<int> held;
    for (const auto& s : ListaOggetti)
      for (int slot :
           {s->PortL, s->PortR, s->PortT, s->PortB, s->ViaPort, s->InternalPortV, s->InternalPortH})
        if (slot != -1) held.insert(slot);
    ASSERT_EQ(held.size(), ListaPorte.size());
    for (int i = 0; i < static_cast<int>(ListaPorte.size()); ++i) {
      EXPECT_EQ(held.count(i), 1u) << "port index " << i;
      EXPECT_EQ(ListaPorte[static_cast<std::size_t>(i)]->Hint, "P " + std::to_string(i + 1));
    }
  }
  TMyShape& Strip(double x, double z, double dx, double dz) {
    TMyShape& s = AddRect(x, z, dx, dz, CurrentDLayer);
    FmEditShape.DrawShapes(false);
    return s;
  }
};

// The edge tool by click position and wall, on a strip from the left to the right wall
// (500 x 80 px at z 160..240 px) and on a square in the top-left corner (100 x 80 px).
TEST_F(PortTest, EdgeToolChoosesTheFirstNearSideOnAWall) {
  struct Case {
    const char* name;
    bool corner; // the corner square instead of the strip
    int x, y;
    int side; // -1 refused
    int top, left;
  };
  const Case cases[] = {
      {"left, at 50 px", false, 50, 40, 0, 190, 0},
      {"51 px is not near the left", false, 51, 40, -1, 0, 0},
      {"right", false, 450, 40, 1, 190, 480},
      {"top of the corner square", true, 60, 50, 2, 0, 40},
      {"left of the corner square wins over top", true, 10, 10, 0, 30, 0},
      {"bottom side off the wall", true, 60, 70, -1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListaOggetti.clear();
    ListaPorte.clear();
    dialogs_.Clear();
    TMyShape& s = c.corner ? Strip(0, 0, 0.2e-3, 0.2e-3) : Strip(0, 0.4e-3, 1e-3, 0.2e-3);
    FmEditShape.ToolBAddPortClick();
    const bool placed = FmEditShape.AddPort(s, c.x, c.y);
    ASSERT_EQ(placed, c.side >= 0);
    if (!placed) {
      EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{kRefusal});
      EXPECT_TRUE(FmEditShape.EdgePortTool); // armed until a port is placed
      EXPECT_TRUE(ListaPorte.empty());
      continue;
    }
    const TEdgePort& p = *ListaPorte.at(0);
    const int slots[4] = {s.PortL, s.PortR, s.PortT, s.PortB};
    EXPECT_EQ(slots[c.side], 0);
    EXPECT_EQ(p.kind, TKindPort::kEdge);
    EXPECT_EQ(p.Horizontal, c.side < 2);
    EXPECT_EQ(p.Orientation, c.side == 0 || c.side == 2);
    EXPECT_EQ(p.Top, c.top);
    EXPECT_EQ(p.Left, c.left);
    EXPECT_EQ(p.Hint, "P 1");
    EXPECT_EQ(p.Layer, NSubs - CurrentDLayer - 1);
    EXPECT_FALSE(FmEditShape.PortToolArmed());
    EXPECT_TRUE(ProjectModified());
  }
}

TEST_F(PortTest, NarrowShapeTakesTheLeftWallThenTheRight) {
  FmEditShape.SetPanelSize(85, 410); // an 80-pixel picture: every click is near both sides
  TMyShape& s = Strip(0, 0.4e-3, 1e-3, 0.2e-3);
  for (int expectedSide : {0, 1}) {
    FmEditShape.ToolBAddPortClick();
    ASSERT_TRUE(FmEditShape.AddPort(s, 40, 10));
    EXPECT_EQ(expectedSide == 0 ? s.PortL : s.PortR, expectedSide);
  }
  ExpectSlotsMatchPorts();
}

TEST_F(PortTest, RefusesShapesWithoutAWallEdgeAndActiveBricks) {
  // A triangle that meets the left wall at one vertex only: Posx is 0 but no edge lies there.
  TMyShape& tri = Strip(0, 0, 0.5e-3, 0.5e-3);
  tri.SetShape(TNewShapeType::stNPolygon);
  tri.RPoints = {{0, 0.25e-3}, {0.5e-3, 0}, {0.5e-3, 0.5e-3}};
  tri.SetnumPoints(3);
  FmEditShape.DrawShapes(false);
  FmEditShape.ToolBAddPortClick();
  EXPECT_FALSE(FmEditShape.AddPort(tri, 5, 100));
  TMyShape& brick = Strip(0, 0.6e-3, 1e-3, 0.2e-3);
  brick.SetActive(true);
  EXPECT_FALSE(FmEditShape.AddPort(brick, 5, 10));
  EXPECT_EQ(dialogs_.Texts(),
            (std::vector<std::string>{kRefusal, "Cannot add ports directly to an active brick"}));
  EXPECT_TRUE(ListaPorte.empty());
  EXPECT_EQ(tri.PortL, -1);
}

// A side on its wall by the wall tolerance (1e-5 of the box, on either side of the wall) takes an
// edge port and keeps it on every redraw, as the mesh puts the port's cells on that wall; a side
// further from its wall refuses one, and loses the one it had once moved there. (A left or top
// port was kept only at exactly 0, so 1e-25 m lost it, a right or bottom one only within 1e-9 m:
// a line typed 1e-8 m short of a wall computed as a one-port and was saved so.)
TEST_F(PortTest, SidesOnTheirWallsByTheWallToleranceTakeAndKeepTheirPorts) {
  const struct {
    const char* name;
    double gap; // [m] between each side and its wall, the box being 1 mm square
    bool onWall;
  } cases[] = {
      {"1e-25 m inside", 1e-25, true},
      {"5e-6 of the box inside", 5e-9, true},
      {"5e-6 of the box beyond", -5e-9, true},
      {"1e-4 of the box inside", 1e-7, false},
  };
  // Near the left, right, top and bottom side of a shape filling the 500 x 400 px picture.
  const int clicks[4][2] = {{10, 200}, {490, 200}, {250, 10}, {250, 390}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ListaOggetti.clear();
    ListaPorte.clear();
    dialogs_.Clear();
    const double size = 1e-3 - 2 * c.gap;
    TMyShape& s = Strip(c.gap, c.gap, size, size);
    for (const auto& [x, y] : clicks) {
      FmEditShape.ToolBAddPortClick();
      EXPECT_EQ(FmEditShape.AddPort(s, x, y), c.onWall) << x << ", " << y;
    }
    if (!c.onWall) {
      // Placed on the shape typed to the walls, then moved off them.
      s.Posx = s.Posy = 0;
      s.Dimx = s.Dimz = 1e-3;
      s.AssignItsRect();
      FmEditShape.DrawShapes(false);
      for (const auto& [x, y] : clicks) {
        FmEditShape.ToolBAddPortClick();
        ASSERT_TRUE(FmEditShape.AddPort(s, x, y));
      }
      s.Posx = s.Posy = c.gap;
      s.Dimx = s.Dimz = size;
      s.AssignItsRect();
    }
    FmEditShape.DrawShapes(false);
    EXPECT_EQ(ListaPorte.size(), c.onWall ? 4u : 0u);
    EXPECT_EQ((std::array<int, 4>{s.PortL, s.PortR, s.PortT, s.PortB}),
              c.onWall ? (std::array<int, 4>{0, 1, 2, 3}) : (std::array<int, 4>{-1, -1, -1, -1}));
    ExpectSlotsMatchPorts();
  }
}

TEST_F(PortTest, ViaAndInternalPortsOnePerShape) {
  TMyShape& a = Strip(0.2e-3, 0.2e-3, 0.4e-3, 0.4e-3); // 200 x 160 px at (100, 80)
  FmEditShape.ToolBAddViaPortClick();
  ASSERT_TRUE(FmEditShape.AddPort(a, 7, 9));
  const TEdgePort& via = *ListaPorte.at(0);
  EXPECT_EQ(via.kind, TKindPort::kVia);
  EXPECT_EQ(via.Top, 80 + 80 - 10);
  EXPECT_EQ(via.Left, 100 + 100 - 10);
  // Level 3 is not above a closed bottom wall's first level: the two warning lines.
  ASSERT_GE(FmEvents.Memo1.Lines.Count(), 2);
  EXPECT_EQ(FmEvents.Memo1.Lines[FmEvents.Memo1.Lines.Count() - 1],
            "If no reference to ground does exist, the added via port may be ill-defined");
  FmEditShape.ToolBAddViaPortClick();
  EXPECT_FALSE(FmEditShape.AddPort(a, 7, 9));

  FmEditShape.ToolBAddInternalVPortClick();
  ASSERT_TRUE(FmEditShape.AddPort(a, 50, 40));
  const TEdgePort& v = *ListaPorte.at(1);
  EXPECT_EQ(v.kind, TKindPort::kInternal);
  EXPECT_FALSE(v.Horizontal);
  EXPECT_TRUE(v.Orientation);
  EXPECT_DOUBLE_EQ(v.PosInHostCond, 40 * 1e-3 / 400); // the click's depth below the shape's top
  EXPECT_EQ(a.InternalPortV, 1);
  // After a placement no tool is armed: the next click places nothing.
  EXPECT_FALSE(FmEditShape.PortToolArmed());
  EXPECT_FALSE(FmEditShape.AddPort(a, 60, 40));
  FmEditShape.ToolBAddInternalHPortClick();
  EXPECT_FALSE(FmEditShape.AddPort(a, 50, 40)); // one internal port per shape, either direction
  EXPECT_TRUE(FmEditShape.InternalHPortTool);   // a refusal leaves the tool armed
  ExpectSlotsMatchPorts();
}

TEST_F(PortTest, WaveguideCalibrationOnlyWithTwoPorts) {
  TMyShape& s = Strip(0, 0.4e-3, 1e-3, 0.2e-3);
  TMyShape& t = Strip(0, 0, 1e-3, 0.1e-3);
  const std::pair<TMyShape*, int> clicks[] = {{&s, 10}, {&s, 490}, {&t, 10}};
  const bool enabled[] = {false, true, false};
  for (int k = 0; k < 3; ++k) {
    FmEditShape.ToolBAddPortClick();
    ASSERT_TRUE(FmEditShape.AddPort(*clicks[k].first, clicks[k].second, 10));
    EXPECT_EQ(FmEditShape.Control("TBWvGCal").Enabled, enabled[k]);
    EXPECT_EQ(ProjectView.WaveguideCalibrationEnabled, enabled[k]);
  }
}

// Deleting port number 2 of four: numbers 3 and 4 become 2 and 3, the slot that held it is freed.
TEST_F(PortTest, DeletePortRenumbersSlotsAndLabels) {
  TMyShape& a = Strip(0, 0, 1e-3, 0.2e-3);
  TMyShape& b = Strip(0, 0.6e-3, 1e-3, 0.4e-3);
  const std::pair<TMyShape*, std::pair<int, int>> clicks[] = {
      {&a, {10, 40}}, {&a, {490, 40}}, {&b, {10, 100}}, {&b, {200, 150}}};
  for (const auto& [shape, at] : clicks) {
    FmEditShape.ToolBAddPortClick();
    ASSERT_TRUE(FmEditShape.AddPort(*shape, at.first, at.second));
  }
  ASSERT_EQ(b.PortB, 3);
  FmEditShape.DeletePort(1);
  EXPECT_EQ(a.PortL, 0);
  EXPECT_EQ(a.PortR, -1);
  EXPECT_EQ(b.PortL, 1);
  EXPECT_EQ(b.PortB, 2);
  ExpectSlotsMatchPorts();
  FmEditShape.DeletePort(-1);
  FmEditShape.DeletePort(7);
  EXPECT_EQ(ListaPorte.size(), 3u);
}

// A moved or shrunk shape loses the ports that no longer fit: edge ports silently, an internal
// port outside the shape with a message. The via port always stays.
TEST_F(PortTest, RedrawRemovesPortsThatNoLongerFit) {
  TMyShape& s = Strip(0, 0.4e-3, 1e-3, 0.2e-3);
  for (auto [arm, x, y] : {std::tuple{&TFmEditShape::ToolBAddPortClick, 10, 10},
                           std::tuple{&TFmEditShape::ToolBAddPortClick, 490, 10},
                           std::tuple{&TFmEditShape::ToolBAddInternalHPortClick, 400, 10}}) {
    (FmEditShape.*arm)();
    ASSERT_TRUE(FmEditShape.AddPort(s, x, y));
  }
  s.Dimx = 0.5e-3; // the right end leaves the wall and the internal port's line leaves the shape
  s.AssignItsRect();
  dialogs_.Clear();
  FmEditShape.DrawShapes(false);
  EXPECT_EQ(s.PortL, 0);
  EXPECT_EQ(s.PortR, -1);
  EXPECT_EQ(s.InternalPortH, -1);
  EXPECT_EQ(dialogs_.Texts(),
            std::vector<std::string>{"Misplaced internal port (cannot be at the edge of the "
                                     "box and must be inside a shape) will be removed"});
  ExpectSlotsMatchPorts();
}

// Clearing collinear vertices before a port keeps the texts of the vertices that remain.
TEST_F(PortTest, CollinearCleanUpKeepsVertexTexts) {
  TMyShape& s = Strip(0, 0, 0.5e-3, 0.5e-3);
  s.SetShape(TNewShapeType::stNPolygon);
  s.RPoints = {{0, 0}, {0.25e-3, 0}, {0.5e-3, 0}, {0.5e-3, 0.5e-3}, {0, 0.5e-3}};
  s.SetnumPoints(5);
  s.SPoints = {{"", ""}, {"m", ""}, {"w", ""}, {"w", "h"}, {"", "h"}};
  FmEditShape.DrawShapes(false);
  dialogs_.QueueAnswer(mrOk);
  FmEditShape.ToolBAddPortClick();
  ASSERT_TRUE(FmEditShape.AddPort(s, 10, 100));
  ASSERT_EQ(s.numPoints(), 4);
  const std::vector<std::pair<std::string, std::string>> kept{{"", ""}, {"w", ""}, {"w", "h"}, {"", "h"}};
  ASSERT_EQ(s.SPoints.size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(std::pair(s.SPoints[i].x, s.SPoints[i].y), kept[i]) << "vertex " << i;
}

TEST_F(PortTest, PopupActsOnTheSelectedPort) {
  TMyShape& s = Strip(0, 0.4e-3, 1e-3, 0.2e-3);
  for (int x : {10, 490}) {
    FmEditShape.ToolBAddPortClick();
    ASSERT_TRUE(FmEditShape.AddPort(s, x, 10));
  }
  const int snapshots = FmEditShape.Undo.Count();
  FmEditShape.DeletePort1Click(); // nothing selected: nothing happens
  EXPECT_EQ(ListaPorte.size(), 2u);
  ListaPorte[0]->Tag = 1;
  FmEditShape.DeletePort1Click();
  EXPECT_EQ(ListaPorte.size(), 1u);
  EXPECT_EQ(s.PortR, 0);
  EXPECT_EQ(FmEditShape.Undo.Count(), snapshots + 1);
}

// The reference plane of a right-wall port through the material window's distance guise.
TEST_F(PortTest, ReferencePlaneStoresTheDistanceOfItsWallOnly) {
  TMyShape& s = Strip(0, 0.4e-3, 1e-3, 0.2e-3);
  for (int x : {10, 490}) {
    FmEditShape.ToolBAddPortClick();
    ASSERT_TRUE(FmEditShape.AddPort(s, x, 10));
  }
  ListaPorte[1]->Tag = 1;
  struct Case {
    const char* name;
    const char* text; // typed distance, nullptr: not edited
    bool boxOption;   // another calibration box chosen (the window sets it at once)
    int result;
    double distance; // [display units] afterwards
    bool invalidated;
  };
  const Case cases[] = {{"OK without an edit", nullptr, false, mrOk, 0.25, false},
                        {"a negative distance", "-0.5", false, mrOk, 0.5, true},
                        {"Cancel after a box option", "7", true, mrCancel, 0.25, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeEmbDistance = {1e-6, 0.25 * LengthUnit, 3e-6, 4e-6};
    TRunVerdictForTests::SetResultsValid(true);
    ResultFrequencyCount = 5;
    FmEvents.Memo1.Lines.Add("old remark");
    std::string caption;
    FmEditShape.ShowReferencePlaneDialog = [&](TResistDlg1& d) {
      caption = d.Caption;
      EXPECT_EQ(d.EResistivity, "0.25");
      EXPECT_TRUE(d.PanelCalibrationVisible);
      if (c.text) d.EResistivity = c.text, d.LocalModified = true;
      if (c.boxOption) RadioCalibrationIndex = (RadioCalibrationIndex + 1) % 3;
      return c.result;
    };
    const int calibration = RadioCalibrationIndex;
    FmEditShape.Referenceplane1Click();
    RadioCalibrationIndex = calibration;
    EXPECT_EQ(caption, "Plane reference distance for Right Ports");
    EXPECT_DOUBLE_EQ(DeEmbDistance[1], c.distance * LengthUnit);
    EXPECT_EQ(DeEmbDistance[0], 1e-6);
    EXPECT_EQ(ResultsValid(), !c.invalidated);
    EXPECT_EQ(ResultFrequencyCount, c.invalidated ? 0 : 5);
    EXPECT_FALSE(ResistDlg1.PanelCalibrationVisible);
    if (c.invalidated) {
      EXPECT_EQ(FmEvents.Memo1.Lines.Count(), 0);
    }
  }
}

TEST_F(PortTest, ReferencePlaneOfAnInternalPortOpensNothing) {
  TMyShape& s = Strip(0.2e-3, 0.2e-3, 0.4e-3, 0.4e-3);
  FmEditShape.ToolBAddInternalHPortClick();
  ASSERT_TRUE(FmEditShape.AddPort(s, 50, 50));
  ListaPorte[0]->Tag = 1;
  bool shown = false;
  FmEditShape.ShowReferencePlaneDialog = [&](TResistDlg1&) { return shown = true, mrOk; };
  FmEditShape.Referenceplane1Click();
  EXPECT_FALSE(shown);
  EXPECT_EQ(dialogs_.Texts().back(),
            "Reference plane for via port is via port itself; no calibration implemented");
}

} // namespace
} // namespace quelmar
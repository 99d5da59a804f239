// Real pointer and key events on the editor's canvas reach the model: the read-out follows the
// pointer, a press and release on the bare picture is one canvas click, a rectangle is drawn with
// two clicks, pressed, dragged in drag mode, moved by keys and deleted, the tool bar docks where
// it is dropped, and the port tools armed from the tool bar and the menu place numbered ports
// where the shapes are pressed.
#include <QLabel>
#include <QStatusBar>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "editor/edit_shape_window.h"
#include "editor/pointer_tools.h"
#include "editor/rectangle_tool.h"
#include "editor/ui/edit_form.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

class CanvasTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    ListaOggetti.clear();
    FmEditShape.FormCreate();
    form_ = std::make_unique<EditForm>();
    form_->resize(800, 600);
    form_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
  }
  void TearDown() override {
    form_.reset();
    ListaOggetti.clear();
    ListaPorte.clear();
    SetDialogService(previous_);
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
  std::unique_ptr<EditForm> form_;
};

TEST_F(CanvasTest, PointerEventsTrackSnapAndClickThroughTheModel) {
  EditForm& form = *form_;
  QWidget* panel = form.Panel1();
  TFmEditShape& e = FmEditShape;
  FitInGrid = true;
  form.Action("ToolBMeasure")->trigger();
  ASSERT_TRUE(e.MeasureTool);
  QTest::mouseMove(panel, QPoint(39, 45));
  EXPECT_EQ(e.CursorX, SnapToGrid(39, e.Canvas.Width, GridX));
  EXPECT_EQ(e.CursorY, SnapToGrid(45, e.Canvas.Height, GridZ));
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(39, 45));
  EXPECT_TRUE(e.MeasureStarted);
  QTest::mouseMove(panel, QPoint(200, 150));
  const QString status = form.findChild<QStatusBar*>("StatusBar1")->findChildren<QLabel*>().at(0)->text();
  EXPECT_TRUE(status.contains(" Distance= ")) << status.toStdString();
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(200, 150));
  EXPECT_FALSE(e.MeasureTool);
  EXPECT_FALSE(form.Action("ToolBMeasure")->isChecked());
}

TEST_F(CanvasTest, DrawSelectDragMoveByKeysDeleteAndDockTheToolBar) {
  EditForm& form = *form_;
  QWidget* panel = form.Panel1();
  TFmEditShape& e = FmEditShape;
  FitInGrid = false;
  form.Action("ToolBConductor")->trigger();
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(100, 100));
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(200, 150));
  ASSERT_EQ(ListaOggetti.size(), 1u);
  TMyShape& s = *ListaOggetti[0];
  EXPECT_EQ(s.Left, 100);
  EXPECT_EQ(s.Width, 100);

  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(150, 120));
  EXPECT_EQ(s.Tag, 1);
  EXPECT_TRUE(form.Action("Copy1")->isEnabled());

  form.Action("ToolBMoveShp")->trigger();
  ASSERT_TRUE(e.DragModeOn);
  QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(150, 120));
  QTest::mouseMove(panel, QPoint(170, 140));
  QTest::mouseMove(panel, QPoint(180, 150));
  QTest::mouseRelease(panel, Qt::LeftButton, {}, QPoint(180, 150));
  EXPECT_EQ(s.Left, 130);
  EXPECT_EQ(s.Top, 130);

  const double x = s.Posx;
  QTest::keyClick(panel, Qt::Key_Right);
  EXPECT_GT(s.Posx, x);
  QTest::keyClick(panel, Qt::Key_Delete);
  EXPECT_TRUE(ListaOggetti.empty());

  // The tool bar dragged by its free end and dropped at the window's left edge docks there.
  auto* bar = form.findChild<QToolBar*>("ToolBar1");
  const QPoint grip(bar->width() - 3, bar->height() / 2);
  QTest::mousePress(bar, Qt::LeftButton, {}, grip);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFrom(&form, QPoint(3, 300)));
  EXPECT_EQ(e.ToolBarDock, TFmEditShape::TDock::alLeft);
  EXPECT_EQ(bar->orientation(), Qt::Vertical);
  QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 3));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, bar->mapFrom(&form, QPoint(400, 20)));
  EXPECT_EQ(e.ToolBarDock, TFmEditShape::TDock::alTop);
  EXPECT_EQ(bar->orientation(), Qt::Horizontal);
}

// The rectangle tool draws by two clicks or by one press-drag-release; a drag takes its two ends
// as opposite corners in any direction, and the armed tool says how to draw after the read-out.
TEST_F(CanvasTest, RectangleByTwoClicksOrByADragInAnyDirection) {
  struct Case {
    const char* name;
    bool drag;
    QPoint from, to;
  };
  const Case cases[] = {
      {"two clicks", false, {100, 100}, {200, 150}},
      {"drag down right", true, {100, 100}, {200, 150}},
      {"drag up left", true, {200, 150}, {100, 100}},
      {"drag down left", true, {200, 100}, {100, 150}},
  };
  EditForm& form = *form_;
  QWidget* panel = form.Panel1();
  QLabel* status = form.findChild<QStatusBar*>("StatusBar1")->findChildren<QLabel*>().at(0);
  FitInGrid = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListaOggetti.clear();
    form.Action("ToolBConductor")->trigger();
    ASSERT_TRUE(FmEditShape.RectangleTool);
    QTest::mouseMove(panel, QPoint(60, 60));
    EXPECT_TRUE(status->text().contains(RectangleToolHint)) << status->text().toStdString();
    if (c.drag) {
      QTest::mousePress(panel, Qt::LeftButton, {}, c.from);
      QTest::mouseMove(panel, (c.from + c.to) / 2);
      QTest::mouseMove(panel, c.to);
      QTest::mouseRelease(panel, Qt::LeftButton, {}, c.to);
    } else {
      QTest::mouseClick(panel, Qt::LeftButton, {}, c.from);
      EXPECT_TRUE(FmEditShape.RectangleStarted); // a click on the spot waits for the second corner
      QTest::mouseClick(panel, Qt::LeftButton, {}, c.to);
    }
    ASSERT_EQ(ListaOggetti.size(), 1u);
    const TMyShape& s = *ListaOggetti[0];
    EXPECT_EQ(s.Left, 100);
    EXPECT_EQ(s.Top, 100);
    EXPECT_EQ(s.Width, 100);
    EXPECT_EQ(s.Height, 50);
    EXPECT_FALSE(FmEditShape.RectangleTool);
  }
}

// The desktop's usual keys act in the editor beside its own: Ctrl+Z and Alt+Backspace undo,
// Ctrl+Shift+Z redoes, Delete removes the selected shape, F5 computes; Ctrl+A stays "Show All
// layers" and the specified keys stay first.
TEST_F(CanvasTest, DesktopShortcutsBesideTheSpecifiedOnes) {
  EditForm& form = *form_;
  struct Case {
    const char* action;
    std::vector<QKeySequence> keys;
  };
  const Case cases[] = {
      {"Undo1", {QKeySequence("Alt+Backspace"), QKeySequence("Ctrl+Z")}},
      {"Redo1", {QKeySequence("Shift+Alt+Backspace"), QKeySequence("Ctrl+Shift+Z")}},
      {"Removeconductor1", {QKeySequence(Qt::Key_Delete)}},
      {"Computation1", {QKeySequence(Qt::Key_F5)}},
      {"ShowAlllayers1", {QKeySequence("Ctrl+A")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    ASSERT_NE(form.Action(c.action), nullptr);
    EXPECT_EQ(form.Action(c.action)->shortcuts(), QList<QKeySequence>(c.keys.begin(), c.keys.end()));
  }

  // Draw two rectangles, undo the second with Ctrl+Z, redo it with Ctrl+Shift+Z.
  QWidget* panel = form.Panel1();
  FitInGrid = false;
  for (int y : {100, 200}) {
    form.Action("ToolBConductor")->trigger();
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(100, y));
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(200, y + 50));
  }
  ASSERT_EQ(ListaOggetti.size(), 2u);
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  panel->setFocus();
  QTest::keyClick(panel, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(ListaOggetti.size(), 1u);
  QTest::keyClick(panel, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(ListaOggetti.size(), 2u);
}

// On a planar level a strip from wall to wall takes an edge port pressed near its left end and a
// horizontal internal port where it is pressed; a patch away from the walls refuses the edge port
// (the tool stays armed) and takes a vertical internal port; on the via level below, a pad takes
// a via port at its centre. The tools are armed from the tool bar and from the menu, and the
// ports are numbered in the order they were placed.
TEST_F(CanvasTest, PortToolsPlaceNumberedPortsWhereTheShapesArePressed) {
  EditForm& form = *form_;
  QWidget* panel = form.Panel1();
  TFmEditShape& e = FmEditShape;
  const auto addRect = [](double x, double z, double dx, double dz) -> TMyShape& {
    auto s = std::make_unique<TMyShape>();
    s->Posx = x * BoxDimX, s->Posy = z * BoxDimZ, s->Dimx = dx * BoxDimX, s->Dimz = dz * BoxDimZ;
    s->AssignItsRect();
    s->DLayer = CurrentDLayer;
    ListaOggetti.push_back(std::move(s));
    e.SortListaOggetti();
    e.DrawShapes(true);
    for (const auto& shape : ListaOggetti)
      if (shape->Posx == x * BoxDimX && shape->Posy == z * BoxDimZ) return *shape;
    throw std::logic_error("the rectangle was not added");
  };
  const auto press = [&](const char* command, const QPoint& at) {
    QAction* action = form.Action(command);
    ASSERT_TRUE(action->isEnabled()) << command;
    action->trigger();
    QTest::mouseClick(panel, Qt::LeftButton, {}, at);
  };
  form.findChild<QTabBar*>("TabControlMenu")->setCurrentIndex(1); // "Draw/Edit tools"
  ASSERT_EQ(CurrentDLayer, NSubs - 2);
  TMyShape& strip = addRect(0, 0.6, 1, 0.2);
  TMyShape& patch = addRect(0.2, 0.1, 0.3, 0.3);
  const int W = e.Canvas.Width, H = e.Canvas.Height;
  ASSERT_GT(strip.Height, 40);
  const int stripMid = strip.Top + strip.Height / 2;
  // The edge port sits at the middle of the wall edge: rounded from metres, not from the control.
  const int wallMid = static_cast<int>(std::nearbyint((strip.Posy + strip.Dimz / 2) * H / BoxDimZ));

  press("ToolBAddPort", QPoint(strip.Left + 10, stripMid));
  const int xH = strip.Width * 3 / 4;
  press("AddInternalHPort1", QPoint(strip.Left + xH, stripMid));
  dialogs_.Clear();
  press("ToolBAddPort", QPoint(patch.Left + 10, patch.Top + 10));
  EXPECT_EQ(dialogs_.Texts().size(), 1u); // the refusal
  EXPECT_EQ(ListaPorte.size(), 2u);
  EXPECT_TRUE(form.Action("ToolBAddPort")->isChecked());
  const int yV = patch.Height / 3;
  press("ToolBAddInternalVPort", QPoint(patch.Left + patch.Width / 2 + 15, patch.Top + yV));

  // Layer 2 of the default stack is a via level: only the via tool is offered there.
  form.findChild<QTabBar*>("TabControl1")->setCurrentIndex(1);
  EXPECT_FALSE(form.Action("ToolBAddPort")->isEnabled());
  TMyShape& pad = addRect(0.7, 0.2, 0.1, 0.1);
  press("AddViaport1", QPoint(pad.Left + 3, pad.Top + 3));

  struct Expected {
    TKindPort kind;
    bool horizontal;
    int left, top;
    double posInHost; // [m]
  };
  const Expected expected[] = {
      {TKindPort::kEdge, true, strip.Left, wallMid + e.Canvas.Top - 10, 0},
      {TKindPort::kInternal, true, strip.Left + xH - 10, stripMid - 10,
       static_cast<double>(xH) * BoxDimX / W},
      {TKindPort::kInternal, false, patch.Left + patch.Width / 2 - 10, patch.Top + yV - 10,
       static_cast<double>(yV) * BoxDimZ / H},
      {TKindPort::kVia, false, pad.Left + pad.Width / 2 - 10, pad.Top + pad.Height / 2 - 10, 0},
  };
  ASSERT_EQ(ListaPorte.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const TEdgePort& p = *ListaPorte[i];
    const Expected& x = expected[i];
    EXPECT_EQ(p.Hint, "P " + std::to_string(i + 1)) << i;
    EXPECT_EQ(p.kind, x.kind) << i;
    EXPECT_EQ(p.Horizontal, x.horizontal) << i;
    EXPECT_EQ(p.Left, x.left) << i;
    EXPECT_EQ(p.Top, x.top) << i;
    EXPECT_DOUBLE_EQ(p.PosInHostCond, x.posInHost) << i;
  }
  EXPECT_EQ(strip.PortL, 0);
  EXPECT_EQ(strip.InternalPortH, 1);
  EXPECT_EQ(patch.InternalPortV, 2);
  EXPECT_EQ(pad.ViaPort, 3);

  // A placed port disarms every port tool: the next press places nothing.
  for (const char* button :
       {"ToolBAddPort", "ToolBAddViaPort", "ToolBAddInternalHPort", "ToolBAddInternalVPort"})
    EXPECT_FALSE(form.Action(button)->isChecked()) << button;
  QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(pad.Left + 3, pad.Top + 3));
  EXPECT_EQ(ListaPorte.size(), 4u);
}

// A press a few pixels inside the end of a strip that meets a wall makes the edge port on that
// wall, on either end and whichever way the strip runs.
TEST_F(CanvasTest, EdgePortFromAPressJustInsideTheStripsEnd) {
  EditForm& form = *form_;
  QWidget* panel = form.Panel1();
  TFmEditShape& e = FmEditShape;
  form.findChild<QTabBar*>("TabControlMenu")->setCurrentIndex(1); // "Draw/Edit tools"
  struct Case {
    const char* name;
    double x, z, dx, dz; // of the box
    int side;            // 0 left, 1 right, 2 top, 3 bottom
  };
  const Case cases[] = {
      {"left end", 0, 0.45, 0.4, 0.1, 0},
      {"right end", 0.6, 0.45, 0.4, 0.1, 1},
      {"top end", 0.45, 0, 0.1, 0.4, 2},
      {"bottom end", 0.45, 0.6, 0.1, 0.4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListaOggetti.clear();
    ListaPorte.clear();
    dialogs_.Clear();
    auto shape = std::make_unique<TMyShape>();
    shape->Posx = c.x * BoxDimX, shape->Posy = c.z * BoxDimZ, shape->Dimx = c.dx * BoxDimX,
    shape->Dimz = c.dz * BoxDimZ;
    shape->AssignItsRect();
    shape->DLayer = CurrentDLayer;
    TMyShape& s = *shape;
    ListaOggetti.push_back(std::move(shape));
    e.DrawShapes(true);
    const QPoint mid(s.Left + s.Width / 2, s.Top + s.Height / 2);
    const QPoint at[4] = {{s.Left + 8, mid.y()},
                          {s.Left + s.Width - 1 - 8, mid.y()},
                          {mid.x(), s.Top + 8},
                          {mid.x(), s.Top + s.Height - 1 - 8}};
    form.Action("ToolBAddPort")->trigger();
    ASSERT_TRUE(e.EdgePortTool);
    QTest::mouseMove(panel, at[c.side]);
    QTest::mouseClick(panel, Qt::LeftButton, {}, at[c.side]);
    EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
    const int held[4] = {s.PortL, s.PortR, s.PortT, s.PortB};
    EXPECT_EQ(held[c.side], 0);
    EXPECT_EQ(ListaPorte.size(), 1u);
  }
}

} // namespace
} // namespace quelmar

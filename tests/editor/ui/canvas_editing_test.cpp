// Real pointer and key events on the editor's canvas reach the model: the read-out follows the
// pointer, a press and release on the bare picture is one canvas click, a rectangle is drawn with
// two clicks, pressed, dragged in drag mode, moved by keys and deleted, and the tool bar docks
// where it is dropped.
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include <memory>

#include "editor/edit_shape_window.h"
#include "editor/pointer_tools.h"
#include "editor/ui/edit_form.h"
#include "layout/state.h"
#include "platform/dialogs.h"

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

} // namespace
} // namespace quelmar

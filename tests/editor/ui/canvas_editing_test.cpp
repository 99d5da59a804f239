// Real mouse and key events on the editor's canvas: a rectangle drawn with two clicks, a press
// that selects it, a drag in drag mode, arrow keys, Delete, and the tool bar docked by a drop.
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

#include "editor/edit_shape_window.h"
#include "editor/ui/edit_form.h"
#include "layout/state.h"
#include "platform/dialogs.h"

namespace quelmar {
namespace {

TEST(CanvasEditingTest, DrawSelectDragMoveByKeysAndDeleteWithRealEvents) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  ListaOggetti.clear();
  FmEditShape.FormCreate();
  {
    EditForm form;
    form.resize(800, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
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
    EXPECT_TRUE(e.Control("ToolBCopy").Enabled);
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
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar

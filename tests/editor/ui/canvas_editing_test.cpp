// Real mouse and key events on the editor's canvas: a rectangle drawn with two clicks, a press
// that selects it, a drag in drag mode, arrow keys, and Delete.
#include <QTest>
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
  }
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar

// Real pointer events on the editor's canvas reach the model: the read-out follows the pointer
// in the status bar and a press and release on the bare picture is one canvas click.
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include "editor/edit_shape_window.h"
#include "editor/pointer_tools.h"
#include "editor/ui/edit_form.h"
#include "layout/state.h"
#include "platform/dialogs.h"

namespace quelmar {
namespace {

TEST(CanvasPointerTest, PointerEventsTrackSnapAndClickThroughTheModel) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  FmEditShape.FormCreate();
  {
    EditForm form;
    form.resize(800, 600);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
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
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar

// The editor's window drives its model: tool buttons, menu entries, layer and page tabs reach
// the model's handlers, and what the model changes shows in the widgets.
#include "editor/ui/edit_form.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QTabBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "project/ui/project_windows.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

TEST(EditFormTest, WidgetsDriveTheModelAndShowItsState) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  FmEditShape.FormCreate();
  {
    EditForm form;
    form.resize(800, 600);
    form.show();
    ASSERT_EQ(form.findChild<QTabBar*>("TabControl1")->count(), 2);
    EXPECT_FALSE(form.Action("ToolBUndo")->isEnabled());
    EXPECT_TRUE(form.Action("ToolBNew")->isVisible());
    EXPECT_FALSE(form.Action("ToolBConductor")->isVisible());

    form.findChild<QTabBar*>("TabControlMenu")->setCurrentIndex(1);
    EXPECT_TRUE(form.Action("ToolBZoomArea")->isVisible());
    EXPECT_FALSE(form.Action("ToolBNew")->isVisible());

    form.findChild<QTabBar*>("TabControl1")->setCurrentIndex(1);
    EXPECT_EQ(CurrentDLayer, NSubs - 3);
    EXPECT_FALSE(form.Action("ToolBAddPort")->isEnabled());

    const int width = FmEditShape.Canvas.Width;
    form.Action("ToolBzoom")->trigger();
    EXPECT_TRUE(form.Action("Zoom2001")->isChecked());
    EXPECT_GT(FmEditShape.Canvas.Width, width);
    EXPECT_TRUE(form.findChild<QWidget*>("LowScroll")->isVisible());
    form.Action("ViewAllUnzoom1")->trigger();
    EXPECT_FALSE(form.findChild<QWidget*>("LowScroll")->isVisible());

    // A button whose command does not exist yet stays disabled.
    EXPECT_FALSE(form.Action("ToolBCalculator")->isEnabled());
  }
  SetDialogService(previous);
}

// In the program's frame the substrate button opens the substrate window, as "Analysis and subs.
// Settings" does.
TEST(EditFormTest, SubstrateButtonOpensTheSubstrateWindow) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  FmEditShape.FormCreate(); // on its first page, whatever page an earlier test left it on
  {
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true), {InstallProjectWindows, InstallEditorWindows});
    auto* form = frame.WindowAs<EditForm>("TFmEditShape");
    ASSERT_NE(form, nullptr);
    QAction* button = form->Action("ToolBSUbstrate");
    ASSERT_TRUE(button->isEnabled());
    QString opened;
    QTimer::singleShot(0, [&opened] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        opened = modal->objectName();
        modal->close();
      }
    });
    button->trigger();
    EXPECT_EQ(opened, "DataForm");
  }
  FmMainWindow = TFmMainWindow{};
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar

namespace quelmar {

// Every tool button shows a picture of its own: drawn, and different from every other button's.
TEST(EditFormTest, EveryToolButtonHasItsOwnPicture) {
  EditForm form;
  std::map<QByteArray, std::string> seen;
  for (const std::string& name : ToolBar1Buttons()) {
    SCOPED_TRACE(name);
    QAction* action = form.Action(name);
    ASSERT_NE(action, nullptr);
    const QImage image = action->icon().pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
    const auto [other, fresh] = seen.emplace(bytes, name);
    EXPECT_TRUE(fresh) << "same picture as " << other->second;
  }
}

} // namespace quelmar

// The editor's window drives its model: tool buttons, menu entries, layer and page tabs reach
// the model's handlers, and what the model changes shows in the widgets.
#include "editor/ui/edit_form.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>

#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "editor/edit_shape_window.h"
#include "frame/main_window_model.h"
#include "frame/ui/print_preview_window.h"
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

    // The Help entries of the shapes' and the canvas's pop-up menus open the editor's help.
    std::vector<int> topics;
    FmEditShape.ShowHelp = [&topics](int topic) { topics.push_back(topic); };
    for (QMenu* popup : {form.Panel1()->PopupMenu1, form.Panel1()->PopupMenu2}) {
      ASSERT_NE(popup, nullptr);
      QAction* help = popup->actions().back();
      EXPECT_EQ(help->text(), "Help");
      help->trigger();
    }
    EXPECT_EQ(topics, (std::vector<int>{EditorHelpTopic, EditorHelpTopic}));
    FmEditShape.ShowHelp = nullptr;
  }
  SetDialogService(previous);
}

// In the program's frame the substrate button opens the substrate window, as "Analysis and subs.
// Settings" does.
// Print puts the whole editor window on the page, as the screen shows it: its frame with the
// title bar, tool bar, tabs, canvas and status bar, fitted into the page's picture area.
TEST(EditFormTest, PrintPutsTheWholeEditorWindowOnThePage) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  FmEditShape.FormCreate();
  {
    QMdiArea area;
    area.resize(1100, 800);
    auto* form = new EditForm();
    QMdiSubWindow* frame = area.addSubWindow(form);
    frame->resize(900, 420); // wider than the page's picture area is tall: the width decides
    area.show();
    frame->show();
    fmPrintPreview.Page = TPageSetup{};
    fmPrintPreview.Page.Dpi = 60;
    form->Print1Click();
    const QImage copy = form->ScreenCopy();
    EXPECT_EQ(copy.size(), frame->size());
    EXPECT_GT(copy.height(), form->Panel1()->height() + 60); // more than the canvas

    // The printed picture fills the fitted rectangle of the window's proportions.
    const QImage page = ThePrintPreview().RenderPage(0, 60);
    const TPageRect fit = FitCentred(copy.width(), copy.height(), PictureRect(fmPrintPreview.Page));
    int top = page.height(), bottom = -1;
    for (int y = 0; y < page.height(); ++y)
      for (int x = fit.Left + 5; x < fit.Right - 5; x += 7)
        if (page.pixel(x, y) != QColor(Qt::white).rgb()) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    EXPECT_NEAR(top, fit.Top, 2);
    EXPECT_NEAR(bottom, fit.Bottom, 2);
    fmPrintPreview.UnregisterPageGenerator(form);
    ThePrintPreview().hide();
  }
  SetDialogService(previous);
}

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

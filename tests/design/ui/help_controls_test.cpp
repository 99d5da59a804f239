// Every Help control of the desktop opens our own page of the window it belongs to: each Help
// button and each Help entry of a window's menu bar, one row per control, and F1.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/frame_host.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "app/ui/events_window.h"
#include "app/ui/help_service.h"
#include "charts/ui/charts_windows.h"
#include "charts/ui/plot_window.h"
#include "charts/ui/smith_plot_window.h"
#include "design/ui/design_windows.h"
#include "editor/box_dimensions_window.h"
#include "editor/circle_window.h"
#include "editor/edit_shape_window.h"
#include "editor/polygon_window.h"
#include "editor/slanting_window.h"
#include "editor/translate_window.h"
#include "editor/ui/box_dimensions_dialog.h"
#include "editor/ui/circle_dialog.h"
#include "editor/ui/edit_form.h"
#include "editor/ui/polygon_dialog.h"
#include "editor/ui/slanting_dialog.h"
#include "editor/ui/translate_dialog.h"
#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"
#include "netdata/data_browser.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/dialogs.h"
#include "project/ui/project_dialogs.h"
#include "project/ui/project_windows.h"

namespace quelmar {
namespace {

bool IsHelpButton(const QAbstractButton& b) {
  const QString name = b.objectName();
  return name == "BHelp" || name == "BEHlp" || name == "HelpBtn" ||
         (name == "Button3" && b.text().contains("Help"));
}

// The window a menu bar belongs to: the document in an MDI frame or the top-level window.
QString WindowOf(QWidget* w) {
  for (QWidget* p = w; p; p = p->parentWidget())
    if (p->isWindow() || qobject_cast<QMdiSubWindow*>(p->parentWidget())) return p->objectName();
  return {};
}

TEST(HelpControls, EveryHelpControlOpensThePageOfItsWindow) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  FmEditShape.FormCreate();
  {
    WindowFrame frame;
    CreateDesktopWindows(frame, PlanStartup({}, true),
                         {InstallProjectWindows, InstallNetdataWindows, InstallChartsWindows,
                          InstallDesignWindows, InstallEditorWindows});
    InstallFrameWiring();
    // The dialogs the editor's commands show modally, shown here without blocking.
    std::vector<std::unique_ptr<QWidget>> dialogsShown;
    dialogsShown.emplace_back(new BoxDimensionsDialog(nullptr, DLGBoxDim));
    dialogsShown.emplace_back(new PolygonDialog(nullptr, DlgPolygon));
    dialogsShown.emplace_back(new CircleDialog(nullptr, FmCircleDLG));
    dialogsShown.emplace_back(new SlantingDialog(nullptr, FmSlantingDialog));
    dialogsShown.emplace_back(new TranslateDialog(nullptr, FmDialogTransl));
    dialogsShown.emplace_back(new MaterialDialog(nullptr));
    dialogsShown.emplace_back(new MeshOptionsDialog(nullptr));
    dialogsShown.emplace_back(new LayerDialog(nullptr));
    for (auto& d : dialogsShown)
      d->show();
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "DataForm") w->show();
    for (const char* command : {"ParametricAnalysis1", "BatchSimulation1"})
      ASSERT_TRUE(FmMainWindow.RunCommand(command)) << command;

    struct Row {
      QString control, window;
      std::function<void()> trigger;
    };
    std::vector<Row> rows;
    for (QWidget* w : QApplication::allWidgets()) {
      if (!w->isVisible()) continue;
      if (auto* b = qobject_cast<QAbstractButton*>(w); b && IsHelpButton(*b))
        rows.push_back({b->objectName(), WindowOf(b), [b] { b->click(); }});
      if (auto* bar = qobject_cast<QMenuBar*>(w))
        for (QAction* top : bar->actions()) {
          std::vector<QAction*> entries{top};
          if (top->menu())
            for (QAction* a : top->menu()->actions())
              entries.push_back(a);
          for (QAction* a : entries) {
            QString caption = a->text();
            caption.remove('&');
            // An entry merged into the frame's bar stays its window's: it was made in that
            // window's own menu.
            QWidget* owner = bar;
            if (auto* menu = qobject_cast<QMenu*>(a->parent()); menu && menu->parentWidget())
              owner = menu->parentWidget();
            if (!a->menu() && caption.startsWith("Help"))
              rows.push_back({a->objectName().isEmpty() ? caption : a->objectName(),
                              owner->window() == owner ? owner->objectName() : WindowOf(owner),
                              [a] { a->trigger(); }});
          }
        }
    }
    // Our windows with a Help control, at the least: the editor and its dialogs, the material,
    // mesh-options, layer and substrate windows.
    std::vector<std::string> windows;
    for (const Row& row : rows)
      windows.push_back(row.window.toStdString());
    for (const char* window :
         {"FmEditShape", "DLGBoxDim", "DlgPolygon", "FmCircleDLG", "FmSlantingDialog", "FmDialogTransl",
          "ResistDlg1", "FmMeshOption", "OKRightDlg", "DataForm", "FmParametric", "FmBatchPlanner"})
      EXPECT_NE(std::find(windows.begin(), windows.end(), window), windows.end()) << window;
    for (const Row& row : rows) {
      if (HelpViewer()) HelpViewer()->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      row.trigger();
      QTextBrowser* viewer = HelpViewer();
      ASSERT_NE(viewer, nullptr) << row.control.toStdString() << " of " << row.window.toStdString();
      EXPECT_TRUE(viewer->isVisible()) << row.control.toStdString();
      EXPECT_FALSE(viewer->toPlainText().isEmpty()) << row.control.toStdString();
    }
    // The run windows' Help buttons open their own pages, the pages of their help topics.
    for (const auto& [window, topic] : {std::pair{"FmParametric", 8100}, std::pair{"FmBatchPlanner", 6100}}) {
      if (HelpViewer()) HelpViewer()->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      const auto found = std::find_if(rows.begin(), rows.end(), [window = window](const Row& row) {
        return row.window == window && row.control == "BHelp";
      });
      ASSERT_NE(found, rows.end()) << window;
      found->trigger();
      ASSERT_NE(HelpViewer(), nullptr) << window;
      EXPECT_EQ(HelpViewer()->source().toString(), QString("qrc:/help/") + window + ".html");
      EXPECT_EQ(HelpTopicPage(topic), window);
      // The windows stay on top: so does their page, in front of them.
      EXPECT_TRUE(HelpViewer()->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << window;
    }
    // The pages written for these windows are theirs, not the index.
    for (const char* window :
         {"FmEditShape", "ResistDlg1", "FmMeshOption", "DLGBoxDim", "DlgPolygon", "DataForm", "SmithPlot"})
      EXPECT_EQ(HelpPageUrl(window), QString("qrc:/help/") + window + ".html");
    EXPECT_EQ(HelpPageUrl("NoSuchWindow"), "qrc:/help/index.html");

    // The Smith chart's Help entries, in its menu bar and in its pop-up menu, open its own page.
    auto smith = std::make_unique<SmithPlotWindow>(false);
    smith->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(smith.get()));
    QMenu* popup = smith->findChild<QMenu*>("PopupMenu1");
    ASSERT_NE(popup, nullptr);
    popup->popup(smith->mapToGlobal(QPoint(20, 20)));
    for (const char* entry : {"Help2", "Help1"}) {
      if (HelpViewer()) HelpViewer()->close();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QAction* help = smith->findChild<QAction*>(entry);
      ASSERT_NE(help, nullptr) << entry;
      EXPECT_TRUE(help->isEnabled()) << entry;
      help->trigger();
      ASSERT_NE(HelpViewer(), nullptr) << entry;
      EXPECT_EQ(HelpViewer()->source().toString(), "qrc:/help/SmithPlot.html") << entry;
    }
    popup->hide();
    smith.reset();

    // F1 in the material window opens its page.
    QWidget* material = dialogsShown[5].get();
    material->activateWindow();
    QTest::keyClick(material, Qt::Key_F1);
    ASSERT_NE(HelpViewer(), nullptr);
    EXPECT_EQ(HelpViewer()->source().toString(), "qrc:/help/ResistDlg1.html");
    if (HelpViewer()) HelpViewer()->close();
    dialogsShown.clear();
    FmDataBrowser.FormDestroy();
  }
  FmDataBrowser.RegisterDocumentKind(TDocumentKind::RectPlot, nullptr);
  FmMainWindow = TFmMainWindow{};
  SetDialogService(previous);
}

// The Help entry of the message log's and of the x-y chart's pop-up menu opens the window's own
// page.
TEST(HelpControls, PopUpHelpOfTheLogAndTheXYChartOpensTheirPages) {
  InstallHelpService();
  const struct {
    const char* page;
    std::function<QWidget*()> make;
  } cases[] = {
      {"FmEvents", [] { return new EventsWindow(); }},
      {"PlotForm1", [] { return new PlotWindow(); }},
  };
  for (const auto& c : cases) {
    std::unique_ptr<QWidget> window(c.make());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get())) << c.page;
    QMenu* popup = window->findChild<QMenu*>("PopupMenu1");
    ASSERT_NE(popup, nullptr) << c.page;
    popup->popup(window->mapToGlobal(QPoint(20, 20)));
    QAction* help = popup->findChild<QAction*>("Help1");
    if (help == nullptr)
      for (QAction* a : popup->actions())
        if (a->text() == "Help") help = a;
    ASSERT_NE(help, nullptr) << c.page;
    EXPECT_TRUE(help->isEnabled()) << c.page;
    if (HelpViewer()) HelpViewer()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    help->trigger();
    ASSERT_NE(HelpViewer(), nullptr) << c.page;
    EXPECT_EQ(HelpViewer()->source().toString(), QString("qrc:/help/") + c.page + ".html");
    popup->hide();
  }
  if (HelpViewer()) HelpViewer()->close();
}

} // namespace
} // namespace quelmar

// The views' controls are never cut off: the far-field viewer opens in a frame wide enough for
// its whole set-up row, and showing the rendered view's set-up panel grows its frame to the
// panel, still inside the frame's area.
#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "frame/ui/main_window.h"
#include "glviews/far_field_window.h"
#include "glviews/ui/height_field_windows.h"
#include "glviews/ui/render3d_window.h"
#include "netdata/ui/mdi_document.h"
#include "platform/dialogs.h"

namespace quelmar {
namespace {

// The views draw through OpenGL, which Qt's offscreen platform cannot show (the screenshot run on
// a virtual X display covers these tests).
bool NoOpenGLWindows() {
  return QGuiApplication::platformName() == "offscreen";
}

// The texts of the shown labels and buttons under `root` that get less width than they need.
std::vector<std::string> CutTexts(QWidget* root) {
  std::vector<std::string> cut;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w))
      text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
      text = button->text();
    if (!text.isEmpty() && w->width() < w->minimumSizeHint().width()) cut.push_back(text.toStdString());
  }
  return cut;
}

TEST(WindowRoom, TheFarFieldSetupOpensWhole) {
  if (NoOpenGLWindows()) GTEST_SKIP() << "no OpenGL windows on the offscreen platform";
  MainWindow main;
  main.resize(1200, 900);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  TFarFieldPlotGL model;
  auto* window = new TFarFieldWindow(model);
  MdiDocument doc(&main, window);
  doc.SubWindow()->show();
  QCoreApplication::processEvents();
  auto* setup = window->findChild<QWidget*>("GrSetupPanel");
  ASSERT_NE(setup, nullptr);
  EXPECT_EQ(CutTexts(setup), std::vector<std::string>{});
}

TEST(WindowRoom, ShowingTheRenderedViewsSetupPanelGrowsItsFrame) {
  if (NoOpenGLWindows()) GTEST_SKIP() << "no OpenGL windows on the offscreen platform";
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  {
    MainWindow main;
    main.resize(1300, 950);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TRender3DView view;
    auto* window = new TRender3DWindow(view);
    MdiDocument doc(&main, window);
    QMdiSubWindow* frame = doc.SubWindow();
    frame->show();
    QCoreApplication::processEvents();
    auto* pages = window->findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    ASSERT_FALSE(pages->isVisible());
    QAction* panel = nullptr;
    for (QAction* a : window->findChildren<QAction*>())
      if (a->text() == "&Display Setup Panel") panel = a;
    ASSERT_NE(panel, nullptr);
    panel->trigger();
    QTest::qWait(50);
    ASSERT_TRUE(pages->isVisible());
    for (int page = 0; page < pages->count(); ++page) {
      SCOPED_TRACE(pages->tabText(page).toStdString());
      pages->setCurrentIndex(page);
      QCoreApplication::processEvents();
      EXPECT_EQ(CutTexts(pages->currentWidget()), std::vector<std::string>{});
    }
    EXPECT_TRUE(main.MdiArea()->viewport()->rect().contains(frame->geometry()));
  }
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar

// Windows open where the user can reach them: every top-level window inside the available
// screen, the frame's tiled children inside its area with no scroll bar, and a child chosen in
// the Window menu shown in front.
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

#include <gtest/gtest.h>

#include "frame/ui/hide_on_close.h"
#include "frame/ui/main_window.h"
#include "frame/ui/on_screen.h"

namespace quelmar {
namespace {

TEST(WindowsOnScreen, EveryWindowOpensInsideTheAvailableScreen) {
  KeepWindowsOnScreen();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  struct Row {
    const char* what;
    QRect asked;
    QSize minimum;
    Qt::WindowType type;
  };
  const Row rows[] = {
      {"wider and taller than the screen",
       QRect(200, 100, screen.width() + 700, screen.height() + 300),
       {},
       Qt::Window},
      {"past the bottom right", QRect(screen.right() - 100, screen.bottom() - 80, 400, 300), {}, Qt::Window},
      {"above and left of the screen", QRect(-300, -200, 400, 300), {}, Qt::Dialog},
      {"a minimum size larger than the screen", QRect(0, 0, 300, 200),
       QSize(screen.width() + 400, screen.height() + 100), Qt::Window},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto w = std::make_unique<QWidget>(nullptr, row.type);
    if (row.minimum.isValid()) w->setMinimumSize(row.minimum);
    w->setGeometry(row.asked);
    w->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen.contains(w->frameGeometry()))
        << w->frameGeometry().x() << "," << w->frameGeometry().y() << " " << w->frameGeometry().width() << "x"
        << w->frameGeometry().height();
  }
  // A window that fits stays where it was put.
  QWidget fits;
  fits.setGeometry(screen.left() + 50, screen.top() + 60, 200, 150);
  fits.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(fits.geometry(), QRect(screen.left() + 50, screen.top() + 60, 200, 150));
}

// A window opening over the frame's menu bar (a window manager, or Qt left alone, puts a new
// window in the screen's corner) opens below the frame's menu and tool bars instead, inside the
// available area; one too tall for that room still opens inside the screen.
TEST(WindowsOnScreen, ANewWindowOpensBelowTheFramesMenu) {
  KeepWindowsOnScreen();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  MainWindow main;
  main.setGeometry(screen.adjusted(0, 0, 0, -screen.height() / 4));
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QRect below = screen;
  below.setTop(main.MdiArea()->mapToGlobal(QPoint(0, 0)).y());
  ASSERT_GT(below.top(), main.frameGeometry().top()); // the menu bar is above the client area
  struct Row {
    const char* what;
    QPoint at;
    QSize size;
    int minimumHeight;
    bool child; // a top-level window the frame owns, as the animation window is
    bool fitsBelow;
  };
  const int tall = screen.height() - 10;
  const QPoint overMenu = screen.topLeft() + QPoint(screen.width() / 3, 5);
  const Row rows[] = {
      {"a window in the screen's corner", screen.topLeft(), {300, 200}, 0, false, true},
      {"a window of the frame's at its corner", screen.topLeft(), {400, 300}, 0, true, true},
      {"a dialog over the menu's middle", overMenu, {250, 150}, 0, true, true},
      {"as tall as the screen, and allowed smaller", screen.topLeft(), {300, tall}, 100, true, true},
      {"taller than the room below the menu at its least", screen.topLeft(), {300, tall}, tall, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto w = std::make_unique<QWidget>(row.child ? &main : nullptr, Qt::Window);
    w->setMinimumHeight(row.minimumHeight);
    w->setGeometry(QRect(row.at, row.size));
    w->show();
    QCoreApplication::processEvents();
    const QRect frame = w->frameGeometry();
    EXPECT_TRUE((row.fitsBelow ? below : screen).contains(frame))
        << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
  }
}

// A window past the window manager (the tray icon's, which its tray places in its slot) is left
// where it is, even over the frame's menu.
TEST(WindowsOnScreen, AWindowPastTheWindowManagerStaysWhereItsHostPutsIt) {
  KeepWindowsOnScreen();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  MainWindow main;
  main.setGeometry(screen);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  QWidget icon(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
  const QRect slot(screen.topLeft() + QPoint(40, 2), QSize(22, 22));
  icon.setGeometry(slot);
  icon.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(icon.geometry(), slot);
}

// A window opening over the editor's tabs and tool bar (a chart, the project's description, the
// waveguide calibration) opens below them, so that the next click meant for the tool bar
// reaches it.
TEST(WindowsOnScreen, AWindowOpensBelowTheEditorsToolBar) {
  KeepWindowsOnScreen();
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  MainWindow main;
  main.setGeometry(screen);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  auto* editor = new QWidget;
  auto* layout = new QVBoxLayout(editor);
  auto* bar = new QToolBar(editor);
  bar->addAction("Draw");
  layout->addWidget(new QLabel("General  Draw/Edit tools", editor));
  layout->addWidget(bar);
  layout->addStretch(1);
  QMdiSubWindow* editorWindow = main.AddChild(editor);
  main.SetStandingChild(StandingChild::Editor, editorWindow);
  editorWindow->setGeometry(0, 0, 600, 400);
  editorWindow->show();
  QCoreApplication::processEvents();
  const int barsBottom = bar->mapTo(main.MdiArea()->viewport(), QPoint(0, bar->height())).y();

  // A window of its own (the waveguide calibration) opens below them as well.
  QWidget tool(&main, Qt::Window);
  tool.setGeometry(QRect(screen.topLeft(), QSize(300, 200)));
  tool.show();
  QCoreApplication::processEvents();
  EXPECT_GE(tool.frameGeometry().top(), bar->mapToGlobal(QPoint(0, bar->height())).y());

  QMdiSubWindow* chart = main.AddChild(new QLabel("Smith Chart 1"));
  chart->setGeometry(0, 0, 300, 200);
  chart->show();
  QTest::qWait(10);
  EXPECT_GE(chart->y(), barsBottom);
  // A chart first shown while the editor was hidden, shown again over its tool bar, moves too.
  editorWindow->hide();
  QMdiSubWindow* graph = main.AddChild(new QLabel("Graph 1"));
  graph->setGeometry(0, 0, 300, 200);
  graph->show();
  QTest::qWait(10);
  graph->hide();
  editorWindow->show();
  graph->show();
  QTest::qWait(10);
  EXPECT_GE(graph->y(), barsBottom);
  EXPECT_EQ(editorWindow->geometry(), QRect(0, 0, 600, 400)); // the editor itself stays
  // A chart open before the default arrangement puts the editor under it moves below its bars.
  editorWindow->hide();
  QMdiSubWindow* early = main.AddChild(new QLabel("Graph 2"));
  early->setGeometry(100, 0, 300, 200);
  early->show();
  QTest::qWait(10);
  ASSERT_EQ(early->y(), 0);
  editorWindow->show();
  main.Default1Click();
  EXPECT_GE(early->y(), bar->mapTo(main.MdiArea()->viewport(), QPoint(0, bar->height())).y());
  // Moved there by the user later, it stays.
  chart->move(0, 0);
  chart->hide();
  chart->show();
  QTest::qWait(10);
  EXPECT_EQ(chart->pos(), QPoint(0, 0));
}

// A child that grows after it opened (a chart whose controls need more room) stays inside the
// frame's area: no part of it below the frame.
TEST(WindowsOnScreen, AChildThatGrowsStaysInsideTheArea) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  MainWindow main;
  main.setGeometry(screen);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  auto* chart = new QLabel("Graph 1");
  QMdiSubWindow* window = main.AddChild(chart);
  const QRect area = main.MdiArea()->viewport()->rect();
  window->setGeometry(0, area.height() / 2, 300, area.height() / 3);
  window->show();
  QTest::qWait(10);
  chart->setMinimumHeight(area.height() * 2 / 3);
  QTest::qWait(10);
  EXPECT_TRUE(area.contains(window->geometry()))
      << window->y() << " + " << window->height() << " in " << area.height();
}

QAction* WindowMenuEntry(MainWindow& main, const QString& caption) {
  for (QAction* top : main.menuBar()->actions())
    if (top->text() == "&Window") {
      emit top->menu()->aboutToShow();
      for (QAction* a : top->menu()->actions())
        if (a->text() == caption) return a;
    }
  return nullptr;
}

TEST(WindowsOnScreen, TileFitsTheAreaAndAChosenWindowComesToTheFront) {
  MainWindow main;
  main.resize(900, 640);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  // Documents as the program has them: controls in a layout that needs a minimum size.
  std::vector<QMdiSubWindow*> children;
  for (int k = 0; k < 7; ++k) {
    auto* doc = new QWidget;
    doc->setWindowTitle(QString("Document %1").arg(k + 1));
    auto* controls = new QLabel(doc->windowTitle(), doc);
    controls->setMinimumSize(330 + 10 * k, 260);
    (new QVBoxLayout(doc))->addWidget(controls);
    children.push_back(main.AddChild(doc));
    children.back()->show();
  }
  children[2]->showMinimized();
  QAction* tile = WindowMenuEntry(main, "&Tile");
  ASSERT_NE(tile, nullptr);
  tile->trigger();
  QCoreApplication::processEvents();
  QMdiArea* area = main.MdiArea();
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
  for (QMdiSubWindow* child : children)
    if (!child->isMinimized()) {
      EXPECT_TRUE(area->viewport()->rect().contains(child->geometry()))
          << child->windowTitle().toStdString() << " at " << child->x() << "," << child->y() << " "
          << child->width() << "x" << child->height();
    }

  // A minimised window and one hidden behind others come back, in front and active.
  for (QMdiSubWindow* chosen : {children[2], children[0]}) {
    SCOPED_TRACE(chosen->windowTitle().toStdString());
    QAction* entry = WindowMenuEntry(main, chosen->windowTitle());
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(chosen->isVisible());
    EXPECT_FALSE(chosen->isMinimized());
    EXPECT_EQ(area->activeSubWindow(), chosen);
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), chosen);
  }
}

// Cascade leaves every window large enough to work in, inside the area, the active one in front;
// a chosen window that is already the active one but lies behind others comes to the front too.
TEST(WindowsOnScreen, CascadeKeepsUsableSizesAndTheCheckedEntryComesToTheFront) {
  MainWindow main;
  main.resize(1000, 700);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  std::vector<QMdiSubWindow*> children;
  for (int k = 0; k < 5; ++k) {
    auto* doc = new QWidget;
    doc->setWindowTitle(QString("Document %1").arg(k + 1));
    (new QVBoxLayout(doc))->addWidget(new QLabel(doc->windowTitle(), doc));
    children.push_back(main.AddChild(doc));
    children.back()->resize(200, 120);
    children.back()->show();
  }
  QMdiArea* area = main.MdiArea();
  area->setActiveSubWindow(children[1]);
  QAction* cascade = WindowMenuEntry(main, "&Cascade");
  ASSERT_NE(cascade, nullptr);
  cascade->trigger();
  QCoreApplication::processEvents();
  const QRect inside = area->viewport()->rect();
  for (QMdiSubWindow* child : children) {
    SCOPED_TRACE(child->windowTitle().toStdString());
    EXPECT_TRUE(inside.contains(child->geometry()));
    EXPECT_GE(child->width(), inside.width() * 2 / 3);
    EXPECT_GE(child->height(), inside.height() * 2 / 3);
  }
  EXPECT_EQ(area->activeSubWindow(), children[1]);
  EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), children[1]);
  // In front and last in the cascade: every other window's title bar lies above it.
  for (QMdiSubWindow* child : children)
    if (child != children[1]) {
      EXPECT_LT(child->y(), children[1]->y()) << child->windowTitle().toStdString();
    }

  children[1]->lower(); // still active, and checked in the menu, but behind the others
  QAction* entry = WindowMenuEntry(main, children[1]->windowTitle());
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->isChecked());
  entry->trigger();
  QCoreApplication::processEvents();
  EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), children[1]);
  EXPECT_EQ(area->activeSubWindow(), children[1]);
}

// A document closed by its close box is only hidden (the data browser frees it), and stays in the
// Window menu, checked while the area still counts it active: choosing it shows it again, in
// front of the others and active.
TEST(WindowsOnScreen, AClosedDocumentChosenInTheWindowMenuComesBackInFront) {
  MainWindow main;
  main.resize(900, 640);
  main.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
  std::vector<QMdiSubWindow*> children;
  for (const char* title : {"Editor", "Current Density /E-Field 1"}) {
    auto* doc = new QWidget;
    doc->setWindowTitle(title);
    (new QVBoxLayout(doc))->addWidget(new QLabel(title, doc));
    children.push_back(main.AddChild(doc));
    children.back()->installEventFilter(new HideOnClose(children.back()));
    children.back()->show();
  }
  QMdiArea* area = main.MdiArea();
  QMdiSubWindow* field = children[1];
  area->setActiveSubWindow(field);
  field->close();
  QCoreApplication::processEvents();
  ASSERT_FALSE(field->isVisible());
  QAction* entry = WindowMenuEntry(main, field->windowTitle());
  ASSERT_NE(entry, nullptr);
  entry->trigger();
  QCoreApplication::processEvents();
  EXPECT_TRUE(field->isVisible());
  EXPECT_TRUE(field->widget()->isVisible());
  EXPECT_EQ(area->activeSubWindow(), field);
  EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), field);
}

} // namespace
} // namespace quelmar

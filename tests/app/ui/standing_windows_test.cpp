// The windows that live as long as the program, closed by their close box with a project open:
// each is only hidden, comes back by its menu entry, and the default arrangement brings back the
// ones it places (and leaves the others as they are, without touching a window that is gone).
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegion>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/ui/events_window.h"
#include "charts/ui/charts_windows.h"
#include "design/ui/design_windows.h"
#include "desktop_fixture.h"
#include "editor/ui/edit_form.h"
#include "fieldviews/ui/fieldviews_windows.h"
#include "frame/main_window_model.h"
#include "frame/ui/main_window.h"
#include "netdata/ui/data_browser_window.h"
#include "platform/message_log.h"
#include "project/project_commands.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

class StandingWindowsTest : public DesktopTest {
protected:
  std::vector<WindowInstaller> Installers() const override {
    return {InstallNetdataWindows, InstallChartsWindows, InstallEditorWindows, InstallDesignWindows,
            InstallFieldviewsWindows};
  }
  // The MDI frame around a window the frame made.
  QMdiSubWindow* FrameOf(const char* className) const {
    QWidget* window = frame_.Window(className);
    return window ? qobject_cast<QMdiSubWindow*>(window->parentWidget()) : nullptr;
  }
  QMdiSubWindow* Titled(const QString& prefix) const {
    for (QMdiSubWindow* sub : frame_.Main()->MdiArea()->subWindowList())
      if (sub->windowTitle().startsWith(prefix)) return sub;
    return nullptr;
  }
  // The Window menu's entry for `sub`, as the menu lists it when it opens.
  QAction* WindowMenuEntry(QMdiSubWindow* sub) const {
    for (QAction* menu : frame_.Main()->menuBar()->actions()) {
      if (menu->text() != "&Window" || !menu->menu()) continue;
      emit menu->menu()->aboutToShow();
      for (QAction* entry : menu->menu()->actions())
        if (entry->text() == sub->windowTitle()) return entry;
    }
    return nullptr;
  }
  static bool Shown(const QMdiSubWindow* sub) {
    return sub->isVisible() && !sub->isMinimized() && sub->widget() && sub->widget()->isVisible();
  }
};

TEST_F(StandingWindowsTest, TheCloseBoxHidesAStandingWindowItsEntryAndDefaultBringItBack) {
  ASSERT_TRUE(ToolBOpenClick(CopyExample("microstrip_through")));
  MainWindow& main = *frame_.Main();
  main.resize(1200, 900);
  const struct {
    const char* name;
    std::function<QMdiSubWindow*()> find;
    const char* entry; // the frame command that shows it; null: its line in the Window menu
    bool arranged;     // placed (and so shown) by Window > Default
  } cases[] = {
      {"the log", [&] { return FrameOf("TFmEvents"); }, "Messages1", false},
      {"the data browser", [&] { return FrameOf("TFmDataBrowser"); }, "DataBrowser1", true},
      {"the editor", [&] { return FrameOf("TFmEditShape"); }, nullptr, true},
      {"the 3D view", [&] { return FrameOf("TFmView3D"); }, "N3DView1", true},
      {"Graph 1", [&] { return Titled("Graph 1"); }, nullptr, false},
      {"the variables", [&] { return FrameOf("TFmVariables"); }, "VariablesParameters1", false},
      {"the project description", [&] { return FrameOf("TFormDescription"); }, "Projectdescription1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QPointer<QMdiSubWindow> sub = c.find();
    ASSERT_TRUE(sub);
    sub->showNormal();
    sub->widget()->show();
    main.MdiArea()->setActiveSubWindow(sub);
    ASSERT_TRUE(Shown(sub));

    // The close box: hidden, not deleted, still listed.
    sub->close();
    QApplication::processEvents(); // a deletion would happen here
    ASSERT_TRUE(sub);
    EXPECT_FALSE(sub->isVisible());
    ASSERT_NE(WindowMenuEntry(sub), nullptr);
    EXPECT_FALSE(WindowMenuEntry(sub)->isChecked()) << "a hidden window ticked as the active one";

    // Its menu entry shows it again, in front of the windows the arrangement raised meanwhile.
    main.Default1Click();
    QAction* entry = c.entry ? main.Entry(c.entry) : WindowMenuEntry(sub);
    ASSERT_NE(entry, nullptr);
    FmMainWindow.NotifyChanged();
    EXPECT_TRUE(entry->isEnabled());
    entry->trigger();
    EXPECT_TRUE(Shown(sub));
    EXPECT_EQ(main.MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), sub.data()) << "not in front";

    // Closed again, Window > Default brings back the windows it places.
    sub->close();
    main.Default1Click();
    QApplication::processEvents();
    ASSERT_TRUE(sub);
    EXPECT_EQ(Shown(sub), c.arranged);
  }
}

// At start and from Window > Default, on main windows from 1000 x 680 up, with the windows shown
// at start (the log, Graph 1 and Current Density 1) and with a Smith chart besides: the 3D view
// and the data browser where the model says, the editor in its column; every window inside the
// area with its title bar and most of its body in sight, none under another, each chart with a
// body it can be read in; and a click in the editor leaves a part of every one in sight.
TEST_F(StandingWindowsTest, EveryWindowShownAtStartShowsItsTitleAndMostOfItsBodyAtEverySize) {
  MainWindow& main = *frame_.Main();
  // Started: the frame at its size, the start's arrangement made; a line logged shows the log.
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.Sized(); }, 5000));
  LogAdd("Frequency 1 GHz done");
  main.showNormal();
  const auto pixels = [](const QRegion& region) {
    long long n = 0;
    for (const QRect& r : region)
      n += static_cast<long long>(r.width()) * r.height();
    return n;
  };
  QMdiSubWindow* const editor = FrameOf("TFmEditShape");
  // What of `w` the shown windows above it leave in sight, inside the area.
  const auto seenOf = [&](const QMdiSubWindow* w) {
    const QList<QMdiSubWindow*> stack = main.MdiArea()->subWindowList(QMdiArea::StackingOrder);
    QRegion seen = QRegion(w->geometry()).intersected(main.MdiArea()->viewport()->rect());
    for (qsizetype above = stack.indexOf(w) + 1; above < stack.size(); ++above)
      if (Shown(stack[above])) seen -= stack[above]->geometry();
    return seen;
  };
  for (const bool smith : {false, true}) {
    if (smith) {
      ASSERT_TRUE(FmMainWindow.RunCommand("AddSmith1"));
    }
    std::vector<QMdiSubWindow*> others = {FrameOf("TFmEvents"), Titled("Graph 1"),
                                          Titled("Current Density 1")};
    if (smith) others.push_back(Titled("Smith Chart 1"));
    for (const QSize size : {QSize(1000, 680), QSize(1000, 700), QSize(1280, 800), QSize(1400, 880),
                             QSize(1600, 1000), QSize(1920, 1080)}) {
      SCOPED_TRACE(QString("%1 x %2%3")
                       .arg(size.width())
                       .arg(size.height())
                       .arg(smith ? ", a Smith chart" : "")
                       .toStdString());
      main.setGeometry(QRect(QPoint(0, 0), size - (main.frameGeometry().size() - main.size())));
      QApplication::processEvents();
      ASSERT_EQ(main.frameGeometry().size(), size);
      // Graph 1 the active window when Default is chosen, as after a look at its chart.
      main.MdiArea()->setActiveSubWindow(Titled("Graph 1"));
      main.Default1Click();
      QApplication::processEvents();
      const DefaultArrangementGeometry g = DefaultArrangement(size.width(), size.height());
      const auto at = [](const QMdiSubWindow* w) {
        return WindowGeometry{w->width(), w->height(), w->x(), w->y()};
      };
      EXPECT_EQ(at(FrameOf("TFmView3D")), g.View3D);
      EXPECT_EQ(at(FrameOf("TFmDataBrowser")), g.DataBrowser);
      // The editor in its column, ending above the others.
      EXPECT_EQ(at(editor).Left, g.Editor.Left);
      EXPECT_EQ(at(editor).Top, g.Editor.Top);
      EXPECT_EQ(at(editor).Width, g.Editor.Width);
      EXPECT_LE(at(editor).Height, g.Editor.Height);

      const QRect area = main.MdiArea()->viewport()->rect();
      std::vector<const QMdiSubWindow*> seenWindows;
      for (const QMdiSubWindow* w : main.MdiArea()->subWindowList(QMdiArea::StackingOrder)) {
        if (!Shown(w)) continue;
        seenWindows.push_back(w);
        SCOPED_TRACE(w->windowTitle().toStdString());
        const QRegion seen = seenOf(w);
        // The title bar, from the window's top to its contents: its start (icon and caption) and
        // at least half of it in sight; and more than half of the whole window.
        const QRect title(w->geometry().topLeft(), QSize(w->width(), w->widget()->geometry().top()));
        ASSERT_GT(title.height(), 0);
        EXPECT_TRUE(seen.contains(title.topLeft() + QPoint(4, title.height() / 2)));
        EXPECT_GE(2 * pixels(seen.intersected(title)), pixels(title));
        EXPECT_GT(2 * pixels(seen), pixels(w->geometry()));
        EXPECT_TRUE(area.contains(w->geometry()));
        // A body a chart can be read in.
        EXPECT_GE(w->height() - title.height(), 200);
      }
      for (const QMdiSubWindow* w : {FrameOf("TFmView3D"), FrameOf("TFmDataBrowser"), editor})
        EXPECT_NE(std::find(seenWindows.begin(), seenWindows.end(), w), seenWindows.end())
            << (w ? w->windowTitle().toStdString() : "a window") << " not in sight";
      for (const QMdiSubWindow* w : others)
        EXPECT_NE(std::find(seenWindows.begin(), seenWindows.end(), w), seenWindows.end())
            << (w ? w->windowTitle().toStdString() : "a window") << " not in sight";
      if (smith) {
        const QWidget* chart = Titled("Smith Chart 1")->findChild<QWidget*>("SmithChart");
        ASSERT_NE(chart, nullptr);
        EXPECT_GE(std::min(chart->width(), chart->height()), 150) << "the Smith chart squeezed";
      }

      // A click in the editor's drawing area right after Default brings none of the others
      // forward: they stay in the order the arrangement stacked them.
      const auto othersInOrder = [&] {
        std::vector<const QMdiSubWindow*> order;
        for (const QMdiSubWindow* w : main.MdiArea()->subWindowList(QMdiArea::StackingOrder))
          if (Shown(w) && w != editor) order.push_back(w);
        return order;
      };
      const std::vector<const QMdiSubWindow*> arrangedOrder = othersInOrder();
      QWidget* drawing = editor->widget()->childAt(editor->widget()->rect().center());
      ASSERT_NE(drawing, nullptr);
      QTest::mouseClick(drawing, Qt::LeftButton, {},
                        drawing->mapFrom(editor->widget(), editor->widget()->rect().center()));
      QApplication::processEvents();
      EXPECT_EQ(othersInOrder(), arrangedOrder) << "a window came forward with the editor";

      // A click in the editor (on its title, while another window is the active one) brings it
      // to the front: a part of every other window stays in sight, to be clicked.
      main.MdiArea()->setActiveSubWindow(others.front());
      QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(editor->width() / 2, 4));
      QApplication::processEvents();
      ASSERT_EQ(main.MdiArea()->subWindowList(QMdiArea::StackingOrder).back(), editor);
      for (const QMdiSubWindow* w : others) {
        SCOPED_TRACE(w->windowTitle().toStdString() + " after a click in the editor");
        EXPECT_GT(20 * pixels(seenOf(w)), pixels(w->geometry()));
      }
    }
  }
}

// Window > Default during a run: the charts keep their sizes (they draw at the run's pace) but
// come in front of the editor the arrangement has just placed.
TEST_F(StandingWindowsTest, DefaultDuringARunKeepsTheChartsSizesInFrontOfTheEditor) {
  MainWindow& main = *frame_.Main();
  ASSERT_TRUE(QTest::qWaitFor([&] { return main.Sized(); }, 5000));
  QMdiSubWindow* graph = Titled("Graph 1");
  ASSERT_NE(graph, nullptr);
  graph->setGeometry(40, 60, 500, 400); // over the editor
  SetSimulationRunning(true);
  main.Default1Click();
  SetSimulationRunning(false);
  QApplication::processEvents();
  EXPECT_EQ(graph->geometry(), QRect(40, 60, 500, 400));
  const QList<QMdiSubWindow*> stack = main.MdiArea()->subWindowList(QMdiArea::StackingOrder);
  EXPECT_GT(stack.indexOf(graph), stack.indexOf(FrameOf("TFmEditShape"))) << "under the editor";
}

// A line logged while the log is closed brings it back, with the line in it.
TEST_F(StandingWindowsTest, ALineLoggedWhileTheLogIsClosedIsThereWhenItShows) {
  const QPointer<QMdiSubWindow> sub = FrameOf("TFmEvents");
  ASSERT_TRUE(sub);
  sub->show();
  sub->close();
  QApplication::processEvents();
  ASSERT_TRUE(sub);
  ASSERT_FALSE(sub->isVisible());
  LogAdd("Frequency 3 GHz done");
  EXPECT_TRUE(Shown(sub));
  EXPECT_TRUE(
      frame_.WindowAs<EventsWindow>("TFmEvents")->Memo1->toPlainText().endsWith("Frequency 3 GHz done"));
}

} // namespace
} // namespace quelmar

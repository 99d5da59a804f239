#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QTimer>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>

#include <cmath>

#include "charts/chart_services.h"
#include "charts/ui/plot_window.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "target_kinds.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

TEST(PlotWindow, WidgetsFollowTheModelAndTheTracesBecomeGraphs) {
  CreateResultLists();
  MatrixList list;
  for (int k = 0; k < 3; ++k) {
    OwnedComplexMatrix y(1, 1);
    y[0][0] = {0.01 * (k + 1), 0};
    list.push_back(std::move(y));
  }
  AppendDataSet(std::move(list), {1, 2, 3}, 1, "LOAD.Y1P");
  PlotWindow w;
  TPlotForm1& m = w.Model();
  m.DataSourceItems.push_back("LOAD.Y1P");
  m.SelectDataSource(1);
  m.AddTrace1Click(false);
  m.SetMeasurement(MeasZ);
  QCustomPlot* plot = w.Plot();
  ASSERT_EQ(plot->graphCount(), 2);
  EXPECT_EQ(plot->graph(1)->data()->size(), 3);
  EXPECT_EQ(plot->graph(1)->name(), "Trace 2");
  EXPECT_EQ(plot->graph(1)->pen().color(), QColor(0, 128, 0)); // the first added trace is green
  // The panel shows the selected trace: Z, data source 1, the delete entry visible.
  EXPECT_EQ(w.findChild<QComboBox*>("ComboTypeMatrix")->currentIndex(), MeasZ);
  EXPECT_EQ(w.findChild<QComboBox*>("CDataSource")->currentText(), "LOAD.Y1P");
  EXPECT_EQ(w.findChild<QComboBox*>("ComboPort1")->count(), 1);
  EXPECT_TRUE(w.findChild<QAction*>("DeleteTrace1")->isVisible());
  // A click on "dB" goes through the model to the trace.
  w.findChild<QCheckBox*>("CheckDB")->click();
  EXPECT_TRUE(m.SettingToTrace[1].dB);
  EXPECT_NEAR(plot->graph(1)->data()->at(0)->value, 40, 1e-9); // 20 log10 |Z| = 20 log10 100
  // The legend shows while it fits in the plot field, and not at all once it does not.
  w.resize(900, 700);
  w.show();
  QCoreApplication::processEvents();
  w.Pull();
  EXPECT_TRUE(plot->legend->visible());
  plot->setFixedSize(120, 90);
  QCoreApplication::processEvents();
  w.Pull();
  EXPECT_FALSE(plot->legend->visible());
  // The animation's mark: a second mark of the same point leaves the plot as it was.
  const int items = plot->itemCount();
  w.MarkPoint(1, 1);
  EXPECT_EQ(plot->itemCount(), items + 1);
  EXPECT_TRUE(m.posEvidenziata);
  w.MarkPoint(1, 1);
  EXPECT_EQ(plot->itemCount(), items);
  EXPECT_FALSE(m.posEvidenziata);
  // The view saves as PNG and as SVG.
  const QString dir =
      QDir::tempPath() + "/quelmar_plot_window_" + QString::number(QCoreApplication::applicationPid());
  QDir().mkpath(dir);
  EXPECT_TRUE(w.SaveView(dir + "/view.png"));
  EXPECT_TRUE(w.SaveView(dir + "/view.svg"));
  QFile svg(dir + "/view.svg");
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  EXPECT_TRUE(svg.readAll().contains("<svg"));
  QDir(dir).removeRecursively();
  CreateResultLists();
}

// A sweep of one frequency (100 kHz) is drawn on axes about that point and its value, each a span
// of its own size, whatever the axes showed before: not -2.5 to 2.5 GHz and -2.5 to 2.5 dB.
TEST(PlotWindow, ASweepOfOneFrequencyIsDrawnOnAxesAboutThePoint) {
  CreateResultLists();
  MatrixList list;
  OwnedComplexMatrix y(1, 1);
  y[0][0] = {0.021, 0.001}; // nearly matched to 50 ohm
  list.push_back(std::move(y));
  AppendDataSet(std::move(list), {1e-4}, 1, "POINT.Y1P");
  PlotWindow w;
  TPlotForm1& m = w.Model();
  m.DataSourceItems.push_back("POINT.Y1P");
  for (const int measurement : {MeasS, MeasZ}) {
    SCOPED_TRACE(measurement);
    m.SelectDataSource(1);
    m.SetMeasurement(measurement);
    w.Pull();
    QCustomPlot* plot = w.Plot();
    ASSERT_EQ(plot->graph(0)->data()->size(), 1);
    const double v = plot->graph(0)->data()->at(0)->value;
    const QCPRange x = plot->xAxis->range(), yr = plot->yAxis->range();
    EXPECT_TRUE(x.contains(1e-4));
    EXPECT_GT(x.lower, 0) << x.lower << " .. " << x.upper;
    EXPECT_LT(x.upper, 2e-4) << x.lower << " .. " << x.upper;
    // The value a tenth of itself from either edge (SingleValueSpan).
    EXPECT_NEAR(yr.center(), v, 1e-9 * std::abs(v)) << yr.lower << " .. " << yr.upper;
    EXPECT_NEAR(yr.size(), 0.2 * std::abs(v), 1e-9 * std::abs(v)) << yr.lower << " .. " << yr.upper;
    EXPECT_EQ(plot->xAxis2->range(), x);
  }
  CreateResultLists();
}

// The view saved, as PNG and as SVG, over each kind of thing at the name: a regular file is written
// over and a link replaced (what it leads to stays as it was); a FIFO, a socket, a folder or a
// device is refused and left as it was.
TEST(PlotWindow, SavedViewLeavesWhatIsNotARegularFileAsItWas) {
  PlotWindow w;
  w.resize(400, 300);
  const TempFolder temp;
  for (const char* name : {"view.png", "view.svg"})
    for (const TTargetRow& row : TargetKinds()) {
      SCOPED_TRACE(std::string(name) + " over a " + row.Name);
      const std::string path = temp.Path(name);
      if (const std::string why = MakeTarget(row.Kind, path); !why.empty()) {
        std::cout << row.Name << " skipped: " << why << "\n";
        continue;
      }
      const std::string before = TargetIdentity(path);
      EXPECT_EQ(w.SaveView(QString::fromStdString(path)), row.Written);
      if (row.Written) {
        EXPECT_FALSE(std::filesystem::is_symlink(path));
        EXPECT_GT(std::filesystem::file_size(path), 3u);
      } else {
        EXPECT_EQ(TargetIdentity(path), before);
      }
      if (row.Kind == TTargetKind::Link) {
        EXPECT_EQ(std::filesystem::file_size(path + ".target"), 3u);
      }
      RemoveTarget(path);
    }
}

// The interpolation items are offered where the program can fit, and hand the window's source
// and boxes over, the Z variant with InterpFromZ up for that call only.
// The traces' list shows a trace named after its project whole.
TEST(PlotWindow, TheTracesListShowsATracesNameWhole) {
  PlotWindow w;
  TPlotForm1& m = w.Model();
  m.ComboTraces = {"open_stub_notch"};
  m.ComboTracesIndex = 0;
  w.Pull();
  w.resize(900, 600);
  w.show();
  QApplication::processEvents();
  auto* traces = w.findChild<QComboBox*>("ComboTraces");
  ASSERT_NE(traces, nullptr);
  QStyleOptionComboBox option;
  option.initFrom(traces);
  const QRect text =
      traces->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, traces);
  EXPECT_GE(text.width(), traces->fontMetrics().horizontalAdvance("open_stub_notch"));
}

TEST(PlotWindow, InterpolatedDataSetItemsReachTheFittingService) {
  {
    PlotWindow w;
    EXPECT_FALSE(w.findChild<QAction*>("AddInterpolatedDataSet1")->isEnabled());
    EXPECT_FALSE(w.findChild<QAction*>("AddInterpolatedDataSetfromZ1")->isEnabled());
  }
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  std::vector<TInterpolatedSetRequest> requests;
  std::vector<bool> flagDuringCall;
  PlotWindow* window = nullptr;
  ChartServices.AddInterpolatedDataSet = [&](const TInterpolatedSetRequest& r) {
    requests.push_back(r);
    flagDuringCall.push_back(window->Model().InterpFromZ);
    return false;
  };
  {
    PlotWindow w;
    window = &w;
    w.Model().CkDeEmb = true;
    for (const char* item : {"AddInterpolatedDataSet1", "AddInterpolatedDataSetfromZ1"}) {
      QAction* a = w.findChild<QAction*>(item);
      ASSERT_TRUE(a->isEnabled()) << item;
      a->trigger();
    }
    ASSERT_EQ(requests.size(), 2u);
    for (const TInterpolatedSetRequest& r : requests) {
      EXPECT_EQ(r.Source, 0);
      EXPECT_EQ(r.SourceText, "Current EM Simulation");
      EXPECT_TRUE(r.DeEmbedded);
    }
    EXPECT_FALSE(requests[0].FromZ);
    EXPECT_TRUE(requests[1].FromZ);
    EXPECT_EQ(flagDuringCall, (std::vector<bool>{false, true}));
    EXPECT_FALSE(w.Model().InterpFromZ);
    EXPECT_EQ(w.Model().Traces.size(), 1u);
  }
  ChartServices.AddInterpolatedDataSet = nullptr;
  SetDialogService(previous);
}

} // namespace
} // namespace quelmar

namespace quelmar {
namespace {

// The pop-up's "Refresh Data during processing" is the chart's own flag both ways, and its "Add
// Data Source (Touchstone file)" asks for the file to load.
TEST(PlotWindow, PopupRefreshFlagAndDataSourceEntryReachTheirTargets) {
  PlotWindow w;
  auto* refresh = w.findChild<QAction*>("RefreshData");
  ASSERT_NE(refresh, nullptr);
  EXPECT_EQ(refresh->isChecked(), w.Model().RefreshData);
  refresh->trigger();
  EXPECT_FALSE(w.Model().RefreshData);
  refresh->trigger();
  EXPECT_TRUE(w.Model().RefreshData);

  auto* add = w.findChild<QAction*>("AddDataSource1");
  ASSERT_TRUE(add->isEnabled());
  QString asked;
  QTimer::singleShot(50, [&asked] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      asked = dialog->windowTitle();
      dialog->reject();
    }
  });
  add->trigger();
  EXPECT_EQ(asked, "Open");
}

// Zoom and pan by mouse start off; each entry turns its mode on and the other off, and Unzoom
// turns both off again.
TEST(PlotWindow, ZoomAndPanByMouseStartOffAndUnzoomEndsThem) {
  PlotWindow w;
  QCustomPlot* plot = w.Plot();
  const auto modes = [plot] {
    return std::pair{plot->selectionRectMode() == QCP::srmZoom,
                     plot->interactions().testFlag(QCP::iRangeDrag)};
  };
  EXPECT_EQ(modes(), std::pair(false, false));
  const struct {
    const char* Entry;
    bool Zoom, Pan;
  } steps[] = {{"Zoom1", true, false},    {"Panbymouse1", false, true}, {"Zoom1", true, false},
               {"Unzoom1", false, false}, {"Panbymouse1", false, true}, {"Unzoom1", false, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Entry);
    w.findChild<QAction*>(step.Entry)->trigger();
    EXPECT_EQ(modes(), std::pair(step.Zoom, step.Pan));
  }
}

// The window at a size of its own, shown and laid out, as a user sees it.
void ShowOnScreen(PlotWindow& w) {
  w.resize(600, 400);
  w.show();
  QApplication::processEvents();
}

// A right click on the plot opens the menu and leaves no zoom rectangle behind (it showed, and
// printed, as a grey dot); a left drag still zooms.
TEST(PlotWindow, OnlyTheLeftButtonStartsTheZoomRectangle) {
  PlotWindow w;
  ShowOnScreen(w);
  w.findChild<QAction*>("Zoom1")->trigger(); // zoom by mouse on
  QCustomPlot* plot = w.Plot();
  const QPoint inside = plot->axisRect()->rect().center();
  for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
    QTest::mousePress(plot, button, {}, inside);
    EXPECT_FALSE(plot->selectionRect()->isActive()) << button;
    QTest::mouseRelease(plot, button, {}, inside);
  }
  const QCPRange before = plot->xAxis->range();
  QTest::mousePress(plot, Qt::LeftButton, {}, inside);
  EXPECT_TRUE(plot->selectionRect()->isActive());
  QMouseEvent move(QEvent::MouseMove, QPointF(inside + QPoint(60, 40)),
                   plot->mapToGlobal(QPointF(inside + QPoint(60, 40))), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(plot, &move);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, inside + QPoint(60, 40));
  EXPECT_FALSE(plot->selectionRect()->isActive());
  EXPECT_NE(plot->xAxis->range(), before);
}

// The animation's frequency mark rings its point over the trace and outside the trace's own
// marker: left and right of the marker on the trace's line, above and below it, the ring's colour
// (the inverse of the white field, black) shows.
TEST(PlotWindow, TheFrequencyMarkShowsOverTheTraceAroundItsMarker) {
  PlotWindow w;
  ShowOnScreen(w);
  TPlotForm1& m = w.Model();
  ASSERT_FALSE(m.Traces.empty());
  TTraceSeries& t = m.Traces[0];
  t.X = {1, 2, 3, 4, 5};
  t.Y = {1, 1, 1, 1, 1};
  t.LineColor = 0x0000FF;
  t.LineWidth = 3;
  t.PointsVisible = true;
  t.PointSize = 8;
  w.Pull();
  QCustomPlot* plot = w.Plot();
  w.MarkPoint(2, 0);
  const QImage picture = plot->toPixmap().toImage();
  const int x = static_cast<int>(std::lround(plot->xAxis->coordToPixel(3)));
  const int y = static_cast<int>(std::lround(plot->yAxis->coordToPixel(1)));
  auto dark = [&picture](int px, int py) {
    const QColor c = picture.pixelColor(px, py);
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
  };
  // Beyond the marker's half size and its border, within a ring's reach.
  auto ringAlong = [&](int dx, int dy) {
    for (int k = t.PointSize / 2 + 2; k <= 16; ++k)
      if (dark(x + k * dx, y + k * dy)) return true;
    return false;
  };
  EXPECT_TRUE(ringAlong(1, 0)) << "right, on the trace";
  EXPECT_TRUE(ringAlong(-1, 0)) << "left, on the trace";
  EXPECT_TRUE(ringAlong(0, 1)) << "below";
  EXPECT_TRUE(ringAlong(0, -1)) << "above";
}

// The mark sits at the pixels of its point: a zoom, or a new size of the plot field, redraws the
// plot without it, and the animation's next frame marks its point where the point now is.
TEST(PlotWindow, AZoomOrANewPlotFieldClearsTheFrequencyMark) {
  PlotWindow w;
  ShowOnScreen(w);
  TPlotForm1& m = w.Model();
  ASSERT_FALSE(m.Traces.empty());
  m.Traces[0].X = {1, 2, 3, 4, 5};
  m.Traces[0].Y = {1, 2, 3, 4, 5};
  w.Pull();
  QCustomPlot* plot = w.Plot();
  const int items = plot->itemCount();
  const std::function<void()> changes[] = {
      [plot] { plot->xAxis->setRange(2, 4); }, // zoom by mouse, pan and restore set the range
      [plot] { plot->yAxis->setRange(2, 4); },
      [&w] { w.resize(700, 500); },
  };
  for (const auto& change : changes) {
    w.MarkPoint(2, 0);
    ASSERT_EQ(plot->itemCount(), items + 1);
    change();
    QApplication::processEvents();
    plot->replot();
    EXPECT_EQ(plot->itemCount(), items);
    EXPECT_FALSE(m.posEvidenziata);
  }
  // The next mark of the same point draws it afresh.
  w.MarkPoint(2, 0);
  EXPECT_EQ(plot->itemCount(), items + 1);
  EXPECT_TRUE(m.posEvidenziata);
}

} // namespace
} // namespace quelmar

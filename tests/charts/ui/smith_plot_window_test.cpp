#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include "charts/ui/smith_chart_widget.h"
#include "charts/ui/smith_plot_window.h"

namespace quelmar {
namespace {

TEST(SmithPlotWindow, WidgetsFollowTheModelInBothModes) {
  SmithPlotWindow smith(false);
  auto* antenna = smith.findChild<QGroupBox*>("GrAntenna");
  auto* to = smith.findChild<QComboBox*>("ComboPort1");
  auto* traces = smith.findChild<QComboBox*>("ComboTraces");
  ASSERT_TRUE(antenna && to && traces);
  EXPECT_TRUE(antenna->isHidden());
  EXPECT_FALSE(to->isHidden());
  EXPECT_FALSE(smith.Chart()->Chart().PolarPlot());
  QAction* del = smith.findChild<QAction*>("DeleteTrace1");
  ASSERT_NE(del, nullptr);
  EXPECT_FALSE(del->isVisible());
  smith.Model().AddTrace1Click(false);
  EXPECT_EQ(traces->count(), 2);
  EXPECT_EQ(traces->currentText(), "Trace 2");
  EXPECT_TRUE(del->isVisible());
  EXPECT_EQ(smith.findChild<QAction*>("EditTraceProperties1")->text(), "Edit Trace Properties (Trace 2)");

  SmithPlotWindow polar(true);
  EXPECT_FALSE(polar.findChild<QGroupBox*>("GrAntenna")->isHidden());
  EXPECT_TRUE(polar.findChild<QComboBox*>("ComboPort1")->isHidden());
  EXPECT_TRUE(polar.Chart()->Chart().PolarPlot());
  polar.Model().CAntennaTypeM = 2;
  polar.Model().CAntennaTypeMChange();
  EXPECT_EQ(polar.findChild<QLabel*>("labangle")->text(), "theta");
  // "Display Axes" switches the chart's labels off.
  polar.findChild<QAction*>("DisplayAxes1")->trigger();
  EXPECT_FALSE(polar.Chart()->Chart().AxisDisplay());
}

// The circle sits at the chart's top-left corner, as big as the chart's smaller side: a window
// opening wider than its circle (and than its panel's controls) is mostly empty space.
TEST(SmithPlotWindow, OpensAboutAsWideAsItsCircle) {
  for (const bool polar : {false, true}) {
    SCOPED_TRACE(polar ? "polar" : "Smith");
    SmithPlotWindow window(polar);
    window.show();
    QApplication::processEvents();
    const TSmithGeometry& g = window.Chart()->Chart().Geometry;
    ASSERT_GT(g.D(), 100);
    const int blankBeside = g.Width - (g.Left + g.D());
    const bool narrowest = window.width() <= window.layout()->minimumSize().width();
    EXPECT_TRUE(narrowest || blankBeside <= 40)
        << "window " << window.width() << " wide, circle " << g.D() << ", blank strip " << blankBeside;
  }
}

// The pop-up's "Add Data Source (Touchstone file)" asks for the file to load, as the x-y chart's.
TEST(SmithPlotWindow, PopupDataSourceEntryAsksForTheFile) {
  SmithPlotWindow smith(false);
  auto* add = smith.findChild<QAction*>("AddDataSource1");
  ASSERT_NE(add, nullptr);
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

} // namespace
} // namespace quelmar

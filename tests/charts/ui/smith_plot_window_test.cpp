#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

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

} // namespace
} // namespace quelmar

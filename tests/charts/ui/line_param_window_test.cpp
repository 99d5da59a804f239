#include <QCheckBox>
#include <QRadioButton>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "charts/ui/line_param_window.h"
#include "layout/cells.h"
#include "layout/port.h"
#include "layout/state.h"
#include "netdata/line_param_window.h"
#include "netdata/network_store.h"

namespace quelmar {
namespace {

// The left side's standard: a lossless 50-ohm line, eps_eff 3.3, 1 mm long, at 1 to 6 GHz.
void LosslessLineStandard() {
  CreateResultLists();
  ListaPorteDL.clear();
  ListaPorteDL.push_back(std::make_unique<TEdgePort>());
  DeEmbDistance = {1e-3, 0, 0, 0};
  for (int k = 1; k <= 6; ++k) {
    const double t = 2 * 3.141592653589793 * k * 1e9 / 2.997925e8 * std::sqrt(3.3) * 1e-3;
    OwnedComplexMatrix y(2, 2);
    y[0][0] = y[1][1] = {0, -1 / (std::tan(t) * 50)};
    y[0][1] = y[1][0] = {0, 1 / (std::sin(t) * 50)};
    FrequencyList.push_back(k);
    StdYMatrices[0].push_back(std::move(y));
  }
}

// Every curve the window draws lies inside the y axis, whatever the curve before it: the dB of a
// lossless line's zero attenuation is flat at the dB floor, far outside the previous curve's range.
TEST(LineParamWindow, TheYAxisTakesInEveryCurve) {
  LosslessLineStandard();
  LineParamWindow w;
  TFmPlotLineParam& m = FmPlotLineParam;
  ASSERT_TRUE(m.UpdateWalls());
  QCustomPlot* plot = w.Plot();
  auto axisHoldsTheCurve = [&] {
    ASSERT_EQ(plot->graph(0)->data()->size(), 6);
    const QCPRange y = plot->yAxis->range();
    for (const double v : m.Y) {
      EXPECT_TRUE(y.contains(v)) << v << " outside " << y.lower << " .. " << y.upper;
      // Not at an edge: the curve stays visible.
      EXPECT_GT(v - y.lower, 0.01 * y.size());
      EXPECT_GT(y.upper - v, 0.01 * y.size());
    }
  };
  m.ComboTypeParamChange(2); // complex propagation constant
  w.findChild<QCheckBox*>("CheckDB")->click();
  m.PartPlotGroupClick(2); // Im: 20 log10 of the phase constant
  axisHoldsTheCurve();
  // Re with DB ticked: the attenuation box is ticked, DB greyed and kept, the dB floor plotted.
  w.findChildren<QRadioButton*>()[1]->click();
  EXPECT_TRUE(w.findChild<QCheckBox*>("CkdBmm")->isChecked());
  EXPECT_TRUE(w.findChild<QCheckBox*>("CheckDB")->isChecked());
  EXPECT_FALSE(w.findChild<QCheckBox*>("CheckDB")->isEnabled());
  EXPECT_EQ(m.Y.front(), 20 * -1e100);
  axisHoldsTheCurve();
  // Without DB the attenuation in dB/mm: flat at zero.
  m.CheckDB = false;
  m.PartPlotGroupClick(1);
  EXPECT_EQ(m.Y.front(), 0);
  axisHoldsTheCurve();
  // Zo: flat at 50 ohm.
  m.ComboTypeParamChange(0);
  m.PartPlotGroupClick(0);
  EXPECT_NEAR(m.Y.front(), 50, 0.5);
  axisHoldsTheCurve();
  m.CkdBmm = false;
  m.PartPlotGroupClick(0);
  CreateResultLists();
  ListaPorteDL.clear();
}

} // namespace
} // namespace quelmar

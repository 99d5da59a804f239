// Picture of the feeding-line window (FmPlotLineParam.png) on the left side's standard of a
// lossless 50-ohm line with eps_eff 3.3, 1 mm long, at 1 to 10 GHz: the Zo curve is flat at 50
// ohm, which the check reads back from the series. The picture folder is the first argument;
// fails with a reason on stderr.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <cmath>
#include <cstdio>
#include <memory>

#include "charts/ui/line_param_window.h"
#include "layout/cells.h"
#include "layout/port.h"
#include "layout/state.h"
#include "netdata/line_param_window.h"
#include "netdata/network_store.h"
#include "platform/number_text.h"
#include "screenshot_checks.h"

namespace {

int Fail(const char* reason) {
  return quelmar::screenshot::Fail("line_param_screenshot", reason);
}

} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  if (argc < 2) return Fail("usage: line_param_screenshot <picture folder>");
  const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
  QDir().mkpath(folder);
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  CreateResultLists();
  ListaPorteDL.push_back(std::make_unique<TEdgePort>());
  DeEmbDistance = {1e-3, 0, 0, 0};
  const double z0 = 50, eeff = 3.3, length = 1e-3;
  for (int k = 1; k <= 10; ++k) {
    const double f = k;
    const double t = 2 * 3.141592653589793 * f * 1e9 / 2.997925e8 * std::sqrt(eeff) * length;
    // A lossless line: Y11 = Y22 = -j cot(t)/Zo, Y12 = Y21 = j/(Zo sin t).
    OwnedComplexMatrix y(2, 2);
    y[0][0] = y[1][1] = {0, -1 / (std::tan(t) * z0)};
    y[0][1] = y[1][0] = {0, 1 / (std::sin(t) * z0)};
    FrequencyList.push_back(f);
    StdYMatrices[0].push_back(std::move(y));
  }
  LineParamWindow window;
  if (!FmPlotLineParam.UpdateWalls()) return Fail("no side listed");
  FmPlotLineParam.PlotParams(true);
  if (FmPlotLineParam.Y.size() != 10 || std::abs(FmPlotLineParam.Y.front() - z0) > 0.5)
    return Fail("Zo is not the line's");
  window.resize(820, 480);
  window.show();
  quelmar::screenshot::Settle(20);
  const QImage picture = window.grab().toImage();
  if (quelmar::screenshot::ColourCount(picture) < 16) return Fail("picture of too few colours");
  if (!picture.save(folder + "/FmPlotLineParam.png", "PNG")) return Fail("FmPlotLineParam.png not saved");
  return 0;
}

// Pictures of the x-y chart: the desktop program computes the open-stub example, opens a chart
// from the frame's command and shows |S21|, |S11| and |S22| in dB with their legend
// (TPlotForm1_stub.png; the notch of the open stub must show as a dip of |S21|), then the
// trace, plot-setup and axis dialogs side by side (TPlotForm1_dialogs.png). The folder for the
// pictures is the first argument. Then a lossless one-port's |S11| as a flat line
// (TPlotForm1_lossless.png). Fails (non-zero status, reason on stderr) when the run gives
// no results, the chart shows no notch, or a picture is trivial or cannot be saved.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <qcustomplot.h>

#include "app/frame_host.h"
#include "app/ui/desktop_program.h"
#include "app/ui/qt_platform.h"
#include "charts/ui/chart_dialogs.h"
#include "charts/ui/charts_windows.h"
#include "charts/ui/plot_window.h"
#include "frame/ui/main_window.h"
#include "frame/ui/window_frame.h"
#include "netdata/data_browser.h"
#include "netdata/touchstone_import.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "screenshot_checks.h"
#include "solver_settings/solver_state.h"

namespace {

int Fail(const char* reason) {
  return quelmar::screenshot::Fail("plot_window_screenshot", reason);
}

using quelmar::screenshot::ColourCount;

// Grabs the next modal dialog once it shows, then closes it.
QImage GrabNextDialog(const std::function<void()>& open) {
  QImage picture;
  QTimer timer;
  timer.setInterval(50);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      picture = dialog->grab().toImage();
      dialog->close();
    }
  });
  timer.start();
  open();
  timer.stop();
  return picture;
}

} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  if (argc < 2) return Fail("usage: plot_window_screenshot <picture folder>");
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QTemporaryDir config, work;
  if (!config.isValid() || !work.isValid()) return Fail("no temporary folder");
  setenv("QUELMAR_CONFIG_DIR", config.path().toLocal8Bit().constData(), 1);

  QApplication application(argc, argv);

  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  const QString project = work.filePath("open_stub_notch.kvx");
  if (!QFile::copy(QStringLiteral(QUELMAR_EXAMPLES "/open_stub_notch.kvx"), project))
    return Fail("cannot copy the example project");
  InstallQtPlatform();
  SetUnattended(true);
  StartupPlan plan;
  plan.ShowMainWindow = false;
  WindowFrame frame;
  CreateDesktopWindows(frame, plan, {InstallChartsWindows});
  MainWindow* main = frame.Main();
  main->setGeometry(QGuiApplication::primaryScreen()->geometry());
  main->show();
  InstallDesktopWiring();
  if (FrameRunCommandLine({project.toStdString()}) != 0) return Fail("the example project did not open");
  main->Entry("Computation1")->trigger();
  if (!ProjectResults.ResultsAvailable) return Fail("the run produced no results");

  QAction* addChart = main->Entry("AddRectangularNetworkPlot1");
  if (!addChart || !addChart->isEnabled()) return Fail("the chart command is disabled");
  addChart->trigger();
  PlotWindow* chart = nullptr;
  for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
    if (auto* w = dynamic_cast<PlotWindow*>(sub->widget())) chart = w;
  if (!chart) return Fail("no chart window was opened");
  chart->parentWidget()->showMaximized();

  // |S21| in dB on trace 1, then |S11| and |S22| as two more traces, each named.
  TPlotForm1& m = chart->Model();
  std::string nextName;
  const auto traceDialog = m.ShowTraceProperties;
  m.ShowTraceProperties = [&nextName](TTraceProperties& p) {
    p.Name = nextName;
    return true;
  };
  m.ComboPort1 = 1;
  m.ComboPort2 = 0;
  m.ComboPort1Change();
  m.SetDB(true);
  nextName = "|S21| dB";
  m.EditTraceProperties1Click();
  for (int port : {0, 1}) {
    nextName = port == 0 ? "|S11| dB" : "|S22| dB";
    m.AddTrace1Click(true);
    m.ComboPort1 = m.ComboPort2 = port;
    m.ComboPort1Change();
  }
  m.ShowTraceProperties = traceDialog;
  const std::vector<double>& s21 = m.Traces[0].Y;
  if (s21.size() < 3) return Fail("the |S21| trace has fewer than three points");
  const double lowest = *std::min_element(s21.begin(), s21.end());
  if (!(lowest < std::min(s21.front(), s21.back()) - 6)) return Fail("|S21| shows no notch");
  std::printf("|S21| from %.2f dB down to %.2f dB and back to %.2f dB over %zu frequencies\n", s21.front(),
              lowest, s21.back(), s21.size());
  for (int i = 0; i < 10; ++i)
    QCoreApplication::processEvents();

  QDir().mkpath(folder);
  const QImage stub = main->grab().toImage();
  if (ColourCount(stub) < 16) return Fail("the chart picture is next to a single colour");
  if (!stub.save(folder + "/TPlotForm1_stub.png", "PNG")) return Fail("the chart picture could not be saved");

  const QImage dialogs[] = {
      GrabNextDialog([chart] { chart->Model().EditTraceProperties1Click(); }),
      GrabNextDialog([chart] { chart->SetupPlotArea(); }),
      GrabNextDialog([chart] { chart->EditAxisLimits(); }),
  };
  int width = 0, height = 0;
  for (const QImage& d : dialogs) {
    if (d.isNull()) return Fail("a dialog did not show");
    width += d.width() + 10;
    height = std::max(height, d.height());
  }
  QImage sheet(width, height, QImage::Format_RGB32);
  sheet.fill(Qt::gray);
  QPainter painter(&sheet);
  int x = 0;
  for (const QImage& d : dialogs) {
    painter.drawImage(x, 0, d);
    x += d.width() + 10;
  }
  painter.end();
  if (!sheet.save(folder + "/TPlotForm1_dialogs.png", "PNG"))
    return Fail("the dialog picture could not be saved");
  std::printf("saved %s/TPlotForm1_stub.png and TPlotForm1_dialogs.png\n", qPrintable(folder));

  // A lossless one-port: |S11| is 1 within round-off at every frequency, and the chart must draw
  // it as a flat line, not the round-off blown up to the chart's height (TPlotForm1_lossless.png).
  const QString lossless = work.filePath("lossless_stub.s1p");
  {
    QFile file(lossless);
    if (!file.open(QIODevice::WriteOnly)) return Fail("cannot write the lossless data set");
    file.write("# GHz S RI R 50\r\n");
    for (int k = 0; k <= 40; ++k) {
      const double f = 1 + 0.1 * k, theta = -2.0 * f; // a shorted line: the phase turns, the size stays 1
      file.write(QString::asprintf("%.6f %.17g %.17g\r\n", f, std::cos(theta), std::sin(theta)).toLatin1());
    }
  }
  std::string error;
  LoadNetMatrixFromFile(lossless.toStdString(), error);
  if (!error.empty()) return Fail("the lossless data set did not load");
  FmDataBrowser.AddSourceOnList(lossless.toStdString());
  addChart->trigger();
  PlotWindow* flat = nullptr;
  for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
    if (auto* w = dynamic_cast<PlotWindow*>(sub->widget()); w && w != chart) flat = w;
  if (!flat) return Fail("no second chart window was opened");
  flat->parentWidget()->showMaximized();
  TPlotForm1& f = flat->Model();
  f.SelectDataSource(static_cast<int>(f.DataSourceItems.size()) - 1);
  f.ComboPort1 = f.ComboPort2 = 0;
  f.ComboPort1Change();
  f.SetDB(false);
  flat->Pull();
  for (int i = 0; i < 10; ++i)
    QCoreApplication::processEvents();
  if (f.Traces.empty() || f.Traces[0].Y.size() < 3)
    return Fail("the lossless trace has fewer than three points");
  const auto [low, high] = std::minmax_element(f.Traces[0].Y.begin(), f.Traces[0].Y.end());
  const QCPRange shown = flat->Plot()->yAxis->range();
  std::printf("lossless |S11| from %.17g to %.17g, axis %.9g .. %.9g\n", *low, *high, shown.lower,
              shown.upper);
  if (!(std::abs(*low - 1) < 1e-9 && std::abs(*high - 1) < 1e-9)) return Fail("the lossless |S11| is not 1");
  if (!(shown.upper - shown.lower >= 1e-6))
    return Fail("the chart blows the round-off of |S11| up to its height");
  const QImage losslessPicture = main->grab().toImage();
  if (ColourCount(losslessPicture) < 16) return Fail("the lossless chart picture is next to a single colour");
  if (!losslessPicture.save(folder + "/TPlotForm1_lossless.png", "PNG"))
    return Fail("the lossless chart picture could not be saved");
  std::printf("saved %s/TPlotForm1_lossless.png\n", qPrintable(folder));
  UninstallQtPlatform();
  return 0;
}

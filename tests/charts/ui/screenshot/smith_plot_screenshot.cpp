// Pictures of the Smith and polar chart windows: the desktop program computes the open-stub
// example, opens a Smith chart from the frame's command and shows S11 (TSmithPlot_smith.png),
// then, with a sense layer computed with the run, the antenna pattern in a polar plot (TSmithPlot_polar.png)
// and the "Data File" viewer of the exported Touchstone file (TFmViewDataFile.png), and the print preview of
// an x-y chart (PrintPreview.png). S11 on the chart must lie on the points scikit-rf reads from the same file
// (1e-9). The folder for the pictures is the first argument. Fails (non-zero status, reason on stderr) when a
// step or a check fails or a picture is trivial.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>

#include "app/frame_host.h"
#include "app/ui/desktop_program.h"
#include "app/ui/qt_platform.h"
#include "charts/ui/charts_windows.h"
#include "charts/ui/plot_print.h"
#include "charts/ui/plot_window.h"
#include "charts/ui/smith_chart_widget.h"
#include "charts/ui/smith_plot_window.h"
#include "editor/edit_shape_window.h"
#include "frame/ui/main_window.h"
#include "frame/ui/print_preview_window.h"
#include "frame/ui/window_frame.h"
#include "layout/state.h"
#include "netdata/ui/view_data_file_window.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "scikit_rf.h"
#include "screenshot_checks.h"
#include "solver_settings/solver_state.h"

namespace {

int Fail(const char* reason) {
  return quelmar::screenshot::Fail("smith_plot_screenshot", reason);
}

using quelmar::screenshot::ColourCount;

quelmar::SmithPlotWindow* LastSmith(quelmar::MainWindow* main) {
  quelmar::SmithPlotWindow* found = nullptr;
  for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
    if (auto* w = dynamic_cast<quelmar::SmithPlotWindow*>(sub->widget())) found = w;
  return found;
}

} // namespace

int main(int argc, char** argv) {
  using namespace quelmar;
  if (argc < 2) return Fail("usage: smith_plot_screenshot <picture folder>");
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
  // The antenna polar plot draws the far field of the currents on a sense layer computed with the run.
  FmEditShape.AddSenseLayerForAntennacalculation1Click();
  if (!SenseLayerOn) return Fail("the sense layer was not added");
  main->Entry("Computation1")->trigger();
  if (!ProjectResults.ResultsAvailable) return Fail("the run produced no results");

  QAction* addSmith = main->Entry("AddSmith1");
  if (!addSmith || !addSmith->isEnabled()) return Fail("the Smith chart command is disabled");
  addSmith->trigger();
  SmithPlotWindow* smith = LastSmith(main);
  if (!smith) return Fail("no Smith chart window was opened");
  smith->parentWidget()->showMaximized();
  TSmithPlot& m = smith->Model();
  m.ComboPort1 = m.ComboPort2 = 0;
  m.ComboPort1Change();
  const TPolarDataSeries& s11 = *m.Traces[0];
  if (s11.Count() < 3) return Fail("the S11 trace has fewer than three points");

  // The same simulation as a Touchstone file, read back by the peer.
  const std::string touchstone = work.filePath("stub.s2p").toStdString();
  m.SaveDialog = [&touchstone](const std::string&, const std::string&, const std::string&) {
    return std::optional<std::string>(touchstone);
  };
  m.ExportToFile1Click();
  if (scikit_rf::Present()) {
    scikit_rf::ReadBack peer;
    if (!scikit_rf::Read(touchstone, peer)) return Fail("scikit-rf could not read the exported file");
    if (static_cast<int>(peer.matrices.size()) != s11.Count())
      return Fail("scikit-rf reads another frequency count");
    double worst = 0;
    for (int i = 0; i < s11.Count(); ++i) {
      const std::complex<double> chart = std::polar(s11.YAt(i), s11.XAt(i));
      worst = std::max(worst, std::abs(chart - peer.matrices[static_cast<std::size_t>(i)][0]));
    }
    std::printf("S11 on the chart against scikit-rf: largest distance %.3g over %d points\n", worst,
                s11.Count());
    if (!(worst < 1e-9)) return Fail("S11 on the chart does not lie on the points scikit-rf reads");
  } else {
    std::printf("python3-scikit-rf is not installed: the peer check is skipped\n");
  }
  quelmar::screenshot::Settle(10);
  QDir().mkpath(folder);
  const QImage smithPicture = main->grab().toImage();
  if (ColourCount(smithPicture) < 8) return Fail("the Smith chart picture is next to a single colour");
  if (!smithPicture.save(folder + "/TSmithPlot_smith.png", "PNG"))
    return Fail("the Smith picture could not be saved");

  QAction* addPolar = main->Entry("AddAntennaPolarPlot1");
  if (!addPolar || !addPolar->isEnabled()) return Fail("the polar plot command is disabled");
  addPolar->trigger();
  SmithPlotWindow* polar = LastSmith(main);
  if (!polar || polar == smith || !polar->Model().Polar) return Fail("no polar plot window was opened");
  if (polar->Model().Traces.empty() || polar->Model().Traces[0]->Count() < 3)
    return Fail("the polar plot shows no antenna pattern");
  polar->parentWidget()->showMaximized();
  quelmar::screenshot::Settle(10);
  const QImage polarPicture = main->grab().toImage();
  if (ColourCount(polarPicture) < 8) return Fail("the polar picture is next to a single colour");
  if (!polarPicture.save(folder + "/TSmithPlot_polar.png", "PNG"))
    return Fail("the polar picture could not be saved");

  ViewDataFileWindow* viewer = ShowDataFile(main, touchstone);
  viewer->parentWidget()->showMaximized();
  viewer->parentWidget()->raise();
  quelmar::screenshot::Settle(10);
  const QImage viewerPicture = main->grab().toImage();
  if (ColourCount(viewerPicture) < 4) return Fail("the data file picture is next to a single colour");
  if (!viewerPicture.save(folder + "/TFmViewDataFile.png", "PNG"))
    return Fail("the viewer picture could not be saved");

  // An x-y chart printed: its page in the preview, the whole page in view.
  QAction* addChart = main->Entry("AddRectangularNetworkPlot1");
  if (!addChart || !addChart->isEnabled()) return Fail("the chart command is disabled");
  addChart->trigger();
  PlotWindow* chart = nullptr;
  for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
    if (auto* w = dynamic_cast<PlotWindow*>(sub->widget())) chart = w;
  if (!chart) return Fail("no chart window was opened");
  chart->parentWidget()->showMaximized();
  quelmar::screenshot::Settle(5);
  PrintPlotWindow(*chart);
  PrintPreviewWindow& preview = ThePrintPreview();
  preview.resize(760, 980);
  fmPrintPreview.ZoomWholePageClick();
  quelmar::screenshot::Settle(5);
  preview.Pull();
  quelmar::screenshot::Settle(5);
  const QImage previewPicture = preview.grab().toImage();
  if (ColourCount(previewPicture) < 8) return Fail("the preview picture is next to a single colour");
  if (!previewPicture.save(folder + "/PrintPreview.png", "PNG"))
    return Fail("the preview picture could not be saved");
  std::printf(
      "saved %s/TSmithPlot_smith.png, TSmithPlot_polar.png, TFmViewDataFile.png and PrintPreview.png\n",
      qPrintable(folder));
  UninstallQtPlatform();
  return 0;
}

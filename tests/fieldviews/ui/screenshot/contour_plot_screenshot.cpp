// The contour plot of the open-stub example, computed, at the frequency of its notch (the
// smallest |S21|), current magnitude with port 2 loaded (TFmContourPlot_stub.png in the folder
// given as the first argument). At the notch the open stub is a quarter wave long: its current
// is largest at its base and vanishes towards its open end. Fails (non-zero status, reason on
// stderr) when the run gives no results, the stub's current is not highest at its base, or the
// picture is trivial or cannot be saved.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <filesystem>

#include "app/core_wiring.h"
#include "fieldviews/ui/contour_plot_window.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/computation_command.h"
#include "project/project_commands.h"
#include "screenshot_checks.h"

namespace {

int Fail(const char* reason) {
  return quelmar::screenshot::Fail("contour_plot_screenshot", reason);
}

std::complex<double> C(quelmar::Complesso c) {
  return {c.Re, c.Im};
}

// |S21| of a two-port with 50 ohm references from its admittances.
double S21(const quelmar::TSolvedRun& run, int fi) {
  const double y0 = 1 / 50.0;
  const std::complex<double> y11 = C(run.Y(fi, 0, 0)), y12 = C(run.Y(fi, 0, 1)), y21 = C(run.Y(fi, 1, 0)),
                             y22 = C(run.Y(fi, 1, 1));
  return std::abs(-2.0 * y21 * y0 / ((y0 + y11) * (y0 + y22) - y12 * y21));
}

} // namespace

int main(int argc, char* argv[]) {
  using namespace quelmar;
  QApplication app(argc, argv);
  const QString folder = argc > 1 ? QString(argv[1]) : QDir::currentPath();
  QDir().mkpath(folder);
  InstallCoreWiring();
  SetUnattended(true);
  QTemporaryDir scratch;
  const std::string project = scratch.filePath("open_stub_notch.kvx").toStdString();
  std::filesystem::copy_file(QUELMAR_EXAMPLES "/open_stub_notch.kvx", project);
  if (!OpenFile(project)) return Fail("the example cannot be opened");
  TComputationHost host;
  if (Computation1Click(host) != TComputationOutcome::Ran) return Fail("the example was not computed");
  // The stub is 5.25 mm long along z; the line runs across the whole box along x.
  const TMyShape *stub = nullptr, *line = nullptr;
  for (const auto& s : ListaOggetti) {
    if (std::abs(s->Dimz - 5.25e-3) < 1e-9) stub = s.get();
    if (!line || s->Dimx > line->Dimx) line = s.get();
  }
  if (stub == nullptr || line == stub) return Fail("no stub and line in the example");

  ContourPlotWindow window;
  window.setWindowTitle("Contour Plot 1");
  TFmContourPlot& m = window.Model();
  m.Run = SnapshotSolvedRun();
  if (m.Run.PortCount() != 2 || m.Run.FrequencyCount() < 2) return Fail("the run holds no two-port results");
  m.InitializeListOfPorts(2);
  int notch = 0;
  for (int fi = 0; fi < m.Run.FrequencyCount(); ++fi) {
    m.InsertFrequency(fi, ShortestText(m.Run->Frequencies[static_cast<std::size_t>(fi)]));
    if (S21(m.Run, fi) < S21(m.Run, notch)) notch = fi;
  }
  m.PrepareRefresh(2);
  m.CFrequencyIndex = notch;
  m.GTermination = TTermination::Loads;
  m.cbShowLegend = true;
  window.SetPictureSize(QSize(512, 410));
  window.Make3DPlot();
  window.show();
  screenshot::Settle(20);

  // The stub's current near its base (the end at the line) and near its open end.
  const double x = stub->Posx + stub->Dimx / 2;
  const double top = stub->Posy, bottom = stub->Posy + stub->Dimz;
  const bool baseAtTop = std::abs(top - (line->Posy + line->Dimz)) < std::abs(bottom - line->Posy);
  const double base = baseAtTop ? top + 0.3e-3 : bottom - 0.3e-3;
  const double tip = baseAtTop ? bottom - 0.3e-3 : top + 0.3e-3;
  const int W = window.Picture().width(), H = window.Picture().height();
  auto valueAt = [&](double z) {
    return window.Model().ReadOut(static_cast<int>(x * W / BoxDimX), static_cast<int>(z * H / BoxDimZ), W, H);
  };
  std::fprintf(stderr, "notch %s GHz, stub base: %s, open end: %s\n",
               m.CFrequencyItems[static_cast<std::size_t>(notch)].c_str(), valueAt(base).c_str(),
               valueAt(tip).c_str());
  const QColor baseColour =
      window.Picture().pixelColor(static_cast<int>(x * W / BoxDimX), static_cast<int>(base * H / BoxDimZ));
  const QColor tipColour =
      window.Picture().pixelColor(static_cast<int>(x * W / BoxDimX), static_cast<int>(tip * H / BoxDimZ));
  // The colour map puts red at the top of the range and blue low.
  if (!(baseColour.red() > tipColour.red())) return Fail("the stub's current is not highest at its base");

  const QImage shot = window.grab().toImage();
  if (screenshot::ColourCount(shot) < 10) return Fail("the contour plot is nearly one colour");
  if (!shot.save(folder + "/TFmContourPlot_stub.png")) return Fail("the picture cannot be saved");
  return 0;
}

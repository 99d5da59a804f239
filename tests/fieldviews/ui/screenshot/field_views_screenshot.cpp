// The field windows in the folder given as the first argument. The contour plot of the open-stub
// example, computed, at the frequency of its notch (the smallest |S21|), current magnitude with
// port 2 loaded (TFmContourPlot_stub.png): at the notch the open stub is a quarter wave long, its
// current largest at its base and vanishing towards its open end. The canvas current graph of
// the same (TCurrentPlot.png), its surface inside the picture at the default scale, and the pseudo-3D graph
// of a Gaussian bump with its value bands (TGraph3D.png). The body-force plot of the stub's currents in a
// vertical static field Hy = 1e5 A/m (TFmEMPressurePlot.png). Fails (non-zero status, reason on stderr) when
// the run gives no results, the stub's current is not highest at its base, or a picture is trivial or cannot
// be saved.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <complex>
#include <filesystem>

#include "app/core_wiring.h"
#include "fieldviews/ui/contour_plot_window.h"
#include "fieldviews/ui/current_plot_window.h"
#include "fieldviews/ui/graph3d_widget.h"
#include "fieldviews/ui/pressure_plot_window.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/computation_command.h"
#include "project/project_commands.h"
#include "screenshot_checks.h"

namespace {

int Fail(const char* reason) {
  return quelmar::screenshot::Fail("field_views_screenshot", reason);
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
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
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
  m.Run = StoredSolvedRun();
  if (m.Run.PortCount() != 2 || m.Run.FrequencyCount() < 2) return Fail("the run holds no two-port results");
  m.InitializeListOfPorts(2);
  int notch = 0;
  for (int fi = 0; fi < m.Run.FrequencyCount(); ++fi) {
    m.InsertFrequency(fi, ShortestText(m.Run->Frequencies[static_cast<std::size_t>(fi)]));
    if (S21(m.Run, fi) < S21(m.Run, notch)) notch = fi;
  }
  m.PrepareRefresh(2);
  m.CFrequency.Index = notch;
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
               m.CFrequency.Items[static_cast<std::size_t>(notch)].c_str(), valueAt(base).c_str(),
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

  CurrentPlotWindow graph;
  graph.setWindowTitle("Current Density 1");
  TCurrentPlot& g = graph.Model();
  g.Run = m.Run;
  g.InitializeListOfPorts(2);
  g.CFrequency.Items = m.CFrequency.Items;
  g.PrepareRefresh(2);
  g.CFrequency.Index = notch;
  g.GTermination = TTermination::Loads;
  graph.show();
  screenshot::Settle(10);
  graph.Make3DPlot();
  screenshot::Settle(10);
  const QImage current = graph.grab().toImage();
  if (screenshot::ColourCount(current) < 5) return Fail("the current graph is nearly one colour");
  // At the default scale the whole surface shows: the stub's ridge stays below the top.
  for (const TGraphTrapeze& t : g.Plot.Trapezes())
    for (const TScreenPoint& p : t.ScreenPoints)
      if (p.y < 0 || p.y >= g.Plot.Height()) return Fail("the current graph runs past the picture");
  if (!current.save(folder + "/TCurrentPlot.png")) return Fail("the current graph cannot be saved");

  PressurePlotWindow force;
  force.setWindowTitle("(Contour Plot) Body Force 1");
  TFmEMPressurePlot& f = force.Model();
  f.Run = m.Run;
  f.InitializeListOfPorts(2);
  f.CFrequency.Items = m.CFrequency.Items;
  f.PrepareRefresh(2);
  f.CFrequency.Index = notch;
  f.GTermination = TTermination::Loads;
  f.AddVariables = {"Ho:=1e5"};
  f.cbShowLegend = true;
  force.resize(760, 560);
  force.Make3DPlot();
  force.show();
  screenshot::Settle(20);
  if (!(f.Pmax > 0)) return Fail("the body-force plot shows no force");
  const QImage forceShot = force.grab().toImage();
  if (screenshot::ColourCount(forceShot) < 10) return Fail("the body-force plot is nearly one colour");
  if (!forceShot.save(folder + "/TFmEMPressurePlot.png")) return Fail("the body-force plot cannot be saved");

  // A Gaussian bump over 30 x 30 samples, coloured by ten bands from blue to red.
  TGraph3D bump;
  bump.SetUseColors(true);
  for (int i = 0; i < 10; ++i)
    bump.SetIsodose(i, 10.0f * i + 10,
                    static_cast<std::uint32_t>(25 * i) + 65536u * static_cast<std::uint32_t>(255 - 25 * i));
  bump.Caption = "Gaussian bump";
  for (int k = 0; k < 30; ++k) {
    auto line = std::make_unique<TGraphLine>(30);
    line->StartPoint = MakeGraphPoint(0, static_cast<float>(k), 0);
    line->StopPoint = MakeGraphPoint(29, static_cast<float>(k), 0);
    for (int j = 0; j < 30; ++j)
      line->SetVal(j,
                   static_cast<float>(std::exp(-((j - 14.5) * (j - 14.5) + (k - 14.5) * (k - 14.5)) / 40.0)));
    bump.AddLine(std::move(line));
  }
  Graph3DWidget bumpView(bump);
  bumpView.resize(480, 400);
  bumpView.show();
  screenshot::Settle(10);
  const QImage surface = bumpView.grab().toImage();
  if (screenshot::ColourCount(surface) < 5) return Fail("the pseudo-3D graph is nearly one colour");
  if (!surface.save(folder + "/TGraph3D.png")) return Fail("the pseudo-3D graph cannot be saved");
  return 0;
}

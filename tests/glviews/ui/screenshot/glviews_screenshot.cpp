// Pictures of the OpenGL views, rendered offscreen through a framebuffer. The open-stub example
// is computed and drawn at its notch with its currents painted on the strips; each picture
// must hold more than a few colours, and the strips' pixels must take the colours of the current
// (pixels that the same view without currents does not have). The folder is the first argument.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>

#include "app/core_wiring.h"
#include "frame/ui/print_preview_window.h"
#include "glviews/render3d_window.h"
#include "glviews/solved_run_sources.h"
#include "glviews/ui/anim_window.h"
#include "glviews/ui/gif_make_window.h"
#include "glviews/ui/height_field_windows.h"
#include "glviews/ui/render3d_window.h"
#include "glviews/ui/scene_renderer.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "netdata/solved_run.h"
#include "netdata/ui/media_player_window.h"
#include "platform/dialogs.h"
#include "platform/number_text.h"
#include "project/computation_command.h"
#include "project/project_commands.h"
#include "screenshot_checks.h"
#include "solver_settings/solver_state.h"

namespace {

using namespace quelmar;

int Fail(const char* reason) {
  return screenshot::Fail("glviews_screenshot", reason);
}

// |S21| of a two-port with 50 ohm references from its admittances.
double S21(const TSolvedRun& run, int fi) {
  const auto C = [](Complesso c) { return std::complex<double>(c.Re, c.Im); };
  const double y0 = 1 / 50.0;
  const std::complex<double> y11 = C(run.Y(fi, 0, 0)), y12 = C(run.Y(fi, 0, 1)), y21 = C(run.Y(fi, 1, 0)),
                             y22 = C(run.Y(fi, 1, 1));
  return std::abs(-2.0 * y21 * y0 / ((y0 + y11) * (y0 + y22) - y12 * y21));
}

// Pixels of `with` whose colour `without` never shows, and that are warm or cold like the ramp.
int CurrentColouredPixels(const QImage& with, const QImage& without) {
  QSet<QRgb> plain;
  for (int y = 0; y < without.height(); ++y)
    for (int x = 0; x < without.width(); ++x)
      plain.insert(without.pixel(x, y));
  int n = 0;
  for (int y = 0; y < with.height(); ++y)
    for (int x = 0; x < with.width(); ++x) {
      const QRgb p = with.pixel(x, y);
      if (!plain.contains(p) && (qRed(p) > 150 || qBlue(p) > 150) && qGreen(p) < 200) ++n;
    }
  return n;
}

bool Save(const QImage& image, const QString& folder, const char* name) {
  return image.save(folder + "/" + name, "PNG");
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Fail("usage: glviews_screenshot <picture folder>");
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir().mkpath(folder);
  QTemporaryDir work;
  if (!work.isValid()) return Fail("no temporary folder");
  QApplication application(argc, argv);
  quelmar::KeepNumbersInTheCLocale(); // as the program does, whatever the user's locale
  SetUnattended(true);
  const QString project = work.filePath("open_stub_notch.kvx");
  if (!QFile::copy(QStringLiteral(QUELMAR_EXAMPLES "/open_stub_notch.kvx"), project))
    return Fail("cannot copy the example project");
  InstallCoreWiring();
  if (!OpenFile(project.toStdString())) return Fail("the example project did not open");
  TComputationHost host;
  if (Computation1Click(host) != TComputationOutcome::Ran) return Fail("the example was not computed");
  const TSolvedRun run = StoredSolvedRun();
  if (run.PortCount() != 2 || run.FrequencyCount() < 2) return Fail("the run holds no two-port results");
  int notch = 0;
  for (int fi = 0; fi < run.FrequencyCount(); ++fi)
    if (S21(run, fi) < S21(run, notch)) notch = fi;

  // The rendered structure at the notch with port 2 loaded, first without and then with the
  // currents.
  TRender3DView model;
  TSolvedRunRenderSource source(model);
  source.SetRun(run);
  model.Source = &source;
  model.InitializeListOfPorts(2);
  model.CFrequency.List(run);
  model.CFrequency.Index = notch;
  model.GTermination = 1;
  model.ResultsShown = true;
  model.Perspective = true;
  model.Scene.Camera.Orthogonal = false;
  model.Scene.Camera.FocalLength = 60;
  model.Scene.Camera.Position = {1.5, -5, 4};
  TRender3DWindow window(model);
  window.resize(800, 600);
  window.show();
  window.Refresh();
  screenshot::Settle(5);
  const QImage plain = window.Picture();
  if (plain.isNull()) return Fail("no OpenGL context for the offscreen render");
  model.ShowCurrents1 = true;
  model.Legend = TLegendKind::Currents;
  window.Refresh();
  screenshot::Settle(5);
  const QImage painted = window.Picture();
  const QImage shot = window.grab().toImage();
  if (!Save(shot, folder, "TRender3DView_stub.png")) return Fail("the rendered view could not be saved");
  if (screenshot::ColourCount(painted) < 16) return Fail("the rendered view is next to a single colour");
  const int coloured = CurrentColouredPixels(painted, plain);
  std::printf("rendered view: %d pixels coloured by the current\n", coloured);
  if (coloured < 500) return Fail("the strips are not coloured by the current");
  // The legend's labels end inside it: its right-hand columns are background only.
  auto* legend = window.findChild<QLabel*>("Legend");
  if (!legend || !legend->isVisible()) return Fail("the legend is not shown");
  const QImage key = legend->pixmap().toImage();
  for (int x = key.width() - 3; x < key.width(); ++x)
    for (int y = 0; y < key.height(); ++y)
      if (key.pixelColor(x, y) != QColor(0x40, 0x40, 0x40)) return Fail("a legend label is cut off");

  // Clearing every visible layer hides the strips without a rebuild (what stays new is where the
  // slabs now show through); ticking them shows them again.
  window.RebuildLayerList();
  QListWidget& layers = window.LayerList();
  if (layers.count() < 1) return Fail("the visible-layer list is empty");
  const auto tickAll = [&](Qt::CheckState state) {
    for (int i = 0; i < layers.count(); ++i)
      layers.item(i)->setCheckState(state);
    screenshot::Settle(5);
    return CurrentColouredPixels(window.Picture(), plain);
  };
  if (tickAll(Qt::Unchecked) > coloured / 10) return Fail("hidden layers still show their shapes");
  if (tickAll(Qt::Checked) != coloured) return Fail("shown layers do not restore their shapes");

  // The time display draws the current at the time shown, so two times give two pictures.
  model.RadioAnimate = 2;
  const auto atTime = [&](const char* ns) {
    model.ECurrentTime = ns;
    window.Refresh();
    screenshot::Settle(5);
    return window.Picture();
  };
  const QImage early = atTime("0.1"), late = atTime("0.35");
  if (CurrentColouredPixels(late, plain) < 500) return Fail("the time display does not colour the strips");
  if (early == late) return Fail("the time display shows the same picture at two times");
  // The set-up panel: its time fields show in the time display only.
  QTabWidget& panel = window.SetupPanel();
  QWidget* timeFields = panel.findChild<QWidget*>("GrTDR");
  panel.show();
  window.SyncSelectors();
  panel.setCurrentIndex(2);
  screenshot::Settle(5);
  if (!Save(window.grab().toImage(), folder, "TRender3DView_time.png"))
    return Fail("the time display could not be saved");
  if (!timeFields->isVisible()) return Fail("the time display hides its time fields");
  model.RadioAnimate = 1;
  window.SyncSelectors();
  if (timeFields->isVisible()) return Fail("the time fields show outside the time display");
  window.Refresh();

  // "Set fixed range" on the General page: a range a quarter of the one found saturates the
  // strips; a bad number is refused and the range in force stays.
  panel.setCurrentIndex(1);
  auto* fixed = panel.findChild<QCheckBox*>("CBSetRange");
  auto* maxField = panel.findChild<QLineEdit*>("Eymax");
  if (maxField->isEnabled()) return Fail("the range fields are open without a fixed range");
  fixed->setChecked(true);
  if (!maxField->isEnabled()) return Fail("a fixed range leaves its fields closed");
  const QString quarter = QString::number(model.gPMax / 4);
  const auto typeMax = [&](const QString& text) {
    maxField->setText(text);
    maxField->setModified(true);
    emit maxField->editingFinished();
    screenshot::Settle(5);
  };
  typeMax(quarter);
  if (std::abs(model.gPMax - quarter.toDouble()) > 1e-9 * quarter.toDouble())
    return Fail("the scene does not use the fixed range");
  const QImage saturated = window.Picture();
  if (!Save(window.grab().toImage(), folder, "TRender3DView_general.png"))
    return Fail("the General page could not be saved");
  if (saturated == painted) return Fail("the fixed range does not change the colours");
  typeMax("1.2.3");
  if (maxField->text() != quarter || model.Eymax != quarter.toStdString() || model.updatingScene)
    return Fail("a bad range text was not refused cleanly");
  fixed->setChecked(false);
  window.Refresh();
  panel.setCurrentIndex(3);
  screenshot::Settle(5);
  if (!Save(window.grab().toImage(), folder, "TRender3DView_vector.png"))
    return Fail("the Vector page could not be saved");
  panel.hide();

  // "Print" puts the picture on a page of the preview; a closed window no longer makes pages.
  {
    TRender3DWindow printed(model);
    printed.resize(800, 600);
    printed.show();
    screenshot::Settle(5);
    printed.Print();
    if (ThePrintPreview().PageCount() != 1 || !fmPrintPreview.HasPageGenerator())
      return Fail("printing the rendered view made no page");
    const QImage page = ThePrintPreview().RenderPage(0, 72);
    if (!Save(page, folder, "TRender3DView_print.png")) return Fail("the printed page could not be saved");
    if (screenshot::ColourCount(page) < 16) return Fail("the printed page is next to a single colour");
  }
  if (fmPrintPreview.HasPageGenerator()) return Fail("a closed rendered view still makes pages");

  // A 30-frame phase animation of the same view, played and written to an AVI file.
  model.RadioAnimate = 0;
  model.numPhaseSteps = 29;
  window.resize(640, 480);
  screenshot::Settle(5);
  TAnimWindow anim(AnimForm);
  anim.show();
  AnimForm.PrepareData(window);
  if (AnimForm.AnimFrames.size() != 30) return Fail("the phase animation does not hold 30 frames");
  for (int i = 0; i < 3; ++i)
    AnimForm.BNextClick();
  screenshot::Settle(5);
  const QImage animShot = anim.grab().toImage();
  if (!Save(animShot, folder, "TAnimForm.png")) return Fail("the animation window could not be saved");
  if (screenshot::ColourCount(animShot) < 16) return Fail("the animation window is next to a single colour");
  // The frames share the range of the magnitude, so near the phases where the real part
  // vanishes the strips sit in the middle of the map; over a period they reach its ends.
  int framePixels = 0;
  for (const auto& frame : AnimForm.AnimFrames)
    framePixels = std::max(framePixels, CurrentColouredPixels(ToQImage(frame), plain));
  std::printf("animation: %d pixels coloured by the current in the most coloured frame\n", framePixels);
  if (framePixels < 500) return Fail("the animation frames' strips are not coloured by the current");
  const QString avi = work.filePath("stub_phase.avi");
  AnimForm.SaveToAvi(avi.toStdString());
  if (!AnimForm.animSaved) return Fail("the animation was not saved");
#ifdef QUELMAR_FFPROBE
  const std::string probe = std::string(QUELMAR_FFPROBE) +
                            " -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames "
                            "-of csv=p=0 '" +
                            avi.toStdString() + "'";
  FILE* pipe = popen(probe.c_str(), "r");
  char line[64] = {};
  const bool read = pipe && fgets(line, sizeof line, pipe);
  if (pipe) pclose(pipe);
  if (!read || std::atoi(line) != 30) return Fail("ffprobe does not count 30 frames in the AVI");
  std::printf("AVI: ffprobe counts %d frames\n", std::atoi(line));
#endif
  // "Make AVI" from the animation window's command, its preview holding frame 0.
  {
    anim.findChild<QPushButton*>("BSaveToGIF")->click();
    auto* make = anim.findChild<TFmGIFMakeWindow*>("FmGIFMake");
    if (!make || !make->isVisible()) return Fail("\"Save To AVI\" did not open \"Make AVI\"");
    screenshot::Settle(10);
    const QImage makeShot = make->grab().toImage();
    if (!Save(makeShot, folder, "TFmGIFMake.png")) return Fail("the \"Make AVI\" window could not be saved");
    if (screenshot::ColourCount(makeShot) < 16)
      return Fail("the \"Make AVI\" preview is next to a single colour");
    make->close();
  }
  anim.close();

  // The program's own player opens the file and shows its first frame.
  {
    HeadlessDialogs dialogs;
    DialogService* previous = SetDialogService(&dialogs);
    MediaPlayerWindow player;
    player.resize(700, 560);
    player.show();
    player.Model().Loadmediafromfile1Click(
        [&avi]() -> std::optional<std::string> { return avi.toStdString(); });
    const bool loaded = dialogs.Texts().empty(); // no button pressed: the frame shows on opening
    SetDialogService(previous);
    screenshot::Settle(50);
    player.Pull();
    QImage picture = player.screen()->grabWindow(player.winId()).toImage();
    if (screenshot::ColourCount(picture) < 16) picture = player.grab().toImage();
    if (!Save(picture, folder, "FmAviPlayer.png")) return Fail("the player's picture could not be saved");
    if (!loaded) return Fail("the media player did not open the AVI");
    if (screenshot::ColourCount(picture) < 16) return Fail("the media player shows no frame of the AVI");
  }

  // The OpenGL current graph of the strips' x current at the notch.
  TSolvedRunGridSource strips;
  strips.Run = run;
  strips.FrequencyIndex = notch;
  strips.Slice = run.SliceCount(1) - 1;
  strips.Component = TFieldComponent::Jx;
  // The window opens on the magnitude display, so the strips stand up from a violet floor.
  TCurrentPlotGL graph;
  graph.Source = &strips;
  graph.BoxX = BoxDimX;
  graph.BoxZ = BoxDimZ;
  TCurrentPlotGLWindow graphWindow(graph);
  TFieldWindowModel& choice = graphWindow.Selection;
  choice.Run = run;
  choice.InitializeListOfPorts(2);
  choice.CFrequency.List(run);
  choice.CFrequency.Index = notch;
  choice.CNyLayerIndex = strips.Slice;
  choice.CJcomp = TFieldComponent::Jx;
  graphWindow.ApplySelection = [&] { strips.Select(choice); };
  graphWindow.PullSelectors();
  graphWindow.SetupPanel()->show();
  graphWindow.resize(640, 600);
  graphWindow.show();
  screenshot::Settle(5);
  const QImage flatGraph = graphWindow.Picture(); // grey before the first plot
  const int storedCount = ResultFrequencyCount;
  ResultFrequencyCount = run.FrequencyCount(); // the graph draws stored results only
  graphWindow.Make3DPlot();
  ResultFrequencyCount = storedCount;
  screenshot::Settle(5);
  const QImage graphShot = graphWindow.grab().toImage();
  if (!Save(graphShot, folder, "TCurrentPlotGL.png")) return Fail("the current graph could not be saved");
  if (screenshot::ColourCount(graphShot) < 16) return Fail("the current graph is next to a single colour");
  const int graphPixels = CurrentColouredPixels(graphWindow.Picture(), flatGraph);
  std::printf("current graph: %d pixels coloured by the current\n", graphPixels);
  if (graphPixels < 300) return Fail("the strips' currents do not colour the graph");

  // The far field of a short vertical current element: E-theta ~ cos(elevation), with the scale.
  TFarFieldPlotGL far;
  far.ShowScale = true;
  far.Quantity = TFarFieldQuantity::RealPart;
  far.Evaluate([](double theta, double phi) {
    return FarField{{std::cos(theta) * std::cos(phi), 0}, {0, 0}};
  });
  far.InitializeListOfPorts(2);
  // The frequency of the stored result the pattern stands for (a short element's pattern is the
  // same at every frequency).
  far.CFrequency.InsertPending(0, "5");
  far.CFrequency.Index = 0;
  TFarFieldWindow farWindow(far);
  farWindow.show();
  const int savedCount = ResultFrequencyCount;
  ResultFrequencyCount = 1;
  farWindow.Make3DPlot();
  ResultFrequencyCount = savedCount;
  screenshot::Settle(5);
  const QImage farShot = farWindow.grab().toImage();
  if (!Save(farShot, folder, "TFarFieldPlotGL.png")) return Fail("the far-field viewer could not be saved");
  if (screenshot::ColourCount(farShot) < 16) return Fail("the far-field viewer is next to a single colour");
  const TFarFieldPlotGL::TMatrix pattern = far.Eteta;
  std::fill(far.Eteta.begin(), far.Eteta.end(), 0.0);
  ResultFrequencyCount = 1;
  farWindow.Make3DPlot(); // a zero field: flat and violet
  const QImage flatFar = farWindow.Picture();
  far.Eteta = pattern;
  farWindow.Make3DPlot();
  ResultFrequencyCount = savedCount;
  if (CurrentColouredPixels(farWindow.Picture(), flatFar) < 300)
    return Fail("the far field's heights are not coloured");

  // All ports driven together: the port settings take the place of the single port and voltage.
  farWindow.findChild<QCheckBox*>("CbMultiPortExcitation")->setChecked(true);
  screenshot::Settle(5);
  if (!Save(farWindow.grab().toImage(), folder, "TFarFieldPlotGL_ports.png"))
    return Fail("the far-field viewer could not be saved");
  if (!farWindow.findChild<QWidget*>("GMulti")->isVisible() ||
      farWindow.findChild<QWidget*>("EVoltage")->isVisible())
    return Fail("the port settings do not replace the single port's stimulus");
  return 0;
}

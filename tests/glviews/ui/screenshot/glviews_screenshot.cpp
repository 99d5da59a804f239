// Pictures of the OpenGL views, rendered offscreen through a framebuffer. The open-stub example
// is opened and drawn with a standing wave of current along x painted on its strips; each picture
// must hold more than a few colours, and the strips' pixels must take the colours of the current
// (pixels that the same view without currents does not have). The folder is the first argument.
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

#include "glviews/render3d_window.h"
#include "glviews/ui/anim_window.h"
#include "glviews/ui/height_field_windows.h"
#include "glviews/ui/render3d_window.h"
#include "glviews/ui/scene_renderer.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "netdata/ui/media_player_window.h"
#include "platform/dialogs.h"
#include "project/project_commands.h"
#include "screenshot_checks.h"
#include "solver_settings/solver_state.h"

namespace {

using namespace quelmar;

int Fail(const char* reason) {
  return screenshot::Fail("glviews_screenshot", reason);
}

// Blue through green to red over the range.
std::uint32_t Ramp(double v, double lo, double hi) {
  const double t = hi > lo ? std::clamp((v - lo) / (hi - lo), 0.0, 1.0) : 0;
  const auto c = [](double x) { return std::uint32_t(std::lround(255 * std::clamp(x, 0.0, 1.0))); };
  return 0xFF000000u | c(2 * t - 1) << 16 | c(1 - std::abs(2 * t - 1)) << 8 | c(1 - 2 * t);
}

// A standing wave along x, one period across the box: what a strip resonance looks like.
class StandingWave : public TRenderFieldSource {
public:
  const TRender3DView* view = nullptr;
  // The phase display shows the real part at the view's phase.
  double Value(int, int, double x, double) override {
    const double j = 100 * std::cos(2 * M_PI * x / BoxDimX);
    return view->RadioAnimate == 0 ? j * std::cos(view->fase) : std::abs(j);
  }
  TVec3 Vector(int, int, double x, double) override { return {100 * std::cos(2 * M_PI * x / BoxDimX), 0, 0}; }
  void FindRange(bool, double& lo, double& hi) override {
    lo = 0;
    hi = 100;
  }
  std::uint32_t Colour(double v, double lo, double hi) override { return Ramp(v, lo, hi); }
};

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

// The current graph's samples: the standing wave on the example's strips, zero beside them.
class StripGrid : public TCurrentGridSource {
public:
  std::vector<std::complex<double>> Sample(int columns, int rows) override {
    std::vector<std::complex<double>> s;
    for (int k = 0; k < rows; ++k)
      for (int i = 0; i < columns; ++i) {
        const double x = (i + 0.5) * BoxDimX / columns, z = (k + 0.5) * BoxDimZ / rows;
        bool onStrip = false;
        for (const auto& shape : ListaOggetti)
          onStrip |= x >= shape->Posx && x <= shape->Posx + shape->Dimx && z >= shape->Posy &&
                     z <= shape->Posy + shape->Dimz;
        s.push_back(onStrip ? 3 * std::cos(2 * M_PI * x / BoxDimX) : 0.0);
      }
    return s;
  }
  double Display(std::complex<double> j, double fase) const override {
    return (j * std::polar(1.0, fase)).real();
  }
};

// Pixels whose red or blue channel clearly dominates: the ends of the height field's colour ramp.
int RampPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::abs(qRed(p) - qBlue(p)) > 120 && qGreen(p) < 60) ++n;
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
  SetUnattended(true);
  const QString project = work.filePath("open_stub_notch.kvx");
  if (!QFile::copy(QStringLiteral(QUELMAR_EXAMPLES "/open_stub_notch.kvx"), project))
    return Fail("cannot copy the example project");
  if (!OpenFile(project.toStdString())) return Fail("the example project did not open");

  // The rendered structure, first without and then with the currents.
  StandingWave wave;
  TRender3DView model;
  model.Source = &wave;
  wave.view = &model;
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

  // A 30-frame phase animation of the same view, played and written to an AVI file.
  model.CFrequency = {"1"};
  model.CFrequencyIndex = 0;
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
  if (CurrentColouredPixels(ToQImage(AnimForm.AnimFrames[0]), plain) < 500)
    return Fail("the animation frame's strips are not coloured by the current");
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
    const bool loaded = dialogs.Texts().empty();
    if (loaded) player.Model().Press(TMediaButton::Step);
    SetDialogService(previous);
    screenshot::Settle(50);
    player.Pull();
    QImage picture = player.screen()->grabWindow(player.winId()).toImage();
    if (screenshot::ColourCount(picture) < 16) picture = player.grab().toImage();
    if (!Save(picture, folder, "FmAviPlayer_anim.png"))
      return Fail("the player's picture could not be saved");
    if (!loaded) return Fail("the media player did not open the AVI");
    if (screenshot::ColourCount(picture) < 16) return Fail("the media player shows no frame of the AVI");
  }

  // The OpenGL current graph of the strips at phase 0.
  StripGrid strips;
  TCurrentPlotGL graph;
  graph.Source = &strips;
  graph.Fase = 0;
  TCurrentPlotGLWindow graphWindow(graph);
  graphWindow.show();
  graphWindow.Make3DPlot();
  screenshot::Settle(5);
  const QImage graphShot = graphWindow.grab().toImage();
  if (!Save(graphShot, folder, "TCurrentPlotGL.png")) return Fail("the current graph could not be saved");
  if (screenshot::ColourCount(graphShot) < 16) return Fail("the current graph is next to a single colour");
  std::printf("current graph: %d pixels at the ends of the colour ramp\n", RampPixels(graphWindow.Picture()));
  if (RampPixels(graphWindow.Picture()) < 300) return Fail("the strips' currents do not colour the graph");

  // The far field of a short vertical current element: E-theta ~ cos(elevation), with the scale.
  TFarFieldPlotGL far;
  far.ShowScale = true;
  far.Quantity = TFarFieldQuantity::RealPart;
  far.Evaluate([](double theta, double phi) {
    return FarField{{std::cos(theta) * std::cos(phi), 0}, {0, 0}};
  });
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
  if (RampPixels(farWindow.Picture()) < 300) return Fail("the far field's heights are not coloured");
  return 0;
}

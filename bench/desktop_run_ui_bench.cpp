// The desktop program's run against the "/R" run of the same project, side by side in one run:
// forked children take turns (QUELMAR_BENCH_PAIRS pairs, default 3; figures are medians of the
// pairs). The desktop child is the program with all its windows (RunDesktop with every
// subsystem's windows, on Qt's offscreen platform unless QT_QPA_PLATFORM chooses another, e.g.
// xcb on a display): it opens the project from its command line, then the Computation command
// runs and is timed until it returns (mesh, sweep, the windows' refresh; the progress window is
// closed by then). The "/R" child runs the whole command (open, mesh, sweep, save). Cases: the
// through-line example with 300 frequencies, and the same line 2.5 mm wide meshed with 170 um
// cells (N ~ 1940, the size of the sweep benchmark's refined line) over 10 frequencies to 46 GHz;
// each with --threads=1 and with the default thread count; and the example with 2000 frequencies
// on the default thread count, where the workers deliver faster than the run's thread hands on,
// once with the start-up windows and once with a Smith chart and a contour view open besides
// (each window follows the run: a chart draws every frequency so far, a field view lists them).
// Reported: desktop_s, r_s, desktop_over_r (median of the pairs' ratios; goal_at_most 1.2),
// spread (largest over smallest of the pairs' ratios: how noisy the machine was), N and load1
// (the one-minute load average before the pairs).
#include <QAction>
#include <QApplication>
#include <QTimer>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/core_wiring.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "frame/ui/main_window.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "platform/config.h"
#include "project/command_line.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"

#include "desktop_windows.h"
#include "forked_run.h"

namespace {

using namespace quelmar;
namespace fs = std::filesystem;

struct Case {
  int points;
  bool refined; // the 2.5 mm line with 170 um cells instead of the example's own mesh
  bool oneThread;
  bool moreViews = false; // a Smith chart and a contour view open besides the start-up windows
};
constexpr Case Cases[] = {{300, false, true}, {10, true, true},     {300, false, false},
                          {10, true, false},  {2000, false, false}, {2000, false, false, true}};

void Replace(std::string& s, const std::string& from, const std::string& to) {
  const std::size_t at = s.find(from);
  if (at != std::string::npos) s.replace(at, from.size(), to);
}

// The through-line example as `folder`/line.kvx, with `points` frequencies; refined: the strip
// 2.5 mm wide, meshed with 170 um cells, swept to 46 GHz.
fs::path LineProject(const fs::path& folder, const Case& c) {
  std::ifstream in(fs::path(QUELMAR_EXAMPLES_DIR) / "microstrip_through.kvx", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string s = text.str();
  Replace(s, "NSTEP=6", "NSTEP=" + std::to_string(c.points));
  if (c.refined) {
    Replace(s, "FMAX= 6.00000000000000E+0000", "FMAX= 4.60000000000000E+0001");
    // Posy, Dimx, Dimz of the strip; then its cells along x and z and the standards' ratios.
    Replace(s, " 3.70000000000000E-0003\r\n 1.00000000000000E-0002\r\n 6.00000000000000E-0004",
            " 3.75000000000000E-0003\r\n 1.00000000000000E-0002\r\n 2.50000000000000E-0003");
    Replace(s,
            " 4.00000000000000E-0004\r\n 4.00000000000000E-0004\r\n 4.00000000000000E+0001\r\n"
            " 4.00000000000000E+0001",
            " 1.70000000000000E-0004\r\n 1.70000000000000E-0004\r\n 5.88235294117647E+0001\r\n"
            " 5.88235294117647E+0001");
  }
  fs::create_directories(folder);
  const fs::path project = folder / "line.kvx";
  std::ofstream(project, std::ios::binary) << s;
  return project;
}

// The desktop program on the project: [seconds of the Computation command, N], or -1 seconds
// when the run did not compute every frequency.
std::array<double, 2> DesktopRun(const fs::path& project, const Case& c) {
  std::vector<std::string> args{project.string()};
  if (c.oneThread) args.push_back("--threads=1");
  std::string error;
  if (!TakeThreadOption(args, error)) return {-1, 0};
  int argc = 1;
  char name[] = "quelmar-desktop";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  StartupPlan plan = PlanStartup(args, true);
  plan.ShowSplash = false; // three seconds of a picture, no part of the run
  double seconds = -1;
  // Once the command line's project is open, the editor's Computation command, as the button
  // gives it; then the program ends.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (ProjectFileName != project.string()) return;
    MainWindow* main = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* m = dynamic_cast<MainWindow*>(w)) main = m;
    if (main == nullptr) return;
    poll.stop();
    if (c.moreViews)
      for (TDocumentKind kind : {TDocumentKind::SmithPlot, TDocumentKind::ContourPlot})
        FmDataBrowser.AddDocument(kind);
    const auto start = std::chrono::steady_clock::now();
    main->Entry("Computation1")->trigger();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (static_cast<int>(FrequencyList.size()) == c.points) seconds = s;
    QCoreApplication::exit(0);
  });
  poll.start(20);
  RunDesktop(application, plan, kDesktopSubsystemWindows);
  return {seconds, static_cast<double>(NumUnknowns)};
}

// The "/R" command on the project, timed whole.
double BatchRun(const fs::path& project, const Case& c) {
  std::vector<std::string> args{project.string(), "/R"};
  if (c.oneThread) args.push_back("--threads=1");
  std::string error;
  InstallCoreWiring();
  const auto start = std::chrono::steady_clock::now();
  const bool ok = TakeThreadOption(args, error) && RunCommandLine(args) == 0;
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return ok && static_cast<int>(FrequencyList.size()) == c.points ? s : -1;
}

struct Figures {
  int N = 0;
  std::vector<double> desktop, batch, ratio;
};

// Pairs of desktop and "/R" runs taking turns, each on a fresh copy of the project; false when a
// run failed.
bool MeasurePairs(const Case& c, int pairs, Figures& f) {
  const PrivateTempFolder folder;
  setenv("QUELMAR_CONFIG_DIR", folder.Path().c_str(), 1);
  std::ofstream(fs::path(folder.Path()) / StartupInfoMarkerFile) << ""; // no start-up notice
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (int p = 0; p < pairs; ++p) {
    const fs::path desktopProject = LineProject(fs::path(folder.Path()) / ("desktop" + std::to_string(p)), c);
    const fs::path batchProject = LineProject(fs::path(folder.Path()) / ("batch" + std::to_string(p)), c);
    const auto d = RunForked<2>([&] { return DesktopRun(desktopProject, c); });
    const auto r = RunForked<1>([&] { return std::array<double, 1>{BatchRun(batchProject, c)}; });
    if (!d || (*d)[0] <= 0 || !r || (*r)[0] <= 0) {
      std::fprintf(stderr, "the %s run failed%s\n", !d || (*d)[0] <= 0 ? "desktop" : "\"/R\"",
                   !d || !r ? " (its process did not end cleanly)" : "");
      return false;
    }
    f.N = static_cast<int>((*d)[1]);
    f.desktop.push_back((*d)[0]), f.batch.push_back((*r)[0]), f.ratio.push_back((*d)[0] / (*r)[0]);
  }
  return true;
}

void Report(benchmark::State& state, const Figures& f) {
  state.counters["desktop_s"] = MedianOf(f.desktop);
  state.counters["r_s"] = MedianOf(f.batch);
  state.counters["desktop_over_r"] = MedianOf(f.ratio);
  state.counters["spread"] =
      *std::max_element(f.ratio.begin(), f.ratio.end()) / *std::min_element(f.ratio.begin(), f.ratio.end());
  state.counters["N"] = f.N;
}

void BM_DesktopRunAgainstR(benchmark::State& state) {
  const Case& c = Cases[state.range(0)];
  double load[1] = {0};
  getloadavg(load, 1);
  Figures f;
  for (auto _ : state) {
    if (!MeasurePairs(c, BenchPairs(), f)) {
      state.SkipWithError("a run failed");
      return;
    }
    state.SetIterationTime(MedianOf(f.desktop));
  }
  Report(state, f);
  state.counters["points"] = c.points;
  state.counters["threads1"] = c.oneThread ? 1 : 0;
  state.counters["more_views"] = c.moreViews ? 1 : 0;
  state.counters["goal_at_most"] = 1.2;
  state.counters["load1"] = load[0];
}

// The smoke run: the example's own 6 frequencies, one pair on one thread.
void BM_DesktopRunAgainstRSmoke(benchmark::State& state) {
  const Case c{6, false, true};
  Figures f;
  for (auto _ : state) {
    if (!MeasurePairs(c, 1, f)) {
      state.SkipWithError("a run failed");
      return;
    }
    state.SetIterationTime(f.desktop[0]);
  }
  Report(state, f);
}

} // namespace

BENCHMARK(BM_DesktopRunAgainstR)->DenseRange(0, 5)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_DesktopRunAgainstRSmoke)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  // Each child makes its own application: the parent has none to fork.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

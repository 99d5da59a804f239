// The desktop program's run against the "/R" run of the same project, side by side in one run:
// forked children take turns (QUELMAR_BENCH_PAIRS pairs, default 3; figures are medians of the
// pairs). The desktop child is the program with all its windows (RunDesktop with every
// subsystem's windows, on Qt's offscreen platform unless QT_QPA_PLATFORM chooses another, e.g.
// xcb on a display): it opens the project from its command line, then the Computation command
// runs and is timed until the program is idle again: the command has returned, the progress
// window has closed, no window waits to show what the run left and the events are drained (mesh,
// sweep, the run's end, the windows' last pictures). The "/R" child runs the whole command (open,
// mesh, sweep, save). Cases, each named by its arguments: the through-line example with 300,
// 2000 and 6000 frequencies, and the same line 2.5 mm wide meshed with 170 um cells (N ~ 1940,
// the size of the sweep benchmark's refined line) over 10 frequencies to 46 GHz; each with
// --threads=1 and with the default thread count; and 2000 frequencies on the default thread
// count with a Smith chart and a contour view open besides the start-up windows (each window
// follows the run: a chart draws every frequency so far, a field view lists them).
// BM_DesktopRunAgainstRUnderLoad: 2000 and 6000 frequencies on both thread counts again beside
// two busy processes per core that the benchmark starts and stops itself.
// Reported: desktop_s (button to idle), close_s (button to the progress window closed: the
// program idle at that moment has idle_after_close_s near 0), r_s, desktop_over_r (median of the
// pairs' ratios; goal_at_most 1.2, 1.5 under load), spread (largest over smallest of the pairs'
// ratios: how noisy the machine was), cpu_over_r (the processor time of the desktop child, start
// included, over the "/R" child's: less sensitive to other programs than the clock), N, and load1
// and load1_after (the one-minute load average before and after the pairs).
//
// Run, e.g.: build/bench/desktop_run_ui_bench --benchmark_filter='points:(2000|6000)'
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/core_wiring.h"
#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "frame/ui/main_window.h"
#include "frame/ui/paced_pull.h"
#include "netdata/data_browser.h"
#include "netdata/network_store.h"
#include "platform/config.h"
#include "project/command_line.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"

#include "busy_loops.h"
#include "desktop_windows.h"
#include "forked_run.h"

namespace {

using namespace quelmar;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Case {
  int points;
  bool refined; // the 2.5 mm line with 170 um cells instead of the example's own mesh
  bool oneThread;
  bool moreViews = false; // a Smith chart and a contour view open besides the start-up windows
};

Case CaseOf(const benchmark::State& state) {
  return {static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0, state.range(3) != 0};
}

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

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The last time the watched window was hidden.
class HideWatch : public QObject {
public:
  explicit HideWatch(Clock::time_point start) : start_(start) {}
  double HiddenAt = -1;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) HiddenAt = SecondsSince(start_);
    return QObject::eventFilter(watched, event);
  }

private:
  Clock::time_point start_;
};

// Returns once the program is idle: the progress window closed, no window waiting to show what
// the run left, the events handled (a check every millisecond, after the events come in).
void WaitUntilIdle(const QWidget* progress) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, [&] {
    if ((progress == nullptr || !progress->isVisible()) && !PacedPullsPending()) loop.quit();
  });
  check.start(1);
  loop.exec();
}

// The mode counts a run used, as one number (x modes × 10000 + z modes): both runs of a pair must
// compute the same sums.
double ModesUsed() {
  return 10000.0 * NMax + MMax;
}

// The desktop program on the project: [seconds from the Computation command to idle, to the
// progress window's close, N, the modes used], or -1 seconds when the run did not compute every
// frequency.
std::array<double, 4> DesktopRun(const fs::path& project, const Case& c) {
  std::vector<std::string> args{project.string()};
  if (c.oneThread) args.push_back("--threads=1");
  std::string error;
  if (!TakeThreadOption(args, error)) return {-1, -1, 0, 0};
  int argc = 1;
  char name[] = "quelmar-desktop";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  StartupPlan plan = PlanStartup(args, true);
  plan.ShowSplash = false; // three seconds of a picture, no part of the run
  double seconds = -1, closed = -1;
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
    QWidget* progress = main->findChild<QWidget*>("ProgressForm");
    const auto start = Clock::now();
    HideWatch watch(start);
    if (progress != nullptr) progress->installEventFilter(&watch);
    main->Entry("Computation1")->trigger();
    WaitUntilIdle(progress);
    const double s = SecondsSince(start);
    if (static_cast<int>(FrequencyList.size()) == c.points) seconds = s, closed = watch.HiddenAt;
    if (progress != nullptr) progress->removeEventFilter(&watch);
    QCoreApplication::exit(0);
  });
  poll.start(20);
  RunDesktop(application, plan, kDesktopSubsystemWindows);
  return {seconds, closed, static_cast<double>(NumUnknowns), ModesUsed()};
}

// The "/R" command on the project, timed whole: [seconds, the modes used].
std::array<double, 2> BatchRun(const fs::path& project, const Case& c) {
  std::vector<std::string> args{project.string(), "/R"};
  if (c.oneThread) args.push_back("--threads=1");
  std::string error;
  InstallCoreWiring();
  const auto start = Clock::now();
  const bool ok = TakeThreadOption(args, error) && RunCommandLine(args) == 0;
  const double s = SecondsSince(start);
  return {ok && static_cast<int>(FrequencyList.size()) == c.points ? s : -1, ModesUsed()};
}

double ProcessorSeconds(const rusage& usage) {
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * t.tv_usec; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Figures {
  int N = 0;
  std::vector<double> desktop, closed, batch, ratio, cpuRatio;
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
    rusage desktopUsage{}, batchUsage{};
    const auto d = RunForked<4>([&] { return DesktopRun(desktopProject, c); }, &desktopUsage);
    const auto r = RunForked<2>([&] { return BatchRun(batchProject, c); }, &batchUsage);
    if (!d || (*d)[0] <= 0 || !r || (*r)[0] <= 0) {
      std::fprintf(stderr, "the %s run failed%s\n", !d || (*d)[0] <= 0 ? "desktop" : "\"/R\"",
                   !d || !r ? " (its process did not end cleanly)" : "");
      return false;
    }
    if ((*d)[3] != (*r)[1]) {
      std::fprintf(stderr, "the desktop ran with %.0f and \"/R\" with %.0f modes (x × 10000 + z)\n", (*d)[3],
                   (*r)[1]);
      return false;
    }
    f.N = static_cast<int>((*d)[2]);
    f.desktop.push_back((*d)[0]), f.closed.push_back((*d)[1]), f.batch.push_back((*r)[0]);
    f.ratio.push_back((*d)[0] / (*r)[0]);
    f.cpuRatio.push_back(ProcessorSeconds(desktopUsage) / ProcessorSeconds(batchUsage));
  }
  return true;
}

double LoadNow() {
  double load[1] = {0};
  getloadavg(load, 1);
  return load[0];
}

void Report(benchmark::State& state, const Figures& f) {
  state.counters["desktop_s"] = MedianOf(f.desktop);
  state.counters["close_s"] = MedianOf(f.closed);
  std::vector<double> afterClose;
  for (std::size_t i = 0; i < f.desktop.size(); ++i)
    afterClose.push_back(f.desktop[i] - f.closed[i]);
  state.counters["idle_after_close_s"] = MedianOf(afterClose);
  state.counters["r_s"] = MedianOf(f.batch);
  state.counters["desktop_over_r"] = MedianOf(f.ratio);
  state.counters["spread"] =
      *std::max_element(f.ratio.begin(), f.ratio.end()) / *std::min_element(f.ratio.begin(), f.ratio.end());
  state.counters["cpu_over_r"] = MedianOf(f.cpuRatio);
  state.counters["N"] = f.N;
}

// Pairs of one case; with `loaded`, beside busy loops.
void MeasureCase(benchmark::State& state, bool loaded) {
  const Case c = CaseOf(state);
  Figures f;
  double load = 0;
  for (auto _ : state) {
    std::optional<BusyLoops> busy;
    if (loaded) busy.emplace();
    load = LoadNow();
    if (!MeasurePairs(c, BenchPairs(), f)) {
      state.SkipWithError("a run failed");
      return;
    }
    state.SetIterationTime(MedianOf(f.desktop));
  }
  Report(state, f);
  state.counters["goal_at_most"] = loaded ? 1.5 : 1.2;
  state.counters["load1"] = load;
  state.counters["load1_after"] = LoadNow();
}

void BM_DesktopRunAgainstR(benchmark::State& state) {
  MeasureCase(state, false);
}

void BM_DesktopRunAgainstRUnderLoad(benchmark::State& state) {
  MeasureCase(state, true);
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

const std::vector<std::string> CaseArgNames = {"points", "refined", "one_thread", "more_views"};

} // namespace

BENCHMARK(BM_DesktopRunAgainstR)
    ->ArgNames(CaseArgNames)
    ->Args({300, 0, 1, 0})
    ->Args({10, 1, 1, 0})
    ->Args({300, 0, 0, 0})
    ->Args({10, 1, 0, 0})
    ->Args({2000, 0, 1, 0})
    ->Args({2000, 0, 0, 0})
    ->Args({2000, 0, 0, 1})
    ->Args({6000, 0, 1, 0})
    ->Args({6000, 0, 0, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_DesktopRunAgainstRUnderLoad)
    ->ArgNames(CaseArgNames)
    ->Args({2000, 0, 1, 0})
    ->Args({2000, 0, 0, 0})
    ->Args({6000, 0, 1, 0})
    ->Args({6000, 0, 0, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_DesktopRunAgainstRSmoke)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  // Each child makes its own application: the parent has none to fork.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

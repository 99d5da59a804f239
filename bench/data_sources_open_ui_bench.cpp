// Opening a project that names many data sources in the desktop program: the through-line
// example with N "//CMDLOADDATA=" lines, each naming a small Touchstone file of its own beside it.
// A forked child runs the program with all its windows (Qt's offscreen platform unless
// QT_QPA_PLATFORM chooses another) on the project from its command line and stops once the
// project is open and its event loop is back. Each case runs QUELMAR_BENCH_PAIRS times
// (default 3) together with the plain example; figures are medians. Reported: open_s (the
// child's processor seconds: other programs on a busy machine weigh less than in wall time),
// over_plain_s (open_s less the plain example's), ms_per_source (over_plain_s per source named)
// and loaded (the sources the program loaded). Time that grows with the square of N shows as
// ms_per_source growing with N; the bound on the sources a project loads shows as loaded.
#include <QApplication>
#include <QTimer>

#include <array>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/startup.h"
#include "app/ui/desktop_program.h"
#include "netdata/data_browser.h"
#include "platform/config.h"
#include "project/project_state.h"
#include "solver_settings/solver_state.h"

#include "desktop_windows.h"
#include "forked_run.h"

namespace {

using namespace quelmar;
namespace fs = std::filesystem;

// The example as `folder`/p.kvx naming `sources` Touchstone files of two ports beside it.
fs::path SourcesProject(const fs::path& folder, int sources) {
  fs::create_directories(folder);
  std::ifstream in(fs::path(QUELMAR_EXAMPLES_DIR) / "microstrip_through.kvx", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  for (int i = 0; i < sources; ++i) {
    const fs::path file = folder / ("m" + std::to_string(i) + ".s2p");
    std::ofstream(file, std::ios::binary) << "# GHz S RI R 50\r\n1 0.1 0 0.9 0 0.9 0 0.1 0\r\n"
                                             "2 0.1 0 0.9 0 0.9 0 0.1 0\r\n";
    text << "//CMDLOADDATA=" << file.string() << "\r\n";
  }
  const fs::path project = folder / "p.kvx";
  std::ofstream(project, std::ios::binary) << text.str();
  return project;
}

// The desktop program on the project: [processor seconds until it is open and idle, sources
// loaded], or -1 seconds when it did not open.
std::array<double, 2> DesktopOpen(const fs::path& project) {
  const std::clock_t start = std::clock();
  int argc = 1;
  char name[] = "quelmar-desktop";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  StartupPlan plan = PlanStartup({project.string()}, true);
  plan.ShowSplash = false; // three seconds of a picture, no part of the open
  double seconds = -1;
  // The open sets the project's name as it starts, and lets events through as it goes: the
  // program ends when its event loop is back from the open, before its windows are taken down.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (ProjectFileName != project.string()) return;
    poll.stop();
    QCoreApplication::exit(0);
  });
  QObject::connect(&application, &QCoreApplication::aboutToQuit,
                   [&] { seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC; });
  poll.start(20);
  RunDesktop(application, plan, kDesktopSubsystemWindows);
  return {seconds, static_cast<double>(FmDataBrowser.SourceNames().size())};
}

void MeasureOpen(benchmark::State& state, int pairs) {
  const int sources = static_cast<int>(state.range(0));
  const PrivateTempFolder folder;
  setenv("QUELMAR_CONFIG_DIR", folder.Path().c_str(), 1);
  std::ofstream(fs::path(folder.Path()) / StartupInfoMarkerFile) << ""; // no start-up notice
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const fs::path plain = SourcesProject(fs::path(folder.Path()) / "plain", 0);
  const fs::path named = SourcesProject(fs::path(folder.Path()) / "named", sources);
  std::vector<double> open, over;
  double loaded = 0;
  for (auto _ : state) {
    for (int p = 0; p < pairs; ++p) {
      const auto base = RunForked<2>([&] { return DesktopOpen(plain); });
      const auto many = RunForked<2>([&] { return DesktopOpen(named); });
      if (!base || (*base)[0] < 0 || !many || (*many)[0] < 0) {
        state.SkipWithError("an open failed");
        return;
      }
      open.push_back((*many)[0]);
      over.push_back((*many)[0] - (*base)[0]);
      loaded = (*many)[1];
    }
    state.SetIterationTime(MedianOf(open));
  }
  state.counters["open_s"] = MedianOf(open);
  state.counters["over_plain_s"] = MedianOf(over);
  state.counters["ms_per_source"] = 1000 * MedianOf(over) / sources;
  state.counters["loaded"] = loaded;
}

void BM_OpenProjectNamingDataSources(benchmark::State& state) {
  MeasureOpen(state, BenchPairs());
}

// The smoke run: a few sources, one pair.
void BM_OpenProjectNamingDataSourcesSmoke(benchmark::State& state) {
  MeasureOpen(state, 1);
}

} // namespace

BENCHMARK(BM_OpenProjectNamingDataSources)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_OpenProjectNamingDataSourcesSmoke)
    ->Arg(20)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// Reopening a project with its stored results, through the desktop's Open (the results question
// answered OK): the file read, the results rebuilt from the results file, the frequencies that
// hold none named. The through-line example computed by the "/R" command at N frequencies
// (untimed, in a child) over an even sweep ("Sweep"), over a ticked frequency list ("List"), and
// over a list changed after the run, so that the stored results are named apart from it and the
// list's frequencies hold none ("ListApart"). Each open runs in a forked child, three times: the
// median is reported. Reported: "loaded", the frequencies the store holds after the open, and
// "per_frequency", the open's time per frequency, which stays flat as N grows tenfold. Args: the
// case, N.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/core_wiring.h"
#include "netdata/network_store.h"
#include "platform/config.h"
#include "platform/dialogs.h"
#include "project/command_line.h"
#include "project/project_commands.h"
#include "solver/simulation_driver.h"

#include "forked_run.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

enum Case { Sweep, List, ListApart };
const char* const kNames[] = {"Sweep", "List", "ListApart"};

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string FrequencyLines(const char* key, int n, double shift) {
  std::string lines;
  char value[64];
  for (int k = 0; k < n; ++k) {
    std::snprintf(value, sizeof value, "%.12g", 1 + 5 * (k + shift) / n);
    lines += key + std::string(value) + "\r\n";
  }
  return lines;
}

// The example swept over n frequencies as the case asks, computed and saved by "/R" in a child;
// for ListApart, its list is then moved half a step, its stored results keeping their own.
fs::path ComputedProject(const fs::path& folder, Case c, int n) {
  std::string s = ReadText(fs::path(QUELMAR_EXAMPLES_DIR) / "microstrip_through.kvx");
  const std::size_t at = s.find("NSTEP=");
  const std::size_t end = s.find("\r\n", at);
  if (at == std::string::npos || end == std::string::npos) return {};
  s.replace(at, end - at, "NSTEP=" + std::to_string(n));
  if (c != Sweep) {
    s.insert(s.find("\r\n", at) + 2, FrequencyLines("/F= ", n, 0));
    s += "//USELISTOFFREQ=\r\n";
  }
  const fs::path project = folder / "p.kvx";
  std::ofstream(project, std::ios::binary) << s;
  const auto ran = RunForked<1>([&project] {
    ProgramSweepSwitches.workerLimit = 3;
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) // the run's log
      return std::array<double, 1>{0.0};
    InstallCoreWiring();
    return std::array<double, 1>{RunCommandLine({project.string(), "/R"}) == 0 ? 1.0 : 0.0};
  });
  if (!ran || (*ran)[0] != 1.0) return {};
  if (c == ListApart) {
    std::string saved = ReadText(project), moved;
    std::istringstream lines(saved);
    bool listed = false;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("/F=", 0) == 0) {
        if (!listed) moved += FrequencyLines("/F= ", n, 0.5);
        listed = true;
        continue;
      }
      moved += line + "\n"; // the line keeps its CR
    }
    moved += FrequencyLines("//RESULTSFREQUENCY=", n, 0);
    std::ofstream(project, std::ios::binary) << moved;
  }
  return project;
}

void BM_ReopenStoredResults(benchmark::State& state) {
  const Case c = static_cast<Case>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const PrivateTempFolder folder;
  setenv("QUELMAR_CONFIG_DIR", folder.Path().c_str(), 1);
  const fs::path project = ComputedProject(folder.Path(), c, n);
  if (project.empty()) {
    state.SkipWithError("the project could not be computed");
    return;
  }
  double seconds = 0, loaded = 0;
  for (auto _ : state) {
    std::vector<double> times;
    for (int k = 0; k < 3; ++k) {
      const auto out = RunForked<2>([&project] {
        InstallCoreWiring();
        HeadlessDialogs dialogs;
        SetDialogService(&dialogs);
        dialogs.QueueAnswer(mrOk); // load the stored results
        const auto start = std::chrono::steady_clock::now();
        const bool opened = ToolBOpenClick(project.string());
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return std::array<double, 2>{opened ? t : -1, static_cast<double>(FrequencyList.size())};
      });
      if (!out || (*out)[0] < 0) {
        state.SkipWithError("the project could not be opened");
        return;
      }
      times.push_back((*out)[0]);
      loaded = (*out)[1];
    }
    seconds = MedianOf(times);
    state.SetIterationTime(seconds);
  }
  state.SetLabel(kNames[c]);
  state.counters["loaded"] = loaded;
  state.counters["per_frequency"] = seconds / n;
}

BENCHMARK(BM_ReopenStoredResults)
    ->ArgsProduct({{Sweep, List, ListApart}, {100, 1000, 10000}})
    ->ArgNames({"case", "n"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReopenStoredResults)
    ->Name("BM_ReopenStoredResultsSmoke")
    ->ArgsProduct({{Sweep, List, ListApart}, {20}})
    ->ArgNames({"case", "n"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace quelmar

// Two pieces of work a script or a damaged project file can make large, each timed at two sizes
// four times apart in one run: applying the variable sheet after one variable changed (what a
// script's SetVariableToValue does, at 1,000 and 4,000 rows) and opening a project whose file names
// its result files 2,000 and 8,000 times. The counter "ratio" is the larger time over the smaller:
// about 4 when the work is linear in the size, 16 when it is quadratic.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/core_wiring.h"
#include "design/variables_sheet.h"
#include "platform/config.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "project/project_commands.h"
#include "project/variable_models.h"

namespace quelmar {
namespace {

// Processor time of this process, so that other programs on a busy machine weigh less.
template <class Work> double Seconds(Work&& work) {
  const std::clock_t start = std::clock();
  work();
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

double ApplySheetSeconds(int rows) {
  std::vector<std::string> sheet;
  for (int i = 0; i < rows; ++i)
    sheet.push_back("v" + std::to_string(i) + "=" + std::to_string(i) + "*0.5");
  VariablesSheet.SetRows(sheet);
  VariablesSheet.UpdateCLICK();
  return Seconds([] {
    for (int k = 0; k < 20; ++k) {
      VariablesSheet.SetRowExpression("v7", std::to_string(k) + ".5");
      VariablesSheet.UpdateCLICK();
    }
  });
}

// state.range(0): the smaller number of rows.
void BM_ApplySheetAfterOneChange(benchmark::State& state) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  const int rows = static_cast<int>(state.range(0));
  double small = 0, large = 0;
  for (auto _ : state) {
    small = ApplySheetSeconds(rows);
    large = ApplySheetSeconds(4 * rows);
  }
  state.counters["ratio"] = large / small;
  VariablesSheet.SetRows({});
  SetDialogService(previous);
}
BENCHMARK(BM_ApplySheetAfterOneChange)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_ApplySheetAfterOneChangeSmoke(benchmark::State& state) {
  BM_ApplySheetAfterOneChange(state);
}
BENCHMARK(BM_ApplySheetAfterOneChangeSmoke)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(1);

double OpenSeconds(const std::string& folder, int lines) {
  std::ifstream in(std::string(QUELMAR_EXAMPLES_DIR) + "/microstrip_through.kvx", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::string project = text.str();
  for (int i = 0; i < lines; ++i)
    project += "//RESULTSFILE=0123456789abcdef Ymicrostrip_through.y" + std::to_string(i + 3) + "p\r\n";
  const std::string name = folder + "microstrip_through.kvx";
  std::ofstream(name, std::ios::binary) << project;
  FmEvents.Memo1.Lines.Clear();
  return Seconds([&] { OpenFile(name); });
}

// state.range(0): the smaller number of result-file lines.
void BM_OpenProjectNamingManyResultFiles(benchmark::State& state) {
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  InstallCoreWiring();
  PrivateTempFolder folder;
  const int lines = static_cast<int>(state.range(0));
  double small = 0, large = 0;
  for (auto _ : state) {
    small = OpenSeconds(folder.Path(), lines);
    large = OpenSeconds(folder.Path(), 4 * lines);
  }
  state.counters["ratio"] = large / small;
  SetDialogService(previous);
}
BENCHMARK(BM_OpenProjectNamingManyResultFiles)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);
void BM_OpenProjectNamingManyResultFilesSmoke(benchmark::State& state) {
  BM_OpenProjectNamingManyResultFiles(state);
}
BENCHMARK(BM_OpenProjectNamingManyResultFilesSmoke)->Arg(25)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace quelmar

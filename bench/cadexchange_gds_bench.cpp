// Reading a GDSII file of 100,000 boundaries written by gdspy, and importing it into the layout
// with the automatic layer stack (targets: 0.5 s and 2 s). The file is made once by Debian's
// Python with gdspy; without gdspy the benchmarks report an error and do nothing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "cadexchange/cad_translation.h"
#include "cadexchange/gdsii_library.h"
#include "editor/edit_shape_window.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "solver/solver_unit.h"

namespace {

using namespace quelmar;

// The file of `count` rectangles on four layers, or empty when it could not be made.
const std::string& GdspyFile(int count) {
  static std::map<int, std::string> files;
  if (const auto it = files.find(count); it != files.end()) return it->second;
  const std::string path = [count] {
    const std::string dir =
        "/tmp/quelmar_gds_bench_" + std::to_string(::getpid()) + "_" + std::to_string(count);
    const std::string file = dir + ".gds", script = dir + ".py";
    std::ofstream(script) << "import sys, gdspy\n"
                             "lib = gdspy.GdsLibrary(unit=1e-6, precision=1e-9)\n"
                             "cell = gdspy.Cell('TOP')\n"
                             "lib.add(cell)\n"
                             "for i in range(int(sys.argv[2])):\n"
                             "    x, y = (i % 400) * 5.0, (i // 400) * 5.0\n"
                             "    cell.add(gdspy.Rectangle((x, y), (x + 3, y + 2), layer=1 + i % 4))\n"
                             "lib.write_gds(sys.argv[1])\n";
    const int status = std::system(
        ("/usr/bin/python3 " + script + " " + file + " " + std::to_string(count) + " >/dev/null 2>&1")
            .c_str());
    std::remove(script.c_str());
    return status == 0 ? file : std::string();
  }();
  return files[count] = path;
}

void BM_ReadGdsiiGdspy(benchmark::State& state) {
  const std::string& file = GdspyFile(static_cast<int>(state.range(0)));
  if (file.empty()) {
    state.SkipWithError("python3-gdspy is not installed");
    return;
  }
  for (auto _ : state) {
    TGDSHandler lib;
    lib.LoadFromFile(file);
    if (!lib.GDSLoaded) state.SkipWithError("the file did not load");
    benchmark::DoNotOptimize(lib.StructureList.size());
  }
}
BENCHMARK(BM_ReadGdsiiGdspy)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadGdsiiGdspy)->Name("BM_ReadGdsiiGdspySmoke")->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ImportGdsiiGdspy(benchmark::State& state) {
  const std::string& file = GdspyFile(static_cast<int>(state.range(0)));
  if (file.empty()) {
    state.SkipWithError("python3-gdspy is not installed");
    return;
  }
  InitSolverUnit();
  FmEditShape.FormCreate();
  FmEditShape.SetPanelSize(505, 410);
  for (auto _ : state) {
    state.PauseTiming();
    ListaOggetti.clear();
    FmEditShape.ResetListeOggetti();
    state.ResumeTiming();
    ImportGDSFile(file, true);
    if (ListaOggetti.size() != static_cast<std::size_t>(state.range(0)))
      state.SkipWithError("not every boundary became a shape");
  }
  state.counters["shapes"] = static_cast<double>(ListaOggetti.size());
}
BENCHMARK(BM_ImportGdsiiGdspy)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportGdsiiGdspy)->Name("BM_ImportGdsiiGdspySmoke")->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

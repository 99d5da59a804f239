// Layouts of many shapes: the contact search over 10,000 touching squares (target: under 2 s),
// the whole meshing of such layouts (where the search for an existing cell of every new cell
// grows with the cells made), and an import of 100,000 squares with "Skip completely overlapped
// items" (each new outline tested against the shapes already added). The smoke sizes run in CI.
#include <benchmark/benchmark.h>

#include <memory>

#include "cadexchange/layout_import.h"
#include "editor/edit_shape_window.h"
#include "layout/contacts.h"
#include "layout/mesh_structure.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

namespace {

using namespace quelmar;

constexpr double kPitch = 1e-4; // [m] squares of 0.1 mm side by side

// count squares in rows of 100, each touching its neighbours, meshed with 2 x 2 cells, in a box
// that holds them.
void MakeSquares(int count) {
  ListaOggetti.clear();
  ListaPorte.clear();
  BoxDimX = 100 * kPitch;
  BoxDimZ = ((count + 99) / 100) * kPitch;
  for (int i = 0; i < count; ++i) {
    auto s = std::make_unique<TMyShape>();
    s->Posx = (i % 100) * kPitch, s->Posy = (i / 100) * kPitch, s->Dimx = s->Dimz = kPitch;
    s->BorderxL = s->Posx, s->BorderxR = s->Posx + kPitch, s->BorderyT = s->Posy,
    s->BorderyB = s->Posy + kPitch;
    s->FracLambdax = s->FracLambdaz = kPitch / 2;
    s->BorderRatiox = s->BorderRatioz = 20;
    s->DLayer = 3;
    s->AssignItsRect();
    ListaOggetti.push_back(std::move(s));
  }
}

void BM_PolygonContactLists(benchmark::State& state) {
  MakeSquares(static_cast<int>(state.range(0)));
  std::size_t entries = 0;
  for (auto _ : state) {
    TContactLists lists;
    BuildPolygonContactLists(ListaOggetti, lists, false);
    entries = 0;
    for (const auto& l : lists)
      entries += l.size();
  }
  state.counters["contacts"] = static_cast<double>(entries);
}
BENCHMARK(BM_PolygonContactLists)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonContactLists)
    ->Name("BM_PolygonContactListsSmoke")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

void BM_MeshSquares(benchmark::State& state) {
  InitSolverUnit();
  FileVersion = 15;
  for (auto _ : state) {
    state.PauseTiming();
    MakeSquares(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    MeshLayout();
  }
  state.counters["cells x"] = static_cast<double>(ListaJx.size());
}
BENCHMARK(BM_MeshSquares)->Arg(2500)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MeshSquares)->Name("BM_MeshSquaresSmoke")->Arg(1000)->Unit(benchmark::kMillisecond);

// Squares of a 400-wide grid, none covering another: every one is tested and added.
void BM_ImportSkippingOverlaps(benchmark::State& state) {
  InitSolverUnit();
  FmEditShape.FormCreate();
  FmEditShape.SetPanelSize(505, 410);
  const int count = static_cast<int>(state.range(0));
  BoxDimX = 400 * 5e-6;
  BoxDimZ = ((count + 399) / 400) * 5e-6;
  TImportedShapeDefaults defaults;
  defaults.BorderRatiox = defaults.BorderRatioz = 20;
  defaults.FracLambdax = defaults.FracLambdaz = 1e-6;
  for (auto _ : state) {
    state.PauseTiming();
    ListaOggetti.clear();
    FmEditShape.ResetListeOggetti();
    state.ResumeTiming();
    RecordImport();
    for (int i = 0; i < count; ++i) {
      const double x = (i % 400) * 5e-6, y = (i / 400) * 5e-6;
      AddImportedShape({{x, y}, {x + 3e-6, y}, {x + 3e-6, y + 2e-6}, {x, y + 2e-6}}, 1, true, defaults);
    }
    if (ListaOggetti.size() != static_cast<std::size_t>(count)) state.SkipWithError("a square was skipped");
  }
}
BENCHMARK(BM_ImportSkippingOverlaps)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportSkippingOverlaps)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportSkippingOverlaps)
    ->Name("BM_ImportSkippingOverlapsSmoke")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

} // namespace

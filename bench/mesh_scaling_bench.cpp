// Meshing time per cell from about 10,000 to 200,000 cells, on structures whose meshing once grew
// with the square of their cells (or worse): a long via between two strips (the held input of the
// via example, its 0.6 mm side drawn longer: one shape's vertical cells, each looked up among
// those made before, then compared pairwise for nesting), a field of touching conductors whose
// cells do not line up (a half rooftop at every junction, joined pairwise, and a vertical cell
// under every grid cell in a 3D project), and two plates joined by an array of vias. Reported:
// the cells made, and "per_cell", the meshing time per cell, which stays flat as the cells grow.
// Arg: the cells asked for. The smoke sizes run in CI.
#include <benchmark/benchmark.h>

#include <cmath>

#include "../tests/layout/shape_builders.h"
#include "../tests/support/layer_stack_edit.h"
#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/mesh_structure.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "solver/solver_unit.h"
#include "solver_settings/solver_state.h"

namespace {

using namespace quelmar;

constexpr double mm = 1e-3;

void Rect(double x, double z, double dx, double dz, int dLayer, double cell) {
  AddMeshRect(x, z, dx, dz, dLayer, {cell, cell, 40, 1.7e-8});
}

void Start(int layers, bool mode25D, double boxX, double boxZ) {
  ListaOggetti.clear();
  ListaPorte.clear();
  ClearMeshCells();
  FileVersion = 15;
  MarkResultsStale();                 // no results of an earlier structure
  DisableMeshWarnings1Checked = true; // no question about the many cells
  EditLayerStack([&](TLayerStack& ls) {
    ls.NSubs = layers;
    for (int l = 1; l <= layers; ++l)
      ls.HLayer[static_cast<std::size_t>(l)] = 0.635e-3;
  });
  Mode25D = mode25D;
  NumConductorLevels = mode25D ? 3 : 1;
  BoxDimX = boxX, BoxDimZ = boxZ;
}

// The via example with its via `cells` / 2 cells of 0.4 mm long.
void LongVia(int cells) {
  Start(7, true, 10 * mm, 8 * mm);
  Rect(0, 3.7 * mm, 5 * mm, 0.6 * mm, 5, 0.4 * mm);
  Rect(4.4 * mm, 3.7 * mm, cells / 2 * 0.4 * mm, 0.6 * mm, 4, 0.4 * mm);
  Rect(4.4 * mm, 3.7 * mm, 5.6 * mm, 0.6 * mm, 3, 0.4 * mm);
}

// Squares of 1 mm side by side, 0.1 mm cells and 0.13 mm cells in turn, in a 3D project: each
// square makes about 300 cells.
void TouchingSquares(int cells) {
  const int side = static_cast<int>(std::ceil(std::sqrt(cells / 300.0)));
  Start(5, false, side * mm, side * mm);
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      Rect(i * mm, j * mm, 1 * mm, 1 * mm, 3, (i + j) % 2 == 0 ? 0.1 * mm : 0.13 * mm);
}

// Two plates of 0.2 mm cells joined by vias of 0.3 mm on a 1 mm pitch, 0.1 mm cells: each via
// and the plates' cells around it make about 275 cells.
void ViaArray(int cells) {
  const int side = static_cast<int>(std::lround(std::sqrt(cells / 275.0)));
  Start(7, true, side * mm, side * mm);
  Rect(0, 0, side * mm, side * mm, 5, 0.2 * mm);
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j)
      Rect((i + 0.35) * mm, (j + 0.35) * mm, 0.3 * mm, 0.3 * mm, 4, 0.1 * mm);
  Rect(0, 0, side * mm, side * mm, 3, 0.2 * mm);
}

void Mesh(benchmark::State& state, void (*structure)(int)) {
  InitSolverUnit();
  SetUnattended(true);
  InstallProgramLayoutServices(nullptr);
  std::size_t cells = 0;
  for (auto _ : state) {
    state.PauseTiming();
    structure(static_cast<int>(state.range(0)));
    FmEvents.Memo1.Lines.Clear();
    state.ResumeTiming();
    TMeshResult r = MeshStructure(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ);
    state.PauseTiming();
    const TMesh& m = r.Mesh;
    cells = m.ListaJx.size() + m.ListaJy.size() + m.ListaJz.size() + m.ListaSpecialJx.size() +
            m.ListaSpecialJz.size();
    r = {};
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>(cells);
  state.counters["per_cell"] =
      benchmark::Counter(static_cast<double>(cells),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MeshLongVia(benchmark::State& state) {
  Mesh(state, LongVia);
}
void BM_MeshTouchingSquares(benchmark::State& state) {
  Mesh(state, TouchingSquares);
}
void BM_MeshViaArray(benchmark::State& state) {
  Mesh(state, ViaArray);
}

BENCHMARK(BM_MeshLongVia)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MeshTouchingSquares)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_MeshViaArray)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MeshLongVia)->Name("BM_MeshLongViaSmoke")->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshTouchingSquares)
    ->Name("BM_MeshTouchingSquaresSmoke")
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshViaArray)->Name("BM_MeshViaArraySmoke")->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

// Meshing time per cell from about 10,000 to 200,000 cells, on structures whose meshing once grew
// with the square of their cells (or worse): a long via between two strips (the held input of the
// via example, its 0.6 mm side drawn longer: one shape's vertical cells, each looked up among
// those made before, then compared pairwise for nesting), a field of touching conductors whose
// cells do not line up (a half rooftop at every junction, joined pairwise, and a vertical cell
// under every grid cell in a 3D project), the same field in a box typed in mil, its outermost
// edges on the walls by their tolerance only, and two plates joined by an array of vias. Reported:
// the cells made, and "per_cell", the meshing time per cell, which stays flat as the cells grow.
// Arg: the cells asked for. Then structures whose lines, vertices or shapes once cost their
// square before any cell was made: a via drawn metres long in a box whose side was typed in metres
// (thousands of lines closer than the merging gap, in one run), a staircase outline of vertices a
// few micrometres apart, and identical rectangles drawn over each other (each touching every
// other). Reported: "per_line", "per_vertex" or "per_shape", the meshing time per line, vertex or
// shape, which stays flat (or grows as their logarithm) as they grow tenfold. Arg: the lines,
// vertices or shapes. The smoke sizes run in CI.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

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

// TouchingSquares in a box typed in mil (39.37 mil a millimetre): the outermost squares reach past
// the far walls by 2e-6 of the box, on them by the wall tolerance, and every other square is a
// polygon: each shape's extent, lines and grid are moved onto the walls it lies on.
void SquaresOnWalls(int cells) {
  const int side = static_cast<int>(std::ceil(std::sqrt(cells / 300.0)));
  Start(5, false, side * 39.37 * 2.54e-5, side * 39.37 * 2.54e-5);
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      const double cell = (i + j) % 2 == 0 ? 0.1 * mm : 0.13 * mm;
      if ((i + j) % 2 == 0)
        Rect(i * mm, j * mm, 1 * mm, 1 * mm, 3, cell);
      else
        AddMeshPolygon({{i + 0.0, j + 0.0}, {i + 1.0, j + 0.0}, {i + 1.0, j + 1.0}, {i + 0.0, j + 1.0}}, 3,
                       {cell, cell, 40, 1.7e-8});
    }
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

// The via example with the box's z side typed 8 m instead of 8 mm (lines closer than 8 mm merge)
// and its via drawn `lines` cells of 0.4 mm long along z: all its lines lie in one run of lines
// closer than the merging gap.
void TallVia(int lines) {
  Start(7, true, 10 * mm, 8.0);
  const auto rect = [](double x, double z, double dx, double dz, int dLayer) {
    AddMeshRect(x, z, dx, dz, dLayer, {0.4 * mm, 0.4 * mm, 40, 0}).DrawBorderx = 1;
    ListaOggetti.back()->DrawBorderz = 1;
  };
  rect(0, 3.7 * mm, 5 * mm, 0.6 * mm, 5);
  rect(4.4 * mm, 3.7 * mm, 0.6 * mm, lines * 0.4 * mm, 4);
  rect(4.4 * mm, 3.7 * mm, 5.6 * mm, 0.6 * mm, 3);
}

// One staircase outline of `vertices` vertices, its steps 0.1 to 3 um long along x and z in turn
// (a curve as a layout import may give it), closed by a corner, in a box of 60 mm (lines closer
// than 60 um merge), cells of 1 mm.
void StaircasePolygon(int vertices) {
  std::uint64_t seed = 12345;
  const auto step = [&seed] { // 0.1 to 3 um from a fixed sequence
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    return (0.1 + 2.9 * static_cast<double>(seed >> 11) / 9007199254740992.0) * 1e-6;
  };
  std::vector<TRealPoint> pts{{1 * mm, 1 * mm}};
  for (int k = 1; k < vertices - 1; ++k) {
    TRealPoint p = pts.back();
    (k % 2 == 1 ? p.x : p.y) += step();
    pts.push_back(p);
  }
  pts.push_back({pts.back().x, 1 * mm});
  Start(5, false, 60 * mm, 60 * mm);
  auto s = std::make_unique<TMyShape>();
  s->SetShape(TNewShapeType::stNPolygon);
  s->AssignRPoints(pts.data(), static_cast<int>(pts.size()), 1e5, 1e5);
  s->SetFittingRect();
  s->BorderxL = s->Posx;
  s->FracLambdax = s->FracLambdaz = 1 * mm;
  s->BorderRatiox = s->BorderRatioz = 40;
  s->DLayer = 3;
  ListaOggetti.push_back(std::move(s));
}

// `shapes` identical rectangles of 5 x 2 mm drawn over each other, 0.5 mm cells: the mesh is that
// of one, whatever their number.
void OverlappingRectangles(int shapes) {
  Start(5, false, 10 * mm, 10 * mm);
  for (int i = 0; i < shapes; ++i)
    Rect(2.5 * mm, 4 * mm, 5 * mm, 2 * mm, 3, 0.5 * mm);
}

// Meshes the structure of size Arg once per iteration, timing the mesher alone; returns the cells
// of the last mesh. The shapes go after each mesh, so that a large case holds one structure at once.
std::size_t TimedMeshes(benchmark::State& state, void (*structure)(int)) {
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
    ListaOggetti.clear();
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>(cells);
  return cells;
}

// Meshing time per unit of the structure's size (its Arg): a line, a vertex or a shape.
void MeshPer(benchmark::State& state, void (*structure)(int), const char* unit) {
  TimedMeshes(state, structure);
  state.counters[unit] =
      benchmark::Counter(static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Meshing time per cell made.
void Mesh(benchmark::State& state, void (*structure)(int)) {
  const std::size_t cells = TimedMeshes(state, structure);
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
void BM_MeshSquaresOnWalls(benchmark::State& state) {
  Mesh(state, SquaresOnWalls);
}

BENCHMARK(BM_MeshLongVia)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MeshTouchingSquares)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_MeshViaArray)->Arg(10000)->Arg(50000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MeshSquaresOnWalls)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_MeshLongVia)->Name("BM_MeshLongViaSmoke")->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshTouchingSquares)
    ->Name("BM_MeshTouchingSquaresSmoke")
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshViaArray)->Name("BM_MeshViaArraySmoke")->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshSquaresOnWalls)
    ->Name("BM_MeshSquaresOnWallsSmoke")
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

void BM_MeshTallVia(benchmark::State& state) {
  MeshPer(state, TallVia, "per_line");
}
void BM_MeshStaircasePolygon(benchmark::State& state) {
  MeshPer(state, StaircasePolygon, "per_vertex");
}
void BM_MeshOverlappingRectangles(benchmark::State& state) {
  MeshPer(state, OverlappingRectangles, "per_shape");
}

BENCHMARK(BM_MeshTallVia)->Arg(1250)->Arg(12500)->Arg(125000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_MeshStaircasePolygon)
    ->Arg(600)
    ->Arg(6000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_MeshOverlappingRectangles)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_MeshTallVia)->Name("BM_MeshTallViaSmoke")->Arg(1250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshStaircasePolygon)
    ->Name("BM_MeshStaircasePolygonSmoke")
    ->Arg(600)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MeshOverlappingRectangles)
    ->Name("BM_MeshOverlappingRectanglesSmoke")
    ->Arg(100)
    ->Unit(benchmark::kMillisecond);

} // namespace

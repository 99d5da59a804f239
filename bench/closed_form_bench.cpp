// The closed-form terms of the moment-method matrix: the neighbour search through coordinate
// buckets against the reference scan over every pair of a row, on a meshed patch. Reports N and
// the time of one AddClosedFormTerms call per path (Arg 1: buckets, 0: scan); the two leave the
// same bits in Z.
#include <memory>

#include <benchmark/benchmark.h>

#include "../tests/support/program_level_tables.h"
#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "solver/closed_form_terms.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"

#include "patch_bench_common.h"

namespace {

using namespace quelmar;

// A resistive patch on the single level of a five-layer stack in a 10 x 10 mm box; cell [m]
// sets the mesh (0.15 mm: N ~ 5000 x and z rooftops).
struct Patch {
  explicit Patch(double cell) {
    bench::SetPatchBox();
    ActiveBrickPresent = false;
    bench::SetPatchStack(0);
    bench::MeshPatch(cell);
    fs = FrequencyStateAt(RunSettings, 5);
    cells = MainStructureCells();
    N = CountUnknowns(cells.VDimx, cells.VDimY, cells.VDimz, num.UnknownOffsetX, num.UnknownOffsetY,
                      num.UnknownOffsetZ, ProgramLevelTables());
    UnknownOffsets(cells.VDimx, cells.VDimY, cells.VDimz, cells.VNdimx, cells.VNDimz, num.ListOffsetJx,
                   num.ListOffsetJy, num.ListOffsetJz, num.ListOffsetSpecialJx, num.ListOffsetSpecialJz,
                   ProgramLevelTables());
    AllocComplexMatrix(Z, N, N);
    ZeroComplexMatrix(Z, N, N);
  }
  ~Patch() {
    FreeComplexMatrix(Z, N, N);
    ListaOggetti.clear();
    ListaPorte.clear();
  }
  Patch(const Patch&) = delete;
  Patch& operator=(const Patch&) = delete;

  TStructureCells cells;
  TFrequencyState fs;
  TUnknownNumbering num;
  PComplexMatrix Z = nullptr;
  int N = 0;
};

// Args: cell size in um, 1 = buckets / 0 = scan.
void BM_ClosedFormTerms(benchmark::State& state) {
  Patch p(static_cast<double>(state.range(0)) * 1e-6);
  const bool buckets = state.range(1) != 0;
  for (auto _ : state) {
    AddClosedFormTerms(p.Z, p.cells, p.num, NumConductorLevels, p.fs, 104.79, false, nullptr, buckets);
    benchmark::DoNotOptimize(p.Z[0][0]);
  }
  state.counters["N"] = p.N;
}
BENCHMARK(BM_ClosedFormTerms)->ArgsProduct({{600, 250, 150}, {0, 1}})->Unit(benchmark::kMillisecond);
// Smoke size: both paths once briefly on a coarse mesh.
BENCHMARK(BM_ClosedFormTerms)
    ->Name("BM_ClosedFormTermsSmoke")
    ->ArgsProduct({{1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

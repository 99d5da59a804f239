// The closed-form terms of the moment-method matrix: the neighbour search through coordinate
// buckets against the reference scan over every pair of a row, on a meshed patch. Reports N and
// the time of one AddClosedFormTerms call per path (Arg 1: buckets, 0: scan); the two leave the
// same bits in Z.
#include <memory>

#include <benchmark/benchmark.h>

#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "solver/closed_form_terms.h"
#include "solver/numbering.h"
#include "solver/state.h"

namespace {

using namespace quelmar;

constexpr double mm = 1e-3;

// A resistive patch on the single level of a five-layer stack in a 10 x 10 mm box; cell [m]
// sets the mesh (0.15 mm: N ~ 5000 x and z rooftops).
struct Patch {
  explicit Patch(double cell) {
    ListaOggetti.clear();
    ListaPorte.clear();
    BoxDimX = BoxDimZ = 10 * mm;
    GridX = GridZ = 100;
    FitInGrid = false;
    LengthUnit = mm;
    Mode25D = false;
    FileVersion = 15;
    BandMax = 1000;
    ActiveBrickPresent = FillingStandard = false;
    NSubs = 5;
    NumConductorLevels = 1;
    const double h[] = {1, 0.635, 0.01, 2, 1}, eps[] = {1, 9.8, 1, 1, 1};
    for (int l = 1; l <= 5; ++l) {
      const std::size_t i = static_cast<std::size_t>(l);
      HLayer[i] = h[l - 1] * mm;
      EpsLayer[i] = {eps[l - 1], 0};
      MuLayer[i] = {1, 0};
      NfyLayer[i] = 1;
      NfFactorLayer[i] = 1;
    }
    auto s = std::make_unique<TMyShape>();
    s->Posx = 1.25 * mm, s->Posy = 2 * mm, s->Dimx = 7.5 * mm, s->Dimz = 5.5 * mm;
    s->BorderxL = s->Posx, s->BorderxR = s->Posx + s->Dimx;
    s->BorderyT = s->Posy, s->BorderyB = s->Posy + s->Dimz;
    s->FracLambdax = s->FracLambdaz = cell;
    s->BorderRatiox = s->BorderRatioz = 20;
    s->Resistivity = 1.7e-8;
    s->DLayer = 3;
    s->AssignItsRect();
    ListaOggetti.push_back(std::move(s));
    MeshStructure(ListaOggetti, ListaPorte, BoxDimX, BoxDimZ);
    FreqGHz = 5;
    cells = MainStructureCells();
    N = CountUnknowns(cells.VDimx, cells.VDimY, cells.VDimz, num.UnknownOffsetX, num.UnknownOffsetY,
                      num.UnknownOffsetZ);
    UnknownOffsets(cells.VDimx, cells.VDimY, cells.VDimz, cells.VNdimx, cells.VNDimz, num.ListOffsetJx,
                   num.ListOffsetJy, num.ListOffsetJz, num.ListOffsetSpecialJx, num.ListOffsetSpecialJz);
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
  TUnknownNumbering num;
  PComplexMatrix Z = nullptr;
  int N = 0;
};

// Args: cell size in um, 1 = buckets / 0 = scan.
void BM_ClosedFormTerms(benchmark::State& state) {
  Patch p(static_cast<double>(state.range(0)) * 1e-6);
  const bool saved = UseClosedFormBuckets;
  UseClosedFormBuckets = state.range(1) != 0;
  for (auto _ : state) {
    AddClosedFormTerms(p.Z, p.cells, p.num, 104.79);
    benchmark::DoNotOptimize(p.Z[0][0]);
  }
  UseClosedFormBuckets = saved;
  state.counters["N"] = p.N;
}
BENCHMARK(BM_ClosedFormTerms)->ArgsProduct({{600, 250, 150}, {0, 1}})->Unit(benchmark::kMillisecond);
// Smoke size: both paths once briefly on a coarse mesh.
BENCHMARK(BM_ClosedFormTerms)
    ->Name("BM_ClosedFormTermsSmoke")
    ->ArgsProduct({{1000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace

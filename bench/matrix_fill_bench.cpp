// The moment-method matrix fill: the fast fill (matrix products over chunks of modes) against the
// reference fill (loop order entry by entry) on one meshed structure, timed in the same run, and
// a DGEMM of the same flop count as the yardstick. Each speedup benchmark fills with both paths
// (the fast one after a warm-up fill, best of three) and reports ref_s, fast_s, speedup = ref_s /
// fast_s, the fast fill's rate and the largest difference relative to max |Z|. Sizes: a smoke
// structure (N ~ 370, 8 x 8 modes) and the main one (N ~ 2100, 16 x 16 modes: 288 modes with the
// axial ones). OpenBLAS threads: 1, or all. Other processes on the machine skew the ratios.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <cblas.h>

#include "../tests/support/program_level_tables.h"
#include "layout/cells.h"
#include "layout/layout_services.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "layout/solver_values.h"
#include "layout/state.h"
#include "numerics/blas_threads.h"
#include "solver/asymptotic_matrices.h"
#include "solver/matrix_fill.h"
#include "solver/matrix_fill_fast.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"

#include "patch_bench_common.h"

namespace {

using namespace quelmar;

// One structure: a patch on level 1 of a five-layer stack (air 2 mm, 10 um conductor layer,
// substrate 0.635 mm eps 9.8 lossy, air 1 mm) in a 10 x 10 mm box with conductor walls at 5 GHz.
// cell [m] sets the mesh: 0.25 mm gives N ~ 2000, 0.6 mm N ~ 300.
struct Structure {
  explicit Structure(double cell, int modes) {
    bench::SetPatchBox();
    EditEnclosureWalls([&](TEnclosureWalls& ew) {
      ew.RightWallPMC = ew.LowerWallPMC = false;
      ew.TopWallClosed = ew.BottomWallClosed = true;
      ew.TopWallPMC = ew.BottomWallPMC = ew.TopWallOpen = ew.BottomWallOpen = false;
    });
    AbortRequested = false;
    ProjectTailCache.AsymptoticAvailable = ActiveBrickPresent = false;
    EditSolverOptions([&](TSolverOptions& so) {
      so.AsymptoticOn = false;
      so.EvanescentFactor = 3;
    });
    bench::SetPatchStack(-9.8e-4);
    bench::MeshPatch(cell);

    const double f = 5;
    fs = FrequencyStateAt(RunSettings, f);

    cells = MainStructureCells();
    levels = ProgramLevelTables();
    N = CountUnknowns(cells.VDimx, cells.VDimY, cells.VDimz, num.UnknownOffsetX, num.UnknownOffsetY,
                      num.UnknownOffsetZ, ProgramLevelTables());
    const int numX = static_cast<int>(ListaJx.size() + ListaSpecialJx.size());
    const int numY = static_cast<int>(ListaJy.size());
    const int numZ = static_cast<int>(ListaJz.size() + ListaSpecialJz.size());
    UnknownBlockOffsets(numX, numY, numZ, cells.VDimx, cells.VDimY, cells.VDimz, num.CellOffsetX,
                        num.CellOffsetY, num.CellOffsetZ, ProgramLevelTables());
    UnknownOffsets(cells.VDimx, cells.VDimY, cells.VDimz, cells.VNdimx, cells.VNDimz, num.ListOffsetJx,
                   num.ListOffsetJy, num.ListOffsetJz, num.ListOffsetSpecialJx, num.ListOffsetSpecialJz,
                   ProgramLevelTables());
    coefficients.assign(static_cast<std::size_t>(numX + numY + numZ), 0.0);
    rq.cells = &cells, rq.levels = &levels, rq.numbering = &num;
    rq.N = N, rq.numX = numX, rq.numY = numY, rq.numZ = numZ;
    rq.NMax = rq.MMax = rq.NMaxApp = rq.MMaxApp = modes;
    rq.a = BoxDimX, rq.b = BoxDimZ;
    rq.frequency = &fs;
    rq.K0 = rq.K0Asymp = fs.k0;
    rq.K0Squared = rq.K0AsympSquared = fs.k0Squared;
    rq.CellModeCoefficients = coefficients;
    AllocComplexMatrix(Z, N, N);
    modeCount = modes * modes + 2 * modes;
  }
  ~Structure() {
    FreeComplexMatrix(Z, N, N);
    ListaOggetti.clear();
    ListaPorte.clear();
  }
  Structure(const Structure&) = delete;
  Structure& operator=(const Structure&) = delete;

  // One fill into a zeroed Z; returns the seconds it took (the zeroing not counted).
  double Fill(bool fast) {
    ZeroComplexMatrix(Z, N, N);
    rq.tuning.fast = fast;
    RunObserver observer;
    const auto start = std::chrono::steady_clock::now();
    const TFillResult result = FillGreenMatrix(Z, m1, m2, m3, rq, observer);
    const auto stop = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(result);
    return std::chrono::duration<double>(stop - start).count();
  }
  std::vector<Complesso> Copy() const {
    std::vector<Complesso> out;
    for (int i = 0; i < N; ++i)
      out.insert(out.end(), Z[i], Z[i] + N);
    return out;
  }

  TStructureCells cells;
  TUnknownNumbering num;
  TLevelTables levels{};
  std::vector<double> coefficients;
  TFrequencyState fs;
  TFillRequest rq;
  AsymptoticMatrix m1, m2, m3;
  PComplexMatrix Z = nullptr;
  int N = 0, modeCount = 0;
};

double MaxRelativeDifference(const std::vector<Complesso>& a, const std::vector<Complesso>& b) {
  double scale = 0, diff = 0;
  for (std::size_t k = 0; k < a.size(); ++k) {
    scale = std::max(scale, std::abs(std::complex<double>(b[k].Re, b[k].Im)));
    diff = std::max(diff, std::abs(std::complex<double>(a[k].Re - b[k].Re, a[k].Im - b[k].Im)));
  }
  return diff / scale;
}

// Args: cell size in um, modes per side, OpenBLAS threads (0 = all).
void BM_FillSpeedup(benchmark::State& state) {
  Structure s(static_cast<double>(state.range(0)) * 1e-6, static_cast<int>(state.range(1)));
  const int threads = state.range(2) > 0 ? static_cast<int>(state.range(2)) : openblas_get_num_procs();
  openblas_set_num_threads(threads);
  SetBlasThreadLimit(threads); // the fill's own threads
  double ref = 0, fast = 0, diff = 0;
  for (auto _ : state) {
    s.Fill(true); // the first fill of a process also starts OpenBLAS's threads and buffers
    ref = s.Fill(false);
    const std::vector<Complesso> zr = s.Copy();
    fast = s.Fill(true);
    for (int k = 0; k < 2; ++k)
      fast = std::min(fast, s.Fill(true));
    diff = MaxRelativeDifference(s.Copy(), zr);
    state.SetIterationTime(fast);
  }
  // The upper triangle: N^2 / 2 complex entries, 4 flops per entry and mode.
  const double flops = 2.0 * s.N * static_cast<double>(s.N) * s.modeCount;
  state.counters["N"] = s.N;
  state.counters["modes"] = s.modeCount;
  state.counters["threads"] = threads;
  state.counters["ref_s"] = ref;
  state.counters["fast_s"] = fast;
  state.counters["speedup"] = ref / fast;
  state.counters["fast_GFLOPs"] = flops / fast * 1e-9;
  state.counters["rel_diff"] = diff;
}
BENCHMARK(BM_FillSpeedup)
    ->Args({600, 8, 1})
    ->Args({600, 8, 0})
    ->Args({250, 16, 1})
    ->Args({250, 16, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The fast fill alone, repeated for a steadier time. Args as above, then modes per product.
void BM_FastFill(benchmark::State& state) {
  Structure s(static_cast<double>(state.range(0)) * 1e-6, static_cast<int>(state.range(1)));
  const int threads = state.range(2) > 0 ? static_cast<int>(state.range(2)) : openblas_get_num_procs();
  openblas_set_num_threads(threads);
  SetBlasThreadLimit(threads);
  s.rq.tuning.chunkModes = static_cast<int>(state.range(3));
  for (auto _ : state)
    state.SetIterationTime(s.Fill(true));
  state.counters["N"] = s.N;
  state.counters["threads"] = threads;
}
BENCHMARK(BM_FastFill)
    ->ArgsProduct({{250}, {16}, {1, 0}, {64, 128, 288}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The fast fill on 1 thread and on `threads` (Args: cell size in um, modes per side, threads):
// one_s, many_s (best of three each), speedup, whether the two matrices hash alike (same_bits: 1
// when every byte agrees), their largest difference relative to max |Z| (max_rel_diff) and the
// load before the runs (load1).
std::uint64_t Fnv1a(const std::vector<Complesso>& z) {
  std::uint64_t h = 1469598103934665603ull;
  const auto* p = reinterpret_cast<const unsigned char*>(z.data());
  for (std::size_t i = 0; i < z.size() * sizeof(Complesso); ++i)
    h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

void BM_FillThreads(benchmark::State& state) {
  Structure s(static_cast<double>(state.range(0)) * 1e-6, static_cast<int>(state.range(1)));
  const int threads = static_cast<int>(state.range(2));
  double load[1] = {0};
  getloadavg(load, 1);
  const auto best = [&](int n) {
    SetBlasThreadLimit(n);
    double t = s.Fill(true);
    for (int k = 0; k < 2; ++k)
      t = std::min(t, s.Fill(true));
    return t;
  };
  double one = 0, many = 0;
  std::vector<Complesso> z1, zn;
  for (auto _ : state) {
    one = best(1);
    z1 = s.Copy();
    many = best(threads);
    zn = s.Copy();
    state.SetIterationTime(many);
  }
  state.counters["N"] = s.N;
  state.counters["modes"] = s.modeCount;
  state.counters["one_s"] = one;
  state.counters["many_s"] = many;
  state.counters["speedup"] = one / many;
  state.counters["same_bits"] = Fnv1a(z1) == Fnv1a(zn) && z1.size() == zn.size() ? 1 : 0;
  state.counters["max_rel_diff"] = MaxRelativeDifference(zn, z1);
  state.counters["load1"] = load[0];
}
BENCHMARK(BM_FillThreads)
    ->Args({250, 48, 8})
    ->Args({160, 48, 8})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Yardstick: one DGEMM with the fill's flop count, 2 N^2 M (m = n = N, k = M).
void BM_DgemmSameFlops(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0)), k = static_cast<int>(state.range(1));
  const int threads = state.range(2) > 0 ? static_cast<int>(state.range(2)) : openblas_get_num_procs();
  openblas_set_num_threads(threads);
  std::vector<double> a(static_cast<std::size_t>(n) * k, 0.5), b(static_cast<std::size_t>(n) * k, 0.25),
      c(static_cast<std::size_t>(n) * n, 0.0);
  for (auto _ : state) {
    cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, n, k, 1.0, a.data(), k, b.data(), k, 1.0,
                c.data(), n);
    benchmark::DoNotOptimize(c.data());
  }
  state.counters["GFLOPs"] = benchmark::Counter(2.0 * n * static_cast<double>(n) * k * 1e-9,
                                                benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DgemmSameFlops)
    ->Args({2000, 288, 1})
    ->Args({2000, 288, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Smoke sizes: a coarse mesh (N ~ 100) and 4 x 4 modes, every benchmark once.
BENCHMARK(BM_FillSpeedup)
    ->Name("BM_FillSpeedupSmoke")
    ->Args({1000, 4, 0})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FastFill)
    ->Name("BM_FastFillSmoke")
    ->Args({1000, 4, 0, 64})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DgemmSameFlops)
    ->Name("BM_DgemmSameFlopsSmoke")
    ->Args({200, 24, 0})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

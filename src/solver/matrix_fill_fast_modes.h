// Per-mode inputs of the fast matrix fill, gathered a chunk of box modes at a time: the cells'
// mode coefficients (one column per mode of a cells x capacity row-major table), the active-brick
// control coefficients, and the stack Green's function matrices of every mode. The coefficients
// are products of an x factor (per x index, or the k = 0 mean) and a z factor (per z index, or
// the mean), cached once per fill and combined exactly as the per-mode transforms do; the
// Green's functions come from the same stack routines as the reference fill. Lengths in metres,
// wavenumbers in rad/m. A cell count that runs past its list throws std::out_of_range.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "numerics/complex.h"
#include "numerics/complex_matrix.h"
#include "numerics/task_pool.h"
#include "solver/block_accumulation.h"
#include "solver/fill_request.h"

namespace quelmar {

struct ModeWork;

// One box mode in the fill's loop order.
struct FastMode {
  double kx = 0, kz = 0; // [rad/m]
  bool tail = false;     // beyond the asymptotic counts: goes into the tail matrices
  int loop = 0;          // 1: kx = 0, 2: kz = 0, 3: both nonzero
  int xIndex = 0;        // loops 2 and 3: position of kx among the x indices
  int zIndex = 0;        // loops 1 and 3: position of kz among the z indices
};

// A table of n doubles, zero when made: cleared on the run's threads, on huge pages when large. A
// tail chunk's table at N ~ 2000 is some megabytes, and cleared page by page on one thread it
// held up the start of a tail pass by tens of milliseconds.
class TCoefficientTable {
public:
  explicit TCoefficientTable(std::size_t n) : block_(AllocComplexZeros((n + 1) / 2)), n_(n) {}
  double* data() { return reinterpret_cast<double*>(block_.get()); }
  const double* data() const { return reinterpret_cast<const double*>(block_.get()); }
  double& operator[](std::size_t i) { return data()[i]; }
  const double& operator[](std::size_t i) const { return data()[i]; }
  std::size_t size() const { return n_; }

private:
  OwnedComplexBlock block_;
  std::size_t n_;
};

// The inputs of up to `capacity` modes of one kind (ordinary or tail), in loop order.
struct FastChunk {
  // fitted: a tail chunk whose modes are also taken at the fit's second frequency (green2).
  FastChunk(int cells, int capacity, int subLevels, bool tail, bool active, bool fitted = false);
  void Clear() {
    count = 0;
    waiting.clear();
  }
  // Green's value `which` (0 .. 4 for G1 .. G5) of mode m between global sub-levels i and j.
  const Complesso& G(int m, int which, int i, int j) const { return green[GreenIndex(m, which, i, j)]; }
  // The same at the fit's second frequency (a fitted chunk only).
  const Complesso& G2(int m, int which, int i, int j) const { return green2[GreenIndex(m, which, i, j)]; }
  std::size_t GreenIndex(int m, int which, int i, int j) const {
    return ((static_cast<std::size_t>(m) * 5 + static_cast<std::size_t>(which)) * S +
            static_cast<std::size_t>(i)) *
               S +
           static_cast<std::size_t>(j);
  }
  int cells, capacity, S;
  bool tail, fitted;
  int count = 0;                       // modes held, the waiting ones included
  int loop = 0;                        // loop of the modes held
  std::vector<FastMode> waiting;       // the last modes held, whose inputs are not computed yet
  TCoefficientTable T;                 // mode coefficients, cell c of mode m at c * capacity + m
  std::vector<double> A;               // active-brick control coefficients, same layout
  std::vector<TModeWavenumbers> modes; // per mode
  std::vector<Complesso> green;        // per mode the five S x S matrices, row-major
  std::vector<Complesso> green2;       // fitted: the same at the second frequency
};

// Computes the inputs of single modes into a chunk for one fill.
class FastModeSource {
public:
  // xWavenumbers and zWavenumbers are the nonzero kx and kz of the loops, in loop order; the
  // cells' factors are computed on the pool's threads. A fitted chunk's Green's functions at the
  // second frequency come from the request's tailFitFrequency.
  FastModeSource(const TFillRequest& rq, const TLevelValues& levels, int subLevels, bool active,
                 std::span<const double> xWavenumbers, std::span<const double> zWavenumbers, TTaskPool& pool);
  ~FastModeSource();
  FastModeSource(const FastModeSource&) = delete;
  FastModeSource& operator=(const FastModeSource&) = delete;

  // Appends `mode` to the chunk (which has room): with active bricks its inputs are computed at
  // once, in mode order (the control weights go through the request's shared vector); else the
  // mode waits for LoadWaiting. A failing Green's pair is noted in `result`.
  void Add(const FastMode& mode, FastChunk& chunk, TFillResult& result);
  // Computes the inputs of the chunk's waiting modes on the pool's threads: each mode's Green's
  // functions on one thread, the coefficients a range of cells at a time (row by row of T). The
  // first failing Green's pair in mode order is noted, as if the modes had been loaded one by one.
  void LoadWaiting(FastChunk& chunk, TFillResult& result, TTaskPool& pool);
  // The first failure of a Green's function pair at the second frequency, in mode order.
  StackStatus SecondFrequencyStatus() const;

private:
  void Load(const FastMode& mode, FastChunk& chunk, TFillResult& result);
  static void StoreGreen(const ModeWork& work, std::size_t slot, std::vector<Complesso>& green,
                         std::size_t S);
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace quelmar

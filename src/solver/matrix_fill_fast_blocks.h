// Block accumulation of the fast matrix fill: for every block of the moment-method matrix (pair
// of current families, levels and sub-levels) and every chunk of box modes, one matrix product
// T_a diag(w) T_b^T (T real coefficients, w the complex spectral weights of the block) added
// straight into the interleaved complex matrix by DGEMM, tile by tile on the fill's threads; a block
// whose weights are real or imaginary to within rounding (a lossless stack) takes one real
// product for that part, through a scratch, and a block of zero weights none. Blocks of a
// family with itself on one level and sub-level get their upper triangle only (in a symmetric
// fill of Z the lower halves of their diagonal tiles take scrap, which the mirror overwrites).
// Active-brick delayed terms are gathered per active cell and written after the mode loops. Z
// must be contiguous and row-ordered (RowsInMemoryOrder); the tail matrices are reached through
// their upper rows, each row panel's product going through a scratch. Nothing is reported.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "numerics/complex_matrix.h"
#include "numerics/task_pool.h"
#include "solver/block_accumulation.h"
#include "solver/fill_request.h"
#include "solver/matrix_fill_fast_modes.h"
#include "solver/numbering.h"

namespace quelmar {

// What the block products of one fill reuse from chunk to chunk: each thread's scratch for the
// weighted columns and the products of its tiles stays allocated, so that no chunk allocates,
// clears and faults in fresh pages again. Each fill holds its own.
class FastProductStorage {
public:
  FastProductStorage();
  ~FastProductStorage();
  FastProductStorage(const FastProductStorage&) = delete;
  FastProductStorage& operator=(const FastProductStorage&) = delete;
  struct Buffers;
  Buffers& Get() { return *buffers_; }

private:
  std::unique_ptr<Buffers> buffers_;
};

// What the block products read besides the chunk, borrowed from the fill.
struct FastFillContext {
  const TLevelValues* levels = nullptr;
  const NfyType* levelSubStart = nullptr;
  const TUnknownNumbering* numbering = nullptr;
  const TStructureCells* cells = nullptr;
  int N = 0;
  PComplexMatrix Z = nullptr; // ordinary modes
  // Tail chunks only, upper rows valid at [i][j] for j >= i (packed or not): the 1/f part times
  // f, and the f part over f (x-x and z-z).
  PComplexMatrix M1 = nullptr;
  PComplexMatrix M2 = nullptr;
  bool activeTerms = false; // active bricks on the main structure: Z keeps its lower triangle
  double freqGHz = 0;       // [GHz] the fill's frequency: scales the tail terms
  // A tail fitted in the fill (fitted tail chunks): the per-level values at the second frequency,
  // half of freqGHz; M1 and M2 then receive the fitted parts A and B of every block.
  const TLevelValues* secondLevels = nullptr;
  TTaskPool* pool = nullptr;                 // the fill's threads, each product on one BLAS thread
  FastProductStorage* storage = nullptr;     // none: each chunk allocates its own
  const TCellMaterials* materials = nullptr; // the frequency's material values; none: the records'
  const TFillTuning* tuning = nullptr;       // the request's: tile sizes, one-part products
};

// Adds the ordinary terms of the chunk's modes: into Z, or for a tail chunk into M1 and M2, each
// in the upper triangle the reference visits.
void AccumulateFastChunk(const FastFillContext& ctx, const FastChunk& chunk);

// The delayed coupling of the active bricks (controlled sources) on the main structure.
class FastActiveTerms {
public:
  FastActiveTerms(const FastFillContext& ctx, std::span<const std::uint8_t> activeCellFlags);
  bool Any() const { return !cells_.empty(); }
  // Gathers the chunk's delayed terms of every active cell against every unknown (into Z's
  // share, or with the frequency factor into M3's for a tail chunk).
  void AddChunk(const FastChunk& chunk);
  // After the mode loops: the ordinary term of a pair with an active cell stands in both
  // triangles (Z zero on entry to the fill), then the delayed terms are added to the active
  // rows, into Z with each cell's delay and into M3 without it.
  void Finish(PComplexMatrix Z, PComplexMatrix M3);

private:
  struct ActiveCell {
    int kind;                              // 0 x, 2 z
    int level, cell;                       // level 1 .. and cell within its level and family
    int cellIndex;                         // cell numbering
    int controlLevel;                      // 0 when the record names no conductor level: no delayed terms
    double tau;                            // [s]
    std::vector<Complesso> ordinary, tail; // per unknown
  };
  void AddCellChunk(ActiveCell& a, const FastChunk& chunk);
  const FastFillContext ctx_;
  std::vector<ActiveCell> cells_;
  std::vector<std::uint8_t> activeUnknown_;
};

} // namespace quelmar

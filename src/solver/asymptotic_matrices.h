// The asymptotic matrices of the moment-method matrix: the tail of the box-mode sums beyond the
// exactly summed modes, split into the part that scales as 1/f (M1, stored times f), the part
// that scales as f (M2, stored divided by f) and the active-brick part (M3), for the main
// structure and the two matrices of each de-embedding side. Each matrix owns its storage and
// knows its order, so releasing never depends on flags that may have changed since allocation.
// M1 and M2 are symmetric and only their upper triangle is ever written or read: they are kept
// packed (upper triangle row by row, about half the bytes), and the pass that computes them
// writes straight into that form. Allocation failure throws std::bad_alloc.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "numerics/complex_matrix.h"

namespace quelmar {

// One square complex matrix with its order; order 0 means not allocated. Held either in full
// form (n x n rows from AllocComplexMatrix, what the fills write) or packed (the upper
// triangle including the diagonal; the lower triangle then reads as exact zeros).
class AsymptoticMatrix {
public:
  AsymptoticMatrix() = default;
  AsymptoticMatrix(const AsymptoticMatrix&) = delete;
  AsymptoticMatrix& operator=(const AsymptoticMatrix&) = delete;
  ~AsymptoticMatrix() { Release(); }

  // Allocates an n x n matrix of zeros in full form, releasing what was held before.
  void Allocate(int n);
  // Allocates an n x n matrix of zeros in packed form, releasing what was held before.
  void AllocatePacked(int n);
  void Release();
  bool Allocated() const { return full_ != nullptr || packed_ != nullptr; }
  bool Packed() const { return packed_ != nullptr; }
  int Order() const { return order_; }
  // Bytes of element and row-pointer storage held.
  std::size_t BytesHeld() const;

  // Sets every entry to zero, keeping the form: ready for a pass that writes the tail.
  void Zero();
  // Goes to packed form when the lower triangle holds nothing but +0 (so that nothing is lost
  // and the full form reads back bit for bit); returns whether the matrix is packed now.
  bool Pack();
  // Goes back to full form (the lower triangle zero). Nothing when full or not allocated.
  void Unpack();

  // The rows of the full form, going back to it first when packed; nullptr when not allocated.
  PComplexMatrix FullRows();
  // Rows valid at [i][j] for j >= i in either form: the only entries a symmetric tail is read
  // or written at. Entries left of the diagonal are not the matrix's in packed form (writing
  // there overwrites the row before). nullptr when not allocated.
  const Complesso* const* UpperRows() const;
  PComplexMatrix WritableUpperRows();
  // Entry (i, j) in either form.
  Complesso At(int i, int j) const;
  // Row i in either form into out[0 .. n).
  void CopyRow(int i, Complesso* out) const;
  // Sets row i from row[0 .. n); a packed matrix goes back to full form first when the row has
  // anything but +0 left of the diagonal.
  void StoreRow(int i, const Complesso* row);

private:
  PComplexMatrix full_ = nullptr;
  OwnedComplexBlock packed_;
  std::vector<Complesso*> packedRows_; // row i starts i places before its diagonal entry
  int order_ = 0;
};

// Positions in AsymMatrices, in the order of the asymptotic-information file's writer.
enum AsymMatrixIndex {
  AsymMainM1,
  AsymMainM2,
  AsymMainM3,
  AsymLeftM1,
  AsymRightM1,
  AsymTopM1,
  AsymBottomM1,
  AsymLeftM2,
  AsymRightM2,
  AsymTopM2,
  AsymBottomM2,
  AsymMatrixCount
};

// The asymptotic information kept between runs: the tail matrices (positions above), whether
// they hold a complete tail, and the frequency the tail's basis functions were built at; dropped
// together (DropTailInformation). The open project owns one, ProjectTailCache, saved beside it;
// a run reads and updates the one its input names, never the project's by name.
struct TTailCache {
  std::array<AsymptoticMatrix, AsymMatrixCount> AsymMatrices;
  bool AsymptoticAvailable = false; // AsymMatrices hold a complete tail
  double FAsymp = 0.0;              // [GHz]
  // The fingerprint of what the tail was computed from (TailInputsFingerprint, layout/run_inputs.h):
  // a run of other inputs drops it. Unknown for a tail a run without one computed.
  std::optional<std::uint64_t> inputs;
  // Whether the symmetric tail matrices are kept packed between frequencies (default on); the
  // full form gives the same results and the same files with twice the memory.
  bool PackAsymptoticMatrices = true;
};
extern TTailCache ProjectTailCache;
// The project's cache under the names the program outside the runs reads it by: one object behind
// them all. The flag and the frequency are read-only here; ClearAsymptoticInfo and
// StartEmptyTailCache (solver/solver_unit.h) drop them, the runs write the cache their input
// names, and the project's open and save read and write ProjectTailCache itself.
inline std::array<AsymptoticMatrix, AsymMatrixCount>& AsymMatrices = ProjectTailCache.AsymMatrices;
inline const bool& AsymptoticAvailable = ProjectTailCache.AsymptoticAvailable;
inline const double& FAsymp = ProjectTailCache.FAsymp;

// Whether the matrix at that position of the cache's AsymMatrices is kept packed: M1 and M2 of
// the main structure and of the sides while its PackAsymptoticMatrices is set; never M3, which is
// read at (i, j) on both sides of the diagonal.
bool KeptPacked(const TTailCache& cache, int index);

// Drops the cache's asymptotic information: every matrix is released whatever the flag says (a
// partial tail an aborted pass left, side matrices of an earlier run), and when information was
// available its flag and frequency are cleared. Returns whether it was available. Nothing else
// changes: an edit goes through ClearAsymptoticInfo (solver/solver_unit.h), which also marks the
// project modified and turns the indicator red; a run tells what it is handed.
bool DropTailInformation(TTailCache& cache);

} // namespace quelmar

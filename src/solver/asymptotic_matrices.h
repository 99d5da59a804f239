// The asymptotic matrices of the moment-method matrix: the tail of the box-mode sums beyond the
// exactly summed modes, split into the part that scales as 1/f (M1, stored times f), the part
// that scales as f (M2, stored divided by f) and the active-brick part (M3), for the main
// structure and the two matrices of each de-embedding side. Each matrix owns its storage and
// knows its order, so releasing never depends on flags that may have changed since allocation.
#pragma once

#include <array>

#include "numerics/complex_matrix.h"

namespace quelmar {

// One square complex matrix with its order; order 0 means not allocated.
class AsymptoticMatrix {
public:
  AsymptoticMatrix() = default;
  AsymptoticMatrix(const AsymptoticMatrix&) = delete;
  AsymptoticMatrix& operator=(const AsymptoticMatrix&) = delete;
  ~AsymptoticMatrix() { Release(); }

  // Allocates an n x n matrix of zeros, releasing what was held before.
  void Allocate(int n);
  void Release();
  bool Allocated() const { return M != nullptr; }
  int Order() const { return order_; }

  PComplexMatrix M = nullptr;

private:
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

extern std::array<AsymptoticMatrix, AsymMatrixCount> AsymMatrices;

} // namespace quelmar

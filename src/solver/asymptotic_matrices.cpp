#include "solver/asymptotic_matrices.h"

namespace quelmar {

std::array<AsymptoticMatrix, AsymMatrixCount> AsymMatrices;

void AsymptoticMatrix::Allocate(int n) {
  Release();
  if (n < 1) return;
  AllocComplexMatrix(M, n, n);
  order_ = n;
  Complesso* base = ComplexMatrixBase(M);
  for (long long k = 0, count = static_cast<long long>(n) * n; k < count; ++k)
    base[k] = ComplexZero;
}

void AsymptoticMatrix::Release() {
  if (M != nullptr) FreeComplexMatrix(M, order_, order_);
  M = nullptr;
  order_ = 0;
}

} // namespace quelmar

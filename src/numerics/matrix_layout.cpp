#include "numerics/matrix_layout.h"

#include <cstdint>
#include <type_traits>

namespace quelmar {

// BLAS reads Complesso arrays as interleaved (re, im) doubles.
static_assert(sizeof(Complesso) == 2 * sizeof(double) && std::is_standard_layout_v<Complesso>);

bool FindStridedBlock(PComplexMatrix M, int rows, int cols, StridedBlock& out) {
  if (M == nullptr || rows <= 0 || cols <= 0) return false;
  out.base = M[0];
  out.ld = cols;
  if (rows == 1) return true;
  // Addresses are compared as integers: rows from separate allocations must not be
  // subtracted as pointers.
  constexpr std::uintptr_t elem = sizeof(Complesso);
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(M[0]);
  const std::uintptr_t next = reinterpret_cast<std::uintptr_t>(M[1]);
  if (next <= start || (next - start) % elem != 0) return false;
  const std::uintptr_t ld = (next - start) / elem;
  if (ld < static_cast<std::uintptr_t>(cols) || ld > 0x7fffffff) return false;
  for (int i = 2; i < rows; ++i)
    if (reinterpret_cast<std::uintptr_t>(M[i]) != start + static_cast<std::uintptr_t>(i) * ld * elem)
      return false;
  out.ld = static_cast<int>(ld);
  return true;
}

} // namespace quelmar

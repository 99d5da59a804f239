#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "numerics/blas_threads.h"
#include "numerics/complex_matrix.h"
#include "numerics/task_pool.h"

namespace quelmar {

const std::array<std::string, 3> MatrixErrorTexts = {"", "Matrix Dimension less than 1",
                                                     "No solution does exist"};

void AllocComplexVector(PComplexArray& V, int n) {
  V = new Complesso[n > 0 ? n : 0];
}

void FreeComplexVector(PComplexArray& V, int /*n*/) {
  delete[] V;
}

bool LargeBlocksOnHugePages = true;

namespace {

// From this size a block starts on a huge page's boundary and is advised onto huge pages: a small
// page costs a fault each, some microseconds on virtual machines that back a guest's page only
// when it is first touched, and a block starting elsewhere would take its first stretch, up to
// 2 MiB, in small pages. (A standard's Z at N ~ 470 is 3.5 MiB.)
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Advises the whole pages inside a fresh block, before anything touches it; the system backs
// the 2 MiB-aligned stretches of them with huge pages when it can (a refusal is harmless).
void OnHugePages(void* block, std::size_t bytes) {
  if (!LargeBlocksOnHugePages || bytes < kHugePageBytes) return;
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (pageSize <= 0) return;
  const std::uintptr_t page = static_cast<std::uintptr_t>(pageSize);
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1), last = (start + bytes) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Raw storage for `bytes` of elements, freed by FreeRawBlock; std::bad_alloc when there is none.
void* RawBlock(std::size_t bytes) {
  void* block = nullptr;
  const std::size_t alignment = bytes >= kHugePageBytes ? kHugePageBytes : alignof(std::max_align_t);
  if (posix_memalign(&block, alignment, std::max<std::size_t>(bytes, 1)) != 0) throw std::bad_alloc();
  OnHugePages(block, bytes);
  return block;
}

void FreeRawBlock(void* block) {
  std::free(block);
}

} // namespace

// The pointer block has one hidden slot in front of row 0 that keeps the start of the element
// block, so that freeing works whatever order the row pointers were exchanged into.
void AllocComplexMatrix(PComplexMatrix& M, int n, int m, bool cleared) {
  const std::size_t rows = n > 0 ? static_cast<std::size_t>(n) : 0;
  const std::size_t cols = m > 0 ? static_cast<std::size_t>(m) : 0;
  Complesso** block = new Complesso*[rows + 1];
  try {
    // Raw storage, cleared below by ZeroComplexMatrix: `new Complesso[]` would write every
    // element on this thread first, and a matrix of N ~ 3000 is some 150 MB of page faults and
    // stores. Complesso is an aggregate, so the storage holds its elements from the start.
    block[0] = static_cast<Complesso*>(RawBlock(rows * cols * sizeof(Complesso)));
  } catch (...) {
    delete[] block;
    throw;
  }
  for (std::size_t i = 0; i < rows; ++i)
    block[i + 1] = block[0] + i * cols;
  M = block + 1;
  if (cleared) ZeroComplexMatrix(M, n, m);
}

void FreeComplexMatrix(PComplexMatrix& M, int /*n*/, int /*m*/) {
  if (M == nullptr) return;
  Complesso** block = M - 1;
  FreeRawBlock(block[0]);
  delete[] block;
}

Complesso* ComplexMatrixBase(PComplexMatrix M) {
  return M[-1];
}

bool RowsInMemoryOrder(PComplexMatrix M, int rows, int cols) {
  if (M == nullptr) return false;
  const Complesso* base = ComplexMatrixBase(M);
  const std::size_t stride = cols > 0 ? static_cast<std::size_t>(cols) : 0;
  for (int i = 0; i < rows; ++i)
    if (M[i] != base + static_cast<std::size_t>(i) * stride) return false;
  return true;
}

void CopyComplexMatrix(PComplexMatrix Src, PComplexMatrix Dst, int n) {
  for (int i = 0; i < n; ++i)
    std::copy(Src[i], Src[i] + n, Dst[i]);
}

void CopyComplexVector(PComplexArray Src, PComplexArray Dst, int n) {
  if (n > 0) std::copy(Src, Src + n, Dst);
}

namespace {

// Large blocks are cleared piece by piece (about 1 MiB each) on the run's threads; a fresh
// block's page faults are then taken side by side too.
constexpr std::size_t kClearPieceBytes = std::size_t{1} << 20;

} // namespace

void ZeroComplexMatrix(PComplexMatrix M, int n, int m) {
  if (n <= 0 || m <= 0) return;
  const std::size_t rowBytes = static_cast<std::size_t>(m) * sizeof(Complesso);
  const auto clear = [&](std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i)
      std::fill(M[i], M[i] + m, ComplexZero);
  };
  const std::size_t rows = static_cast<std::size_t>(n);
  ForEachPiece(rows, std::max<std::size_t>(1, kClearPieceBytes / rowBytes), BulkPassThreads(rows * rowBytes),
               clear);
}

void ComplexBlockDeleter::operator()(Complesso* block) const {
  FreeRawBlock(block);
}

OwnedComplexBlock AllocComplexZeros(std::size_t n) {
  // Raw storage cleared once, as for a matrix.
  OwnedComplexBlock block(static_cast<Complesso*>(RawBlock(n * sizeof(Complesso))));
  ZeroComplexBlock(block.get(), n);
  return block;
}

void ZeroComplexBlock(Complesso* block, std::size_t n) {
  const auto clear = [&](std::size_t first, std::size_t last) {
    std::fill(block + first, block + last, ComplexZero);
  };
  ForEachPiece(n, kClearPieceBytes / sizeof(Complesso), BulkPassThreads(n * sizeof(Complesso)), clear);
}

void ZeroComplexVector(PComplexArray V, int n) {
  if (n > 0) std::fill(V, V + n, ComplexZero);
}

} // namespace quelmar

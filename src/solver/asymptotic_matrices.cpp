/*
 * Holds square complex matrices in one of two forms: full rows, or a packed block with just the
 * entries from the diagonal on, for matrices whose lower triangle is exactly zero. At most one
 * form is present at a time, and the accessors pick their path by testing which pointer is set.
 * Row pointers into the packed block let callers index the upper part as [i][j] in both forms. A
 * matrix moves between forms by Pack and Unpack, and storing a row that does not fit the packed
 * form unpacks it without loss.
 */
#include "solver/asymptotic_matrices.h"

#include <algorithm>
#include <cmath>

namespace quelmar {

TTailCache ProjectTailCache;

namespace {

// Order 4 needs 4 + 3 + 2 + 1 = 10 entries.
std::size_t PackedCount(int n) {
  const std::size_t m = static_cast<std::size_t>(n);
  return m * (m + 1) / 2;
}

// Offset of row i's entry 0 in the packed block, so that entry j >= i is at offset + j: the rows
// above hold n, n - 1, ... entries, from their diagonal on.
std::size_t PackedRowOffset(int n, int i) {
  // For n = 4 and i = 2 this gives 8 - 3 = 5, so the diagonal entry is at 5 + 2 = 7, right after
  // the 4 + 3 entries of the rows above.
  const std::size_t m = static_cast<std::size_t>(n), r = static_cast<std::size_t>(i);
  return r * m - r * (r + 1) / 2;
}

// Exactly the bytes of ComplexZero: a -0 must not be dropped by packing.
bool IsPositiveZero(const Complesso& c) {
  return c.Re == 0 && c.Im == 0 && !std::signbit(c.Re) && !std::signbit(c.Im);
}

} // namespace

bool KeptPacked(const TTailCache& cache, int index) {
  return cache.PackAsymptoticMatrices && index != AsymMainM3;
}

// The matrices are released in any case; the result tells whether there was valid information to
// drop.
bool DropTailInformation(TTailCache& cache) {
  for (AsymptoticMatrix& matrix : cache.AsymMatrices)
    matrix.Release();
  if (!cache.AsymptoticAvailable) return false;
  cache.FAsymp = 0;
  cache.inputs.reset();
  cache.AsymptoticAvailable = false;
  return true;
}

void AsymptoticMatrix::Allocate(int n) {
  Release();
  if (n < 1) return;
  AllocComplexMatrix(full_, n, n); // zero already
  order_ = n;
}

void AsymptoticMatrix::AllocatePacked(int n) {
  Release();
  if (n < 1) return;
  const std::size_t count = PackedCount(n);
  packed_ = AllocComplexZeros(count);
  packedRows_.resize(static_cast<std::size_t>(n));
  // These pointers are good for j >= i only: a smaller j would land in an earlier row's entries.
  for (int i = 0; i < n; ++i)
    packedRows_[static_cast<std::size_t>(i)] = packed_.get() + PackedRowOffset(n, i);
  order_ = n;
}

// The order is needed to free the full form, so it is cleared last.
void AsymptoticMatrix::Release() {
  if (full_ != nullptr) FreeComplexMatrix(full_, order_, order_);
  full_ = nullptr;
  packed_.reset();
  packedRows_.clear();
  packedRows_.shrink_to_fit();
  order_ = 0;
}

std::size_t AsymptoticMatrix::BytesHeld() const {
  const std::size_t n = static_cast<std::size_t>(order_);
  if (full_ != nullptr) return n * n * sizeof(Complesso) + (n + 1) * sizeof(Complesso*);
  if (packed_ != nullptr) return PackedCount(order_) * sizeof(Complesso) + n * sizeof(const Complesso*);
  return 0;
}

void AsymptoticMatrix::Zero() {
  if (packed_ != nullptr) {
    ZeroComplexBlock(packed_.get(), PackedCount(order_));
  } else if (full_ != nullptr) {
    ZeroComplexMatrix(full_, order_, order_);
  }
}

// The whole lower triangle is tested before anything changes, so a false result leaves the full
// form intact. Row 0 has nothing below the diagonal. An empty matrix also gives false.
bool AsymptoticMatrix::Pack() {
  if (full_ == nullptr) return packed_ != nullptr;
  const int n = order_;
  for (int i = 1; i < n; ++i)
    if (!std::all_of(full_[i], full_[i] + i, IsPositiveZero)) return false;
  OwnedComplexBlock packed = AllocComplexZeros(PackedCount(n));
  for (int i = 0; i < n; ++i)
    std::copy(full_[i] + i, full_[i] + n, packed.get() + PackedRowOffset(n, i) + static_cast<std::size_t>(i));
  FreeComplexMatrix(full_, n, n);
  full_ = nullptr;
  packed_ = std::move(packed);
  packedRows_.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    packedRows_[static_cast<std::size_t>(i)] = packed_.get() + PackedRowOffset(n, i);
  return true;
}

void AsymptoticMatrix::Unpack() {
  if (packed_ == nullptr) return;
  const int n = order_;
  PComplexMatrix full = nullptr;
  AllocComplexMatrix(full, n, n);
  // CopyRow picks its source by packed_, so the block must stay in place until the last row is
  // copied.
  for (int i = 0; i < n; ++i)
    CopyRow(i, full[i]);
  packed_.reset();
  packedRows_.clear();
  packedRows_.shrink_to_fit();
  full_ = full;
}

PComplexMatrix AsymptoticMatrix::FullRows() {
  Unpack();
  return full_;
}

// Callers must keep to j >= i, since the packed form has no entries below the diagonal.
const Complesso* const* AsymptoticMatrix::UpperRows() const {
  if (packed_ != nullptr) return packedRows_.data();
  return full_;
}

PComplexMatrix AsymptoticMatrix::WritableUpperRows() {
  if (packed_ != nullptr) return packedRows_.data();
  return full_;
}

Complesso AsymptoticMatrix::At(int i, int j) const {
  if (packed_ != nullptr) return j < i ? ComplexZero : packedRows_[static_cast<std::size_t>(i)][j];
  return full_[i][j];
}

void AsymptoticMatrix::CopyRow(int i, Complesso* out) const {
  if (packed_ != nullptr) {
    std::fill_n(out, i, ComplexZero);
    const Complesso* row = packedRows_[static_cast<std::size_t>(i)];
    std::copy(row + i, row + order_, out + i);
  } else {
    std::copy(full_[i], full_[i] + order_, out);
  }
}

// A row with anything but positive zeros left of the diagonal turns the matrix to full form first;
// rows stored earlier are carried over.
void AsymptoticMatrix::StoreRow(int i, const Complesso* row) {
  if (packed_ != nullptr && !std::all_of(row, row + i, IsPositiveZero)) Unpack();
  if (packed_ != nullptr) {
    std::copy(row + i, row + order_,
              packed_.get() + PackedRowOffset(order_, i) + static_cast<std::size_t>(i));
  } else {
    std::copy(row, row + order_, full_[i]);
  }
}

} // namespace quelmar

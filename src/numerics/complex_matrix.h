// Dense complex vectors and matrices shared by the solver, the network-parameter code and the
// charts. A vector is a heap block of n Complesso; the holder keeps n. A matrix of n rows and
// m columns is one contiguous row-major block of n*m elements plus a block of n row pointers
// into it: rows are exchanged by exchanging pointers, and BLAS paths read the contiguous block
// (ComplexMatrixBase) when the rows stand in memory order. The raw PComplexMatrix keeps no
// dimensions; OwnedComplexMatrix owns one block with its dimensions and frees it with itself.
// Failures come back as an error byte (0 success, 1 dimension below 1, 2 singular,
// 3 product dimensions differ); allocation failure throws std::bad_alloc.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "numerics/complex.h"

namespace quelmar {

using PComplexArray = Complesso*;
using PComplexMatrix = Complesso**;

// Texts of error bytes 1 and 2 (index 0 unused; code 3 has no text).
extern const std::array<std::string, 3> MatrixErrorTexts;

void AllocComplexVector(PComplexArray& V, int n);
void FreeComplexVector(PComplexArray& V, int n);
// Whether a block of 2 MiB or more (a moment-method matrix, a tail, a standard's matrix) asks the
// system for huge pages (default on): its first clearing then takes a page fault per 2 MiB instead
// of per 4 KiB (some 15,000 at N ~ 2000, costly on a virtual machine), and the products and
// factorisations over it miss the address cache less. Such blocks start on a 2 MiB boundary.
// Where the system gives none, nothing changes.
extern bool LargeBlocksOnHugePages;

// An n x m matrix of zeros (cleared on the run's threads when large), or left as the system gives
// it, untouched, for a caller that clears it itself.
void AllocComplexMatrix(PComplexMatrix& M, int n, int m, bool cleared = true);
void FreeComplexMatrix(PComplexMatrix& M, int n, int m);
// Start of the contiguous n*m element block behind a matrix from AllocComplexMatrix.
Complesso* ComplexMatrixBase(PComplexMatrix M);

// A block of n complex entries, released with the block's owner.
struct ComplexBlockDeleter {
  void operator()(Complesso* block) const;
};
using OwnedComplexBlock = std::unique_ptr<Complesso[], ComplexBlockDeleter>;
// n zeros (cleared on the run's threads when large).
OwnedComplexBlock AllocComplexZeros(std::size_t n);
// Clears n entries from `block` (on the run's threads when large).
void ZeroComplexBlock(Complesso* block, std::size_t n);

void CopyComplexMatrix(PComplexMatrix Src, PComplexMatrix Dst, int n);
void CopyComplexVector(PComplexArray Src, PComplexArray Dst, int n);
void ZeroComplexMatrix(PComplexMatrix M, int n, int m);
void ZeroComplexVector(PComplexArray V, int n);

void ComplexLinearSolve(int n, PComplexMatrix A, PComplexArray b, PComplexArray x, std::uint8_t& err);
void ComplexMatrixInverse(int n, PComplexMatrix A, PComplexMatrix Inv, std::uint8_t& err);
void ComplexMatrixProduct(PComplexMatrix A, PComplexMatrix B, PComplexMatrix C, int rowsA, int colsA,
                          int rowsB, int colsB, std::uint8_t& err);
void ComplexMatrixSum(PComplexMatrix A, PComplexMatrix B, PComplexMatrix C, int n, int m);
void ComplexMatrixDifference(PComplexMatrix A, PComplexMatrix B, PComplexMatrix C, int n, int m);
void TransposeComplexMatrix(PComplexMatrix A, PComplexMatrix B, int p, int q);

// Whether rows 0..rows-1 of M (from AllocComplexMatrix) still stand in memory order, one after
// the other with no gap, as BLAS paths need them; false after a row exchange or for nullptr.
bool RowsInMemoryOrder(PComplexMatrix M, int rows, int cols);

// The one owner of a complex matrix: rows x cols from AllocComplexMatrix, zero when allocated,
// released with its owner (or on Release / a new Allocate). Move-only; Get() is the
// PComplexMatrix view the numerics routines take.
class OwnedComplexMatrix {
public:
  OwnedComplexMatrix() = default;
  OwnedComplexMatrix(int rows, int cols) { Allocate(rows, cols); }
  // A copy of the first rows x cols entries of M.
  static OwnedComplexMatrix CopyOf(PComplexMatrix M, int rows, int cols) {
    OwnedComplexMatrix r(rows, cols);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j)
        r.m_[i][j] = M[i][j];
    return r;
  }
  OwnedComplexMatrix(OwnedComplexMatrix&& o) noexcept
      : m_(std::exchange(o.m_, nullptr)), rows_(std::exchange(o.rows_, 0)), cols_(std::exchange(o.cols_, 0)) {
  }
  OwnedComplexMatrix& operator=(OwnedComplexMatrix&& o) noexcept {
    if (this != &o) {
      Release();
      m_ = std::exchange(o.m_, nullptr);
      rows_ = std::exchange(o.rows_, 0);
      cols_ = std::exchange(o.cols_, 0);
    }
    return *this;
  }
  OwnedComplexMatrix(const OwnedComplexMatrix&) = delete;
  OwnedComplexMatrix& operator=(const OwnedComplexMatrix&) = delete;
  ~OwnedComplexMatrix() { Release(); }

  // Releases what is held, then allocates rows x cols zeros (negative counts as 0), or entries
  // not yet cleared (AllocComplexMatrix).
  void Allocate(int rows, int cols, bool cleared = true) {
    Release();
    rows = rows > 0 ? rows : 0;
    cols = cols > 0 ? cols : 0;
    AllocComplexMatrix(m_, rows, cols, cleared);
    rows_ = rows;
    cols_ = cols;
  }
  void Release() {
    if (m_ != nullptr) FreeComplexMatrix(m_, rows_, cols_);
    m_ = nullptr;
    rows_ = cols_ = 0;
  }
  void Zero() {
    if (m_ != nullptr) ZeroComplexMatrix(m_, rows_, cols_);
  }

  PComplexMatrix Get() const { return m_; }
  Complesso* operator[](int row) const { return m_[row]; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }
  bool RowsInMemoryOrder() const { return quelmar::RowsInMemoryOrder(m_, rows_, cols_); }

private:
  PComplexMatrix m_ = nullptr;
  int rows_ = 0;
  int cols_ = 0;
};

// The owner of a complex vector of n entries, zero when allocated; move-only like the matrix.
class OwnedComplexVector {
public:
  OwnedComplexVector() = default;
  explicit OwnedComplexVector(int n) { Allocate(n); }
  static OwnedComplexVector CopyOf(PComplexArray V, int n) {
    OwnedComplexVector r(n);
    for (int i = 0; i < n; ++i)
      r.v_[i] = V[i];
    return r;
  }
  OwnedComplexVector(OwnedComplexVector&& o) noexcept
      : v_(std::exchange(o.v_, nullptr)), n_(std::exchange(o.n_, 0)) {}
  OwnedComplexVector& operator=(OwnedComplexVector&& o) noexcept {
    if (this != &o) {
      Release();
      v_ = std::exchange(o.v_, nullptr);
      n_ = std::exchange(o.n_, 0);
    }
    return *this;
  }
  OwnedComplexVector(const OwnedComplexVector&) = delete;
  OwnedComplexVector& operator=(const OwnedComplexVector&) = delete;
  ~OwnedComplexVector() { Release(); }

  void Allocate(int n) {
    Release();
    n = n > 0 ? n : 0;
    AllocComplexVector(v_, n);
    n_ = n;
    ZeroComplexVector(v_, n_);
  }
  void Release() {
    if (v_ != nullptr) FreeComplexVector(v_, n_);
    v_ = nullptr;
    n_ = 0;
  }

  PComplexArray Get() const { return v_; }
  Complesso& operator[](int i) const { return v_[i]; }
  int Size() const { return n_; }

private:
  PComplexArray v_ = nullptr;
  int n_ = 0;
};

// m holds an n x n matrix.
inline bool HasOrder(const OwnedComplexMatrix* m, int n) {
  return m != nullptr && m->Get() != nullptr && m->Rows() == n && m->Cols() == n;
}

} // namespace quelmar

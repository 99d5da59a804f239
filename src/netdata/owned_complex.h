// Owning holders for the store's complex matrices and vectors: each keeps the dimensions it
// was allocated with and frees its block on destruction, so emptying or erasing a list entry
// releases it. Move-only; Get() hands the raw matrix to the numerics routines.
#pragma once

#include <utility>

#include "numerics/complex_matrix.h"

namespace quelmar {

class OwnedComplexMatrix {
public:
  OwnedComplexMatrix() = default;
  OwnedComplexMatrix(int rows, int cols) : rows_(rows), cols_(cols) {
    AllocComplexMatrix(m_, rows, cols);
    ZeroComplexMatrix(m_, rows, cols);
  }
  // A copy of the first rows x cols entries of M.
  static OwnedComplexMatrix CopyOf(PComplexMatrix M, int rows, int cols) {
    OwnedComplexMatrix r(rows, cols);
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j)
        r.m_[i][j] = M[i][j];
    return r;
  }
  OwnedComplexMatrix(OwnedComplexMatrix&& o) noexcept
      : m_(std::exchange(o.m_, nullptr)), rows_(o.rows_), cols_(o.cols_) {}
  OwnedComplexMatrix& operator=(OwnedComplexMatrix&& o) noexcept {
    if (this != &o) {
      Release();
      m_ = std::exchange(o.m_, nullptr);
      rows_ = o.rows_;
      cols_ = o.cols_;
    }
    return *this;
  }
  OwnedComplexMatrix(const OwnedComplexMatrix&) = delete;
  OwnedComplexMatrix& operator=(const OwnedComplexMatrix&) = delete;
  ~OwnedComplexMatrix() { Release(); }

  PComplexMatrix Get() const { return m_; }
  Complesso* operator[](int row) const { return m_[row]; }
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

private:
  void Release() {
    if (m_) FreeComplexMatrix(m_, rows_, cols_);
    m_ = nullptr;
  }
  PComplexMatrix m_ = nullptr;
  int rows_ = 0;
  int cols_ = 0;
};

class OwnedComplexVector {
public:
  OwnedComplexVector() = default;
  explicit OwnedComplexVector(int n) : n_(n) {
    AllocComplexVector(v_, n);
    ZeroComplexVector(v_, n);
  }
  static OwnedComplexVector CopyOf(PComplexArray V, int n) {
    OwnedComplexVector r(n);
    for (int i = 0; i < n; ++i)
      r.v_[i] = V[i];
    return r;
  }
  OwnedComplexVector(OwnedComplexVector&& o) noexcept : v_(std::exchange(o.v_, nullptr)), n_(o.n_) {}
  OwnedComplexVector& operator=(OwnedComplexVector&& o) noexcept {
    if (this != &o) {
      Release();
      v_ = std::exchange(o.v_, nullptr);
      n_ = o.n_;
    }
    return *this;
  }
  OwnedComplexVector(const OwnedComplexVector&) = delete;
  OwnedComplexVector& operator=(const OwnedComplexVector&) = delete;
  ~OwnedComplexVector() { Release(); }

  PComplexArray Get() const { return v_; }
  Complesso& operator[](int i) const { return v_[i]; }
  int Size() const { return n_; }

private:
  void Release() {
    if (v_) FreeComplexVector(v_, n_);
    v_ = nullptr;
  }
  PComplexArray v_ = nullptr;
  int n_ = 0;
};

} // namespace quelmar

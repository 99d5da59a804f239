// Test helper: an owning complex matrix/vector built from literal rows, for the matrix tests.
#pragma once

#include <initializer_list>
#include <ostream>
#include <vector>

#include "numerics/complex_matrix.h"

namespace quelmar::testing {

class TestMatrix {
public:
  TestMatrix(int rows, int cols) : rows_(rows), cols_(cols) {
    AllocComplexMatrix(M, rows, cols);
    ZeroComplexMatrix(M, rows, cols);
  }
  TestMatrix(std::initializer_list<std::initializer_list<Complesso>> rows)
      : TestMatrix(static_cast<int>(rows.size()), static_cast<int>(rows.begin()->size())) {
    int i = 0;
    for (const auto& row : rows) {
      int j = 0;
      for (const Complesso& z : row)
        M[i][j++] = z;
      ++i;
    }
  }
  ~TestMatrix() { FreeComplexMatrix(M, rows_, cols_); }
  TestMatrix(const TestMatrix&) = delete;
  TestMatrix& operator=(const TestMatrix&) = delete;

  Complesso& operator()(int i, int j) { return M[i][j]; }
  // The rows as read through the (possibly exchanged) pointer block.
  std::vector<std::vector<Complesso>> Rows() const {
    std::vector<std::vector<Complesso>> out(rows_);
    for (int i = 0; i < rows_; ++i)
      out[i].assign(M[i], M[i] + cols_);
    return out;
  }

  PComplexMatrix M = nullptr;

private:
  int rows_;
  int cols_;
};

} // namespace quelmar::testing

namespace quelmar {
inline void PrintTo(const Complesso& z, std::ostream* os) {
  *os << "(" << z.Re << ", " << z.Im << ")";
}
} // namespace quelmar

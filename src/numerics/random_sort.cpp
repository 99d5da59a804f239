#include "numerics/random_sort.h"

#include "numerics/real_basics.h"

namespace quelmar {

namespace {

// Start-up state: the seeds (1802, 9373) with zero carries.
std::uint32_t X1 = 1802;
std::uint32_t X2 = 9373;
std::uint32_t C1 = 0;
std::uint32_t C2 = 0;

void QuickSort(TVector& X, int L, int R) {
  const double pivot = X[L + (R - L) / 2]; // middle element, taken by value
  int i = L;
  int j = R;
  do {
    while (X[i] < pivot)
      ++i;
    while (pivot < X[j])
      --j;
    if (i <= j) {
      FSwap(X[i], X[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (L < j) QuickSort(X, L, j);
  if (i < R) QuickSort(X, i, R);
}

} // namespace

void InitRandomMwc(int Seed1, int Seed2) {
  X1 = static_cast<std::uint32_t>(Seed1);
  X2 = static_cast<std::uint32_t>(Seed2);
  C1 = 0;
  C2 = 0;
}

std::uint32_t RandomMwc32() {
  // Unsigned 32-bit arithmetic wraps, as the generator requires.
  std::uint32_t t = 18000u * X1 + C1;
  X1 = t & 0xFFFFu;
  C1 = t >> 16;
  t = 30903u * X2 + C2;
  X2 = t & 0xFFFFu;
  C2 = t >> 16;
  return (X1 << 16) + X2;
}

double RandomUniform() {
  // Read the word as signed and shift by 2^31: the word with its top bit inverted, over 2^32.
  const auto word = static_cast<std::int32_t>(RandomMwc32());
  return (static_cast<double>(word) + 2147483648.0) / 4294967296.0;
}

void SortVector(TVector& X, int Lb, int Ub) {
  if (Lb < Ub) QuickSort(X, Lb, Ub);
}

double MedianOfVector(TVector& X, int Lb, int Ub) {
  SortVector(X, Lb, Ub);
  const int n = Ub - Lb + 1;
  const int k = n / 2 + Lb - 1;
  if (n % 2 != 0) return X[k + 1];
  return (X[k] + X[k + 1]) * 0.5;
}

} // namespace quelmar

// Pseudo-random numbers (a multiply-with-carry generator: two 16-bit lag-1 generators combined
// into one 32-bit word) and in-place sorting and median of a TVector range. The generator state
// is module-wide, seeded with (1802, 9373) at start-up, so a run that never reseeds draws the
// same sequence each time. Single-threaded use only; nothing here reports failure.
#pragma once

#include <cstdint>

#include "numerics/real_matrix.h"

namespace quelmar {

// Seeds are taken as they are (not reduced to 16 bits); the carries restart at 0.
void InitRandomMwc(int Seed1, int Seed2);
std::uint32_t RandomMwc32();
double RandomUniform(); // in [0, 1)

// Ascending quicksort of X[Lb..Ub] in place (middle pivot, not stable); Ub < Lb is a no-op.
void SortVector(TVector& X, int Lb, int Ub);
// Median of X[Lb..Ub] (needs Ub >= Lb); the range is left sorted.
double MedianOfVector(TVector& X, int Lb, int Ub);

} // namespace quelmar

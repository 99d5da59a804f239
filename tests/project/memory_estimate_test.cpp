#include "project/memory_estimate.h"

#include <gtest/gtest.h>

namespace quelmar {

// 16 bytes per complex entry; with the asymptotic estimator two more triangles of N (N + 1) / 2
// entries (100: 10000 + 10100 entries). 20000 unknowns need 6.4e9 bytes, beyond what 32 bits
// hold (they would wrap to 2105032704).
TEST(MemoryEstimate, BytesAndText) {
  EXPECT_EQ(MatrixMemoryBytes(100, false), 160000u);
  EXPECT_EQ(MatrixMemoryBytes(100, true), 321600u);
  EXPECT_EQ(MatrixMemoryBytes(20000, false), 6400000000u);
  EXPECT_EQ(MatrixMemoryBytes(20000, true), 12800320000u);
  EXPECT_EQ(MemoryInformationText(100, 160000),
            "This computation requires a 100x100 matrix (160000 bytes minimum)");
}

} // namespace quelmar

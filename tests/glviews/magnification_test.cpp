// The magnification factors: floor, expressions, and nothing applied when one text fails.
#include <gtest/gtest.h>

#include "glviews/magnification.h"

namespace quelmar {
namespace {

TEST(Magnification, FactorsAreExpressionsOfAtLeastOneHundredth) {
  TMagFactors f;
  GetMagFactors("2*3", "0", "-5", f);
  EXPECT_DOUBLE_EQ(f.x, 6);
  EXPECT_DOUBLE_EQ(f.y, 0.01);
  EXPECT_DOUBLE_EQ(f.z, 0.01);
  // The third text fails: the first two are not taken either.
  f = {};
  EXPECT_THROW(GetMagFactors("4", "5", "1+", f), std::exception);
  EXPECT_DOUBLE_EQ(f.x, 1);
  EXPECT_DOUBLE_EQ(f.y, 1);
}

} // namespace
} // namespace quelmar

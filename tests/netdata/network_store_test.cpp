#include <gtest/gtest.h>

#include "layout/state.h"
#include "netdata/network_store.h"

namespace quelmar {

namespace {
// A 1x1 matrix holding value, for tracking which matrix ended where.
OwnedComplexMatrix Scalar(double value) {
  OwnedComplexMatrix m(1, 1);
  m[0][0] = {value, 0};
  return m;
}
} // namespace

TEST(NetworkStore, FrequencyLookupUsesRelativeToleranceAndReturnsInsertionPosition) {
  CreateResultLists();
  int index = -1;
  EXPECT_FALSE(FrequencyIndexExists(1.0, index));
  EXPECT_EQ(index, 0);
  FrequencyList = {1.0, 2.0, 3.0};
  struct Case {
    double f;
    bool found;
    int index;
  } cases[] = {
      {1.0 + 1e-6, true, 0},  // one part in a million: the same frequency
      {1.0 + 1e-4, false, 1}, // one part in ten thousand: a new one after 1 GHz
      {0.5, false, 0},        // below all
      {4.0, false, 3},        // above all
      {2.0 - 1e-7, true, 1},  {2.5, false, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FrequencyIndexExists(c.f, index), c.found) << c.f;
    EXPECT_EQ(index, c.index) << c.f;
  }
  // Zero matches only values below 1e-20.
  FrequencyList = {0.0};
  EXPECT_TRUE(FrequencyIndexExists(1e-21, index));
  EXPECT_FALSE(FrequencyIndexExists(1e-19, index));
  CreateResultLists();
}

TEST(NetworkStore, InsertionsAtLookedUpIndexKeepListsAscendingAndParallel) {
  CreateResultLists();
  for (double f : {3.0, 1.0, 2.0}) {
    int k = 0;
    ASSERT_FALSE(FrequencyIndexExists(f, k));
    OwnedComplexMatrix y = Scalar(f);
    InsertResultMatrix(f, k, y.Get(), 1);
    InsertDeembedMatrix(f, k, y.Get(), 1, 1);
    y[0][0].Re = -1; // the store holds its own copy
  }
  ASSERT_EQ(FrequencyList, (std::vector<double>{1, 2, 3}));
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(ListRawMatrices[k][0][0].Re, k + 1);
    EXPECT_EQ(StdYMatrices[1][k][0][0].Re, k + 1);
  }
  OwnedComplexMatrix y = Scalar(9);
  InsertDeembedMatrix(1, 0, y.Get(), 1, 4); // no such side
  for (const auto& l : StdYMatrices)
    EXPECT_LE(l.size(), 3u);
  CreateResultLists();
}

TEST(NetworkStore, CurrentListsResetAndGrowPerPort) {
  CreateResultLists();
  OwnedComplexVector j(5);
  InsertCurrentVector(1, 0, j.Get(), 0, 5);
  InsertCurrentVector(1, 0, j.Get(), 1, 5);
  EXPECT_EQ(CurrentVectorLength, 5);
  ResetCurrentLists(3);
  EXPECT_EQ(CurrentVectorLength, 0); // no vector held, of no length
  ASSERT_EQ(PortCurrentLists.size(), 3u);
  for (const auto& l : PortCurrentLists)
    EXPECT_TRUE(l.empty());
  InsertCurrentVector(1, 0, j.Get(), 4, 5); // beyond the lists: kept, not dropped
  EXPECT_EQ(PortCurrentLists.size(), 5u);
  CreateResultLists();
}

TEST(NetworkStore, RemovingADataSetRemovesTheWholeSource) {
  CreateResultLists();
  MatrixList a;
  a.push_back(Scalar(1));
  AppendDataSet(std::move(a), {1.0}, 1, "A.S1P");
  AppendDataSet({}, {}, 2, "B.S2P");
  RemoveDataSet(2); // index equal to the count changes nothing
  RemoveDataSet(-1);
  ASSERT_EQ(ExtDataSources.size(), 2u);
  RemoveDataSet(0);
  ASSERT_EQ(ExtDataSources.size(), 1u);
  EXPECT_EQ(ExtDataSources[0].FileName, "B.S2P");
  EXPECT_EQ(ExtDataSources[0].PortCount, 2);
  EXPECT_TRUE(ExtDataSources[0].Matrices.empty());
  EXPECT_TRUE(ExtDataSources[0].Frequencies.empty());
  EXPECT_TRUE(DataSourceNamed("B.S2P"));
  EXPECT_FALSE(DataSourceNamed("A.S1P"));
  CreateResultLists();
}

TEST(NetworkStore, DeembeddingIsAvailableOnlyWhenEverySideWithPortsHasStandards) {
  CreateResultLists();
  EXPECT_FALSE(deembAvailable({false, false, false, false}));
  OwnedComplexMatrix y = Scalar(1);
  InsertDeembedMatrix(1, 0, y.Get(), 1, 0);
  EXPECT_TRUE(deembAvailable({true, false, false, false}));
  EXPECT_FALSE(deembAvailable({true, true, false, false})); // right side has none yet
  CreateResultLists();
}

} // namespace quelmar

/*
 * Checks that a cell lookup matches a stored cell by its outer bounds and interface in each of the
 * three list types, and that a level's start index sums the counts below it.
 */
#include <memory>

#include "layout/cells.h"
#include "layout_fixture.h"

namespace quelmar {

TEST(CellLists, EqualFootprintsAreFoundOnTheirOwnInterfaceOnly) {
  TJxList jx;
  auto r = std::make_unique<TElListaJx>();
  r->Infx = 1e-3;
  r->Supx = 1.5e-3;
  r->Sup2x = 2e-3;
  r->infz = 0;
  r->supz = 5e-4;
  r->mDLayer = 2;
  jx.push_back(std::move(r));
  struct Case {
    double x1, z1, x2, z2;
    int dLayer;
    // The near-miss row shifts x1 by 2e-8, twice the 1e-8 that the relative tolerance allows at
    // 1e-3.
    bool found;
  } cases[] = {
      {1e-3, 0, 2e-3, 5e-4, 2, true},
      {1e-3 * (1 + 9e-6), 1e-21, 2e-3, 5e-4, 2, true}, // within 1e-5 relative; 0 vs 1e-21 equal
      {1e-3 * (1 + 2e-5), 0, 2e-3, 5e-4, 2, false},
      {1e-3, 0, 2e-3, 5e-4, 3, false},   // another interface
      {1e-3, 0, 1.5e-3, 5e-4, 2, false}, // the peak is not part of the footprint; Sup2x is
  };
  for (const Case& c : cases)
    EXPECT_EQ(JxCellExists(jx, c.x1, c.z1, c.x2, c.z2, c.dLayer), c.found) << c.x1 << " " << c.dLayer;

  // Here the split runs along z, so the far bound is Sup2z (3e-3); a query ending at supz (1e-3)
  // must miss.
  TJzList jz;
  auto z = std::make_unique<TElListaJz>();
  z->Infx = 0;
  z->Supx = 1e-3;
  z->infz = 0;
  z->supz = 1e-3;
  z->Sup2z = 3e-3;
  z->mDLayer = 1;
  jz.push_back(std::move(z));
  EXPECT_TRUE(JzCellExists(jz, 0, 0, 1e-3, 3e-3, 1));
  EXPECT_FALSE(JzCellExists(jz, 0, 0, 1e-3, 1e-3, 1));

  // These cells have no second half: Supx and supz are themselves the far bounds.
  TJyList jy;
  auto y = std::make_unique<TElListaJy>();
  y->Infx = 0;
  y->Supx = 1e-3;
  y->infz = 2e-3;
  y->supz = 3e-3;
  y->mDLayer = 1;
  jy.push_back(std::move(y));
  EXPECT_TRUE(JyCellExists(jy, 0, 2e-3, 1e-3, 3e-3, 1));
  EXPECT_FALSE(JyCellExists(jy, 0, 2e-3, 1e-3, 3e-3, 2));
}

// Levels count from 1 but the array from 0, so level 3 starts at 4 + 7 = 11.
TEST(CellLists, LayerStartIndexSumsTheLowerLevels) {
  NfyType counts{};
  counts[0] = 4; // level 1
  counts[1] = 7; // level 2
  counts[2] = 5;
  EXPECT_EQ(LayerStartIndex(1, counts), 0);
  EXPECT_EQ(LayerStartIndex(3, counts), 11);
  EXPECT_EQ(LayerStartIndex(4, counts), 16);
}

} // namespace quelmar

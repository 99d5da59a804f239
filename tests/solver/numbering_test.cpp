/*
 * Checks how solver unknowns are numbered over conductor levels: the totals, and the offset at
 * which each level's x, y and z unknowns begin. The fixture edits the shared layer stack and level
 * count, each test sets sub-levels per layer, and the functions under test fill offset arrays that
 * are compared with hand-worked values. The program's globals are the inputs, so they are saved
 * before a test and restored after it.
 */
#include "solver/numbering.h"

#include <gtest/gtest.h>

#include "layer_stack_edit.h"
#include "program_level_tables.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

// Index 0 holds level 1. Entries past the list stay zero, so an expected array also states that
// unused levels have offset zero.
NfyType Levels(std::initializer_list<int> values) {
  NfyType a{};
  int i = 0;
  for (int v : values)
    a[static_cast<std::size_t>(i++)] = v;
  return a;
}

class NumberingTest : public ::testing::Test {
protected:
  void SetUp() override {
    savedSubs_ = NSubs;
    savedLevels_ = NumConductorLevels;
    savedNfy_ = NfyLayer;
    // Level 1's layer follows from this count: with 6 it is layer 4 and level 2 is layer 3, while
    // the 7 set in the last test moves level 1 to layer 5.
    EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 6; });
  }
  void TearDown() override {
    EditLayerStack([&](TLayerStack& ls) { ls.NSubs = savedSubs_; });
    NumConductorLevels = savedLevels_;
    EditLayerStack([&](TLayerStack& ls) { ls.NfyLayer = savedNfy_; });
  }
  int savedSubs_ = 0, savedLevels_ = 0;
  LayerIntArray savedNfy_{};
};

// Two levels: level 1 lies on layer 4 with two sub-levels, level 2 on layer 3 with one.
// Level 1: 2 rooftops + 1 half x, 1 vertical, 1 rooftop + 1 half z; level 2: 1 + 1 x, 2 y, 3 z.
TEST_F(NumberingTest, TwoLevelsWithSubLevelsAndHalfCells) {
  NumConductorLevels = 2;
  EditLayerStack([&](TLayerStack& ls) {
    ls.NfyLayer[4] = 2;
    ls.NfyLayer[3] = 1;
  });
  const NfyType vDimx = Levels({3, 2}), vNdimx = Levels({2, 1});
  const NfyType vDimY = Levels({1, 2});
  const NfyType vDimz = Levels({2, 3}), vNDimz = Levels({1, 3});

  NfyType subStart{};
  EXPECT_EQ(CumulativeLevelCounts(subStart, LayerStack, NumConductorLevels), 3);
  EXPECT_EQ(subStart, Levels({0, 2}));

  NfyType ux{}, uy{}, uz{};
  // x: 2*3 + 1*2 = 8; y: 2*1 + 1*2 = 4; z: 2*2 + 1*3 = 7.
  EXPECT_EQ(CountUnknowns(vDimx, vDimY, vDimz, ux, uy, uz, ProgramLevelTables()), 19);
  EXPECT_EQ(ux, Levels({0, 6})); // level 2's x unknowns start after 2 * VDimx[1]
  EXPECT_EQ(uy, Levels({8, 10}));
  EXPECT_EQ(uz, Levels({12, 16}));

  NfyType cx{}, cy{}, cz{};
  // Sub-levels don't multiply here: y starts at 5, the x count, and z at 5 + 3 = 8; level 2 then
  // adds level 1's cells, 8 + 2 = 10.
  UnknownBlockOffsets(5, 3, 5, vDimx, vDimY, vDimz, cx, cy, cz, ProgramLevelTables());
  EXPECT_EQ(cx, Levels({0, 3}));
  EXPECT_EQ(cy, Levels({5, 6}));
  EXPECT_EQ(cz, Levels({8, 10}));

  NfyType jx{}, jy{}, jz{}, sjx{}, sjz{};
  UnknownOffsets(vDimx, vDimY, vDimz, vNdimx, vNDimz, jx, jy, jz, sjx, sjz, ProgramLevelTables());
  EXPECT_EQ(jx, Levels({0, 2}));
  // Half cells are the total less the rooftops, 3 - 2 = 1 on level 1, and are numbered apart from
  // them.
  EXPECT_EQ(sjx, Levels({0, 1}));
  EXPECT_EQ(jy, Levels({0, 1}));
  EXPECT_EQ(jz, Levels({0, 1}));
  EXPECT_EQ(sjz, Levels({0, 1}));
}

TEST_F(NumberingTest, SingleLevelWithoutVerticalCells) {
  NumConductorLevels = 1;
  EditLayerStack([&](TLayerStack& ls) { ls.NfyLayer[4] = 1; });
  NfyType ux{}, uy{}, uz{};
  EXPECT_EQ(CountUnknowns(Levels({4}), Levels({0}), Levels({3}), ux, uy, uz, ProgramLevelTables()), 7);
  // With no y unknowns, the y and z blocks both start right after the 4 x unknowns.
  EXPECT_EQ(uy[0], 4);
  EXPECT_EQ(uz[0], 4);
}

TEST_F(NumberingTest, EmptyLevelAddsNothingAndSharesTheNextLevelsOffsets) {
  EditLayerStack([&](TLayerStack& ls) { ls.NSubs = 7; });
  NumConductorLevels = 3;
  EditLayerStack([&](TLayerStack& ls) {
    ls.NfyLayer[5] = 2;
    ls.NfyLayer[4] = 3;
    ls.NfyLayer[3] = 1;
  });
  const NfyType vDimx = Levels({1, 0, 2}), vDimY = Levels({1, 0, 0}), vDimz = Levels({2, 0, 1});
  NfyType ux{}, uy{}, uz{};
  // Level 1 gives (1 + 1 + 2) * 2 = 8 and level 3 gives 2 + 0 + 1 = 3; level 2's three sub-levels
  // multiply zero cells.
  EXPECT_EQ(CountUnknowns(vDimx, vDimY, vDimz, ux, uy, uz, ProgramLevelTables()), 2 * 4 + 3);
  EXPECT_EQ(ux[1], ux[2]);
  EXPECT_EQ(uy[1], uy[2]);
  EXPECT_EQ(uz[1], uz[2]);
  EXPECT_EQ(ux, Levels({0, 2, 2}));
  EXPECT_EQ(uy, Levels({4, 6, 6}));
  EXPECT_EQ(uz, Levels({6, 10, 10}));
}

} // namespace
} // namespace quelmar

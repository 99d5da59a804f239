// The closed-form terms found through coordinate buckets against the reference scan over every
// pair, on meshed structures: the same bits in every entry of Z.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../layout/layout_fixture.h"
#include "layout/mesh_structure.h"
#include "numerics/physical_constants.h"
#include "program_level_tables.h"
#include "solver/closed_form_terms.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"

#include "fill_structures.h"
#include "layer_stack_edit.h"

namespace quelmar {
namespace {

constexpr double mm = 1e-3;

struct Case {
  std::string name;
  bool planar = false;  // 2.5D stack with a via level, else sub-levels on both levels
  bool active = false;  // whole rows written (active bricks on the main structure)
  bool skin = false;    // skin effect and a dielectric brick on the first shape
  double cell = 1 * mm; // mesh cell target
};

class ClosedFormBucketsTest : public LayoutTest {
protected:
  void SetUp() override {
    LayoutTest::SetUp();
    savedEps_ = EpsLayer, savedMu_ = MuLayer;
    savedNf_ = NfFactorLayer, savedH_ = HLayer, savedNfy_ = NfyLayer;
    savedLevels_ = {NSubs, NumConductorLevels};
  }
  void TearDown() override {
    EditLayerStack([&](TLayerStack& ls) {
      ls.EpsLayer = savedEps_, ls.MuLayer = savedMu_;
      ls.NfFactorLayer = savedNf_, ls.HLayer = savedH_, ls.NfyLayer = savedNfy_;
      ls.NSubs = savedLevels_[0], NumConductorLevels = savedLevels_[1];
    });
    if (z_ != nullptr) FreeComplexMatrix(z_, n_, n_);
    z_ = nullptr;
    LayoutTest::TearDown();
  }

  // The stacks and shapes of the fast-fill tests: two levels with three and two sub-levels, x and
  // z strips from the walls (half rooftops of both kinds) and a patch; or a planar stack with
  // two strips joined by a via.
  void Build(const Case& c) {
    BoxDimX = 10 * mm, BoxDimZ = 8 * mm;
    if (c.planar) {
      EditLayerStack([&](TLayerStack& ls) {
        ls.NSubs = 7, NumConductorLevels = 3, Mode25D = true;
        for (int l = 1; l <= 7; ++l) {
          ls.HLayer[static_cast<std::size_t>(l)] = 1 * mm;
          ls.EpsLayer[static_cast<std::size_t>(l)] = {l == 2 ? 4.4 : 1.0, l == 2 ? -0.08 : 0.0};
          ls.NfyLayer[static_cast<std::size_t>(l)] = 1, ls.NfFactorLayer[static_cast<std::size_t>(l)] = 1;
        }
      });
      AddResistiveRect(0, 3.5 * mm, 10 * mm, 1 * mm, 5, c.cell);
      AddResistiveRect(4.75 * mm, 3.75 * mm, 0.5 * mm, 0.5 * mm, 4, c.cell);
      AddResistiveRect(0, 3.5 * mm, 10 * mm, 1 * mm, 3, c.cell);
    } else {
      SetTwoLevelStack();
      TMyShape& first = AddResistiveRect(0, 3.5 * mm, 7 * mm, 1 * mm, 4, c.cell);
      if (c.skin) {
        first.ForceSkinEffect = 1;
        first.Material = 1, first.epsr = 6, first.tand = 0.01;
      }
      AddResistiveRect(8 * mm, 0, 1 * mm, 5 * mm, 4, c.cell);
      AddResistiveRect(2 * mm, 5.5 * mm, 5 * mm, 1.5 * mm, 3, c.cell);
    }
    EditLayerStack([&](TLayerStack& ls) {
      for (std::size_t l = 1; l <= static_cast<std::size_t>(ls.NSubs); ++l)
        ls.MuLayer[l] = {1, 0};
    });
    MeshLayout();
    fs_ = FrequencyStateAt(RunSettings, 6);
    activeTerms_ = c.active;

    cells_ = MainStructureCells();
    n_ = CountUnknowns(cells_.VDimx, cells_.VDimY, cells_.VDimz, num_.UnknownOffsetX, num_.UnknownOffsetY,
                       num_.UnknownOffsetZ, ProgramLevelTables());
    UnknownOffsets(cells_.VDimx, cells_.VDimY, cells_.VDimz, cells_.VNdimx, cells_.VNDimz, num_.ListOffsetJx,
                   num_.ListOffsetJy, num_.ListOffsetJz, num_.ListOffsetSpecialJx, num_.ListOffsetSpecialJz,
                   ProgramLevelTables());
    AllocComplexMatrix(z_, n_, n_);
  }

  // The terms added to a Z that already holds values (signed zeros among them, which a term of
  // zero must leave as they are).
  std::vector<Complesso> Terms(bool buckets) {
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j < n_; ++j)
        z_[i][j] =
            (i + j) % 5 == 0 ? Complesso{-0.0, 0.0} : Complesso{std::sin(i * 0.37 + j), std::cos(j * 1.3)};
    AddClosedFormTerms(z_, cells_, num_, NumConductorLevels, fs_, K0PerGHz * 6, activeTerms_, nullptr,
                       buckets);
    std::vector<Complesso> out;
    for (int i = 0; i < n_; ++i)
      out.insert(out.end(), z_[i], z_[i] + n_);
    return out;
  }

  bool activeTerms_ = false; // the main structure with active bricks: both triangles
  LayerComplexArray savedEps_{}, savedMu_{};
  TFrequencyState fs_;
  LayerRealArray savedNf_{}, savedH_{};
  LayerIntArray savedNfy_{};
  std::array<int, 2> savedLevels_{};
  TStructureCells cells_;
  TUnknownNumbering num_;
  PComplexMatrix z_ = nullptr;
  int n_ = 0;
};

TEST_F(ClosedFormBucketsTest, BucketsLeaveTheSameBitsAsTheScan) {
  const Case cases[] = {
      {"two levels with sub-levels", false, false, false, 1 * mm},
      {"fine mesh", false, false, false, 0.4 * mm},
      {"whole rows", false, true, false, 0.5 * mm},
      {"skin effect and dielectric brick", false, false, true, 1 * mm},
      {"planar with a via", true, false, false, 0.5 * mm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Build(c);
    ASSERT_GT(n_, 50);
    const std::vector<Complesso> scan = Terms(false);
    const std::vector<Complesso> buckets = Terms(true);
    ASSERT_EQ(std::memcmp(scan.data(), buckets.data(), scan.size() * sizeof(Complesso)), 0);
    // The terms did reach off-diagonal entries (the comparison is not between two untouched Z).
    ZeroComplexMatrix(z_, n_, n_);
    AddClosedFormTerms(z_, cells_, num_, NumConductorLevels, fs_, K0PerGHz * 6, activeTerms_);
    int shared = 0;
    for (int i = 0; i < n_; ++i)
      for (int j = 0; j < n_; ++j)
        if (i != j && z_[i][j].Re != 0) ++shared;
    EXPECT_GT(shared, n_ / 4);
  }
}

} // namespace
} // namespace quelmar

// Closed-form behaviour of a via to ground: a 0.6 mm via from a 0.6 mm microstrip down to the
// ground plane is a shunt inductance, so |S21| of the line rises smoothly with frequency, and a
// finer mesh of the via moves it only a little. Computed as an unattended run computes it: 2.5D
// stack, no de-embedding, the mesh's suggested mode counts, no asymptotic estimate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "platform/dialogs.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

#include "meshed_structures.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

using cd = std::complex<double>;
constexpr double mm = 1e-3;

// |S21| (50 ohm) of each frequency's raw two-port Y, in frequency order.
class S21Store : public SweepCountingStore {
public:
  void InsertResultMatrix(double f, int index, PComplexMatrix Y, int n) override {
    SweepCountingStore::InsertResultMatrix(f, index, Y, n);
    const cd y11(Y[0][0].Re, Y[0][0].Im), y12(Y[0][1].Re, Y[0][1].Im), y21(Y[1][0].Re, Y[1][0].Im),
        y22(Y[1][1].Re, Y[1][1].Im);
    const cd y0 = 1.0 / 50.0;
    s21.insert(s21.begin() + index, std::abs(-2.0 * y0 * y21 / ((y0 + y11) * (y0 + y22) - y12 * y21)));
  }
  std::vector<double> s21;
};

class ViaPhysicsTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitSolverDefaults();
    ProjectFileName = (temp.Dir() / "via.kvx").string();
    DataFileName = (temp.Dir() / "via.dat").string();
    EditFrequencyPlan([&](TFrequencyPlan& fp) {
      fp.FMinGHz = 0.5, fp.FMaxGHz = 4.5, fp.NStep = 9;
      fp.UserFrequencyList.clear();
    });
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = false, so.AsymptoticOn = false; });
    StartPlainMeshedRun();
    SetDialogService(&dialogs);
    SetUnattended(false);
    RunServices = TRunServices{};
    RunServices.Kernel = DefaultRunKernel();
  }
  void TearDown() override {
    SetDialogService(nullptr);
    RunServices = TRunServices{};
    ClearMeshedStructures();
    Mode25D = false;
  }

  // |S21| over the sweep of the strip with its via meshed with cells of `cell` [m] (the strip's:
  // `stripCell`, when given) in a box `boxX` [m] long.
  std::vector<double> Sweep(double cell, double stripCell = 0, double boxX = 8 * mm) {
    MeshViaToGround(cell, true, stripCell, boxX);
    EditModeCounts([&](TModeCounts& mc) {
      mc.NMax = std::max(SuggestedModesX, 16), mc.MMax = std::max(SuggestedModesZ, 16);
    });
    S21Store store;
    RunServices.Store = &store;
    RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
    RunServices.Store = nullptr;
    EXPECT_TRUE(dialogs.Texts().empty()) << dialogs.Texts().front();
    EXPECT_EQ(store.s21.size(), 9u);
    return store.s21;
  }

  TempFolder temp;
  HeadlessDialogs dialogs;
};

// A shunt reactance X across a matched line gives |S21| = 2 X / |2 j X + Z0|. Goldfarb and Pucel's
// via inductance, L = (mu0 / 2 pi) [h ln((h + sqrt(r^2 + h^2)) / r) + 1.5 (r - sqrt(r^2 + h^2))]
// with h = 0.635 mm and r = 0.3 mm, is 69 pH: X = 0.22 ohm and |S21| = 0.0087 at 0.5 GHz, 1.95 ohm
// and 0.078 at 4.5 GHz (Z0 = 50 ohm; the 0.6 mm strip is 49 ohm). Measured: 0.0095 and 0.088
// meshed 2 x 2 (0.3 mm), 0.0090 and 0.087 meshed 4 x 4 (0.15 mm); the bounds are 20 %. The two
// meshes agree within 5.4 % (bound 8 %), and each curve rises at every step with a step that
// changes by at most 11 % between neighbouring steps (bound 25 %). A spurious resonance of the
// via's cells breaks both by far: in 3D mode the 4 x 4 via gives 0.016, 0.045 and 0.014 at 0.5, 1
// and 1.5 GHz, and the 2 x 2 one 0.013 at 0.5 GHz.
TEST_F(ViaPhysicsTest, ShuntInductanceRisesSmoothlyAtBothMeshes) {
  const std::vector<double> coarse = Sweep(0.3 * mm), fine = Sweep(0.15 * mm);
  ASSERT_EQ(coarse.size(), 9u);
  ASSERT_EQ(fine.size(), 9u);
  for (const std::vector<double>* s : {&coarse, &fine}) {
    const std::vector<double>& v = *s;
    SCOPED_TRACE(s == &coarse ? "2 x 2" : "4 x 4");
    EXPECT_NEAR(v.front(), 0.0087, 0.2 * 0.0087);
    EXPECT_NEAR(v.back(), 0.078, 0.2 * 0.078);
    for (std::size_t i = 1; i + 1 < v.size(); ++i) {
      const double before = v[i] - v[i - 1], after = v[i + 1] - v[i];
      EXPECT_GT(before, 0) << "step " << i;
      EXPECT_LE(std::abs(after - before), 0.25 * before)
          << "step " << i << ": " << v[i - 1] << ", " << v[i] << ", " << v[i + 1];
    }
  }
  for (std::size_t i = 0; i < coarse.size(); ++i)
    EXPECT_NEAR(fine[i], coarse[i], 0.08 * coarse[i]) << "point " << i;
}

// The same via on a strip of 0.1 mm cells (in a 4 mm box, which keeps it quick), meshed 2 x 2,
// 4 x 4 and 8 x 8: the via's cells used to cross the strip's (0.15 and 0.075 mm lines against
// 0.1 mm ones), and the charge a via cell brought to the strip's level sat partly on cells that
// could not take it up. The junction then resonated: 4 x 4 read 0.0694, 0.1228, 0.0711, 0.0394 at
// 2.5-4 GHz and 8 x 8 read 0.0381, 0.0917, 0.0160 at 1.5-2.5 GHz, and 2 x 2, smooth, read 23 %
// above the others. Now the strip takes the via's lines and the via the strip's: each curve rises
// at every step and the three meshes agree within 10 % (0.0083, 0.0082 and 0.0080 at 0.5 GHz,
// 0.086, 0.086 and 0.083 at 4.5 GHz: the finer via reads less, as the refined mesh should).
TEST_F(ViaPhysicsTest, ViaConvergesOnAStripOfFinerCells) {
  struct Case {
    const char* name;
    double cell; // [m] the via's
  };
  const Case cases[] = {{"2 x 2", 0.3 * mm}, {"4 x 4", 0.15 * mm}, {"8 x 8", 0.075 * mm}};
  std::vector<std::vector<double>> sweeps;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sweeps.push_back(Sweep(c.cell, 0.1 * mm, 4 * mm));
    const std::vector<double>& v = sweeps.back();
    ASSERT_EQ(v.size(), 9u);
    for (std::size_t i = 1; i < v.size(); ++i)
      EXPECT_GT(v[i], v[i - 1]) << "step " << i << ": " << v[i - 1] << ", " << v[i];
  }
  for (std::size_t i = 0; i < sweeps[0].size(); ++i) {
    double lo = sweeps[0][i], hi = lo;
    for (const auto& v : sweeps)
      lo = std::min(lo, v[i]), hi = std::max(hi, v[i]);
    EXPECT_LE(hi, 1.1 * lo) << "point " << i << ": " << lo << " to " << hi;
  }
}

} // namespace
} // namespace quelmar

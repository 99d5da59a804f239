// The asymptotic estimate against the full mode sum on structures whose tail does not simply
// scale as 1/f or f: a via from a microstrip to the ground plane (vertical currents) and a line
// on a conductive substrate. With the estimate on, the scattering parameters of an upward and of
// a downward sweep must agree with those summed over every mode at every frequency. A sweep too
// short for the tail to pay skips it, with the results of the tail computed to round-off.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "layout/layout_services.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "solver/asymptotic_tail.h"
#include "solver/matrix_fill.h"
#include "solver/matrix_fill_fast.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

#include "layer_stack_edit.h"
#include "meshed_structures.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;
constexpr double mm = 1e-3;

// Keeps each frequency's raw two-port Y and its S (50 ohm).
class SParameterStore : public SweepCountingStore {
public:
  void InsertResultMatrix(double f, int index, PComplexMatrix Y, int n) override {
    SweepCountingStore::InsertResultMatrix(f, index, Y, n);
    const cd y11(Y[0][0].Re, Y[0][0].Im), y12(Y[0][1].Re, Y[0][1].Im), y21(Y[1][0].Re, Y[1][0].Im),
        y22(Y[1][1].Re, Y[1][1].Im);
    y[f] = {y11, y12, y21, y22};
    // S = (Y0 - Y)(Y0 + Y)^-1 for a two-port.
    const cd y0 = 1.0 / 50.0;
    const cd det = (y0 + y11) * (y0 + y22) - y12 * y21;
    s[f] = {((y0 - y11) * (y0 + y22) + y12 * y21) / det, -2.0 * y0 * y12 / det, -2.0 * y0 * y21 / det,
            ((y0 + y11) * (y0 - y22) + y12 * y21) / det};
  }
  std::map<double, std::array<cd, 4>> s, y;
};

class AsymptoticEstimateTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = temp_.Dir();
    InitSolverDefaults();
    ProjectFileName = (folder_ / "via.kvx").string();
    DataFileName = (folder_ / "via.dat").string();
    EditFrequencyPlan([&](TFrequencyPlan& fp) {
      fp.NStep = 3;
      fp.UserFrequencyList.clear();
    });
    EditModeCounts([&](TModeCounts& mc) {
      mc.NMax = 48, mc.MMax = 24;
      mc.NMaxApp = mc.MMaxApp = 8;
    });
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = false; });
    StartPlainMeshedRun();
    LayoutRecord = {};
    FmEvents.Memo1.Lines.Clear();
    SetDialogService(&dialogs_);
    SetUnattended(false);
    RunServices = TRunServices{};
    RunServices.Kernel = DefaultRunKernel();
    // These sweeps are too short for the tail to pay: it is computed all the same, to be checked.
    SkipUnpaidTailPass = false;
  }
  void TearDown() override {
    SkipUnpaidTailPass = true;
    FillTuning = TFillTuning{};
    SetDialogService(nullptr);
    RunServices = TRunServices{};
    ClearMeshedStructures();
    ReleaseTailMatrices();
    EditLayerStack([&](TLayerStack& ls) { ls.SigmaLayer = {}; });
    Mode25D = false;
  }

  void Mesh(bool via) {
    MeshViaToGround(0.3 * mm, via);
    ASSERT_EQ(ListaJy.empty(), !via);
  }

  // One sweep from `from` to `to` GHz (S, or the raw Y); the estimate's information is dropped
  // before it unless `keepTail`.
  std::map<double, std::array<cd, 4>> Sweep(bool estimate, double from, double to, bool rawY = false,
                                            bool keepTail = false) {
    SParameterStore store;
    RunServices.Store = &store;
    if (!keepTail) ReleaseTailMatrices();
    EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = estimate; });
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMinGHz = from, fp.FMaxGHz = to; });
    RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
    EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
    EXPECT_EQ(store.s.size(), static_cast<std::size_t>(NStep));
    RunServices.Store = nullptr;
    return rawY ? store.y : store.s;
  }

  // Both directions of the sweep with the estimate agree with the full sum within 1e-3 in |S|.
  void ExpectEstimateAgrees() {
    const auto full = Sweep(false, 1, 10);
    for (const auto& [from, to] : {std::pair{1.0, 10.0}, std::pair{10.0, 1.0}}) {
      const auto estimated = Sweep(true, from, to);
      for (const auto& [f, s] : full) {
        ASSERT_EQ(estimated.count(f), 1u) << f;
        for (int k = 0; k < 4; ++k)
          EXPECT_NEAR(std::abs(estimated.at(f)[k]), std::abs(s[k]), 1e-3)
              << "S" << (k / 2 + 1) << (k % 2 + 1) << " at " << f << " GHz, sweep from " << from;
      }
    }
  }

  TempFolder temp_;
  fs::path folder_;
  HeadlessDialogs dialogs_;
};

TEST_F(AsymptoticEstimateTest, ViaToGroundMatchesTheFullModeSum) {
  Mesh(true);
  ExpectEstimateAgrees();
}

// sigma = 0.027 S/m: tan(delta) 0.01 at 5 GHz, which the tail computed at one end of the sweep
// would carry to the other. The full sum is used, with one line in the log saying why.
TEST_F(AsymptoticEstimateTest, ConductiveSubstrateMatchesTheFullModeSum) {
  EditLayerStack([&](TLayerStack& ls) { ls.SigmaLayer[2] = 0.027; });
  Mesh(false);
  ExpectEstimateAgrees();
  const auto& lines = FmEvents.Memo1.Lines.All();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Asymptotic estimate not used") == 0; }),
            1);
}

// The tail pass of a conducting substrate sums every mode and writes no tail: nothing is kept
// as asymptotic information for the project's save to write out or a later run to add.
TEST_F(AsymptoticEstimateTest, ConductiveSubstrateKeepsNoTail) {
  EditLayerStack([&](TLayerStack& ls) { ls.SigmaLayer[2] = 0.027; });
  Mesh(false);
  Sweep(true, 1, 10);
  EXPECT_FALSE(AsymptoticAvailable);
}

// One frequency with the estimate on: the run sums every mode instead of computing a tail it
// would use once, with the Y of the tail pass to round-off, and keeps no tail matrices (nothing
// to save with the project); a later sweep long enough for the tail computes it.
TEST_F(AsymptoticEstimateTest, OneFrequencySkipsTheTailWithTheSameY) {
  for (const bool via : {false, true}) {
    SCOPED_TRACE(via ? "via" : "strip");
    Mesh(via);
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = 1; });
    SkipUnpaidTailPass = false;
    const auto withTail = Sweep(true, 7, 7, true);
    EXPECT_TRUE(AsymptoticAvailable);
    SkipUnpaidTailPass = true;
    const auto skipped = Sweep(true, 7, 7, true);
    EXPECT_FALSE(AsymptoticAvailable);
    for (const AsymptoticMatrix& m : AsymMatrices)
      EXPECT_FALSE(m.Allocated());
    ASSERT_EQ(skipped.size(), 1u);
    ASSERT_EQ(withTail.size(), 1u);
    const auto& a = withTail.begin()->second;
    const auto& b = skipped.begin()->second;
    for (int k = 0; k < 4; ++k)
      EXPECT_LE(std::abs(a[k] - b[k]), 1e-11 * std::abs(a[k])) << "Y" << (k / 2 + 1) << (k % 2 + 1);

    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = 12; });
    Sweep(true, 1, 12, true, true);
    EXPECT_TRUE(AsymptoticAvailable);
    EXPECT_EQ(FAsymp, 1.0);
    ClearMeshedStructures();
    ReleaseTailMatrices();
  }
}

// The main structure's upper triangles of M1 and M2 as the sweep left them.
std::vector<Complesso> MainTails() {
  std::vector<Complesso> t;
  for (const int k : {AsymMainM1, AsymMainM2}) {
    const AsymptoticMatrix& m = AsymMatrices[static_cast<std::size_t>(k)];
    for (int i = 0; i < m.Order(); ++i)
      for (int j = i; j < m.Order(); ++j)
        t.push_back(m.At(i, j));
  }
  return t;
}

bool SameBits(const Complesso& a, const Complesso& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A run reads the stored tail from the cache its input names and leaves its own there: given a
// cache of its own while the project's holds a tail, it computes the tail again into its cache
// (the project's is neither used nor changed), and a second run with that cache reuses it.
TEST_F(AsymptoticEstimateTest, RunKeepsItsTailInTheCacheItsInputNames) {
  Mesh(false);
  Sweep(true, 1, 10);
  ASSERT_TRUE(AsymptoticAvailable);
  const std::vector<Complesso> projectTails = MainTails();
  const double projectFAsymp = FAsymp;
  ASSERT_FALSE(projectTails.empty());

  TTailCache own;
  SParameterStore store;
  RunServices.Store = &store;
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMinGHz = 2, fp.FMaxGHz = 8; });
  TRunInput input = ProgramRunInput();
  input.tailCache = &own;
  const int passesBefore = TailPassesComputed();
  RunEmSimulation(input, ProgramRunPresentation(), ProgramCancel());
  EXPECT_EQ(TailPassesComputed(), passesBefore + 1) << "the project's tail was used";
  EXPECT_TRUE(own.AsymptoticAvailable);
  EXPECT_EQ(own.FAsymp, 2.0);
  EXPECT_EQ(own.AsymMatrices[AsymMainM1].Order(), NumUnknowns);
  EXPECT_EQ(own.AsymMatrices[AsymMainM2].Order(), NumUnknowns);
  // The project's cache as the first sweep left it, bit for bit.
  EXPECT_TRUE(AsymptoticAvailable);
  EXPECT_EQ(FAsymp, projectFAsymp);
  const std::vector<Complesso> after = MainTails();
  ASSERT_EQ(after.size(), projectTails.size());
  EXPECT_TRUE(std::equal(after.begin(), after.end(), projectTails.begin(), SameBits));

  SParameterStore again;
  input.services.Store = &again;
  RunEmSimulation(input, ProgramRunPresentation(), ProgramCancel());
  RunServices.Store = nullptr;
  EXPECT_EQ(TailPassesComputed(), passesBefore + 1) << "the run's own tail was not reused";
  EXPECT_EQ(again.y.size(), static_cast<std::size_t>(NStep));
  EXPECT_EQ(own.FAsymp, 2.0);
  EXPECT_TRUE(dialogs_.Texts().empty());
}

// The via's tail is fitted over two frequencies. Summed by a second fill, the run sums its
// half-frequency part after the solve, in the main matrix's storage; a kernel without FitTail
// sums it first, with a copy of its own. Both must leave the same tails and give the same Y bit
// for bit, with either fill. The fast fill's own fit, mode by mode in the tail pass, gives that Y
// to round-off: the fit amplifies rounding here, the two fills' Y differ by up to 8e-12.
TEST_F(AsymptoticEstimateTest, ViaTailFittedAfterTheSolveIsTheSameBitForBit) {
  Mesh(true);
  FillTuning.fitsTailInPass = false;
  std::map<double, std::array<std::complex<double>, 4>> twoFills;
  for (const bool fast : {true, false}) {
    SCOPED_TRACE(fast ? "fast fill" : "reference fill");
    FillTuning.fast = fast;
    RunServices.Kernel.FitTail = nullptr;
    const auto first = Sweep(true, 1, 10, true);
    const std::vector<Complesso> firstTails = MainTails();
    RunServices.Kernel = DefaultRunKernel();
    const auto deferred = Sweep(true, 1, 10, true);
    const std::vector<Complesso> deferredTails = MainTails();
    ASSERT_FALSE(firstTails.empty());
    ASSERT_EQ(deferredTails.size(), firstTails.size());
    EXPECT_TRUE(std::equal(firstTails.begin(), firstTails.end(), deferredTails.begin(), SameBits));
    ASSERT_EQ(deferred.size(), first.size());
    for (const auto& [f, y] : first)
      for (int k = 0; k < 4; ++k)
        EXPECT_EQ(deferred.at(f)[k], y[k]) << "Y" << (k / 2 + 1) << (k % 2 + 1) << " at " << f << " GHz";
    if (fast) twoFills = first;
  }
  FillTuning.fast = true;
  FillTuning.fitsTailInPass = true;
  const auto onePass = Sweep(true, 1, 10, true);
  EXPECT_TRUE(AsymptoticAvailable);
  ASSERT_EQ(onePass.size(), twoFills.size());
  for (const auto& [f, y] : twoFills)
    for (int k = 0; k < 4; ++k)
      EXPECT_LE(std::abs(onePass.at(f)[k] - y[k]), 1e-11 * std::abs(y[k]))
          << "Y" << (k / 2 + 1) << (k % 2 + 1) << " at " << f << " GHz";
}

// An abort between the solve and the half-frequency sum leaves a tail that is not whole: it is
// never kept as available.
TEST_F(AsymptoticEstimateTest, AbortBeforeTheTailFitLeavesNoTail) {
  Mesh(true);
  FillTuning.fitsTailInPass = false; // fitted in the pass, no fit comes after the solve
  ReleaseTailMatrices();
  int fits = 0;
  RunServices.Kernel.FitTail = [&fits, fit = DefaultRunKernel().FitTail](const TRunFill& f, RunObserver& o) {
    ++fits;
    AbortRequested = true;
    return fit(f, o);
  };
  SParameterStore store;
  RunServices.Store = &store;
  SetUnattended(true);
  EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = true; });
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMinGHz = 1, fp.FMaxGHz = 10; });
  RunEmSimulation(ProgramRunInput(), ProgramRunPresentation(), ProgramCancel());
  AbortRequested = false;
  RunServices.Store = nullptr;
  FillTuning.fitsTailInPass = true;
  EXPECT_EQ(fits, 1);
  EXPECT_FALSE(AsymptoticAvailable);
}

// Where the tail pays: the frequencies it takes to win back a tail pass that sums every mode
// (twice with the fit over frequency), against the modes kept.
TEST(AsymptoticTailPays, OnlySweepsLongEnoughToWinBackTheTailPass) {
  struct Case {
    int passes, nMax, mMax, nApp, mApp;
    bool fit, pays;
  };
  for (const Case& c : {Case{0, 64, 32, 12, 12, false, false}, Case{1, 64, 32, 12, 12, false, false},
                        Case{2, 64, 32, 12, 12, false, false}, Case{3, 64, 32, 12, 12, false, true},
                        Case{5, 64, 32, 12, 12, true, false}, Case{6, 64, 32, 12, 12, true, true},
                        Case{100, 16, 16, 16, 16, false, false}, Case{100, 16, 16, 20, 20, false, false},
                        Case{100, 16, 16, 15, 15, false, true}})
    EXPECT_EQ(AsymptoticTailPays(c.passes, c.nMax, c.mMax, c.nApp, c.mApp, c.fit), c.pays)
        << c.passes << " passes, " << c.nMax << " x " << c.mMax << " modes, " << c.nApp << " x " << c.mApp
        << (c.fit ? " fitted" : "");
}

} // namespace
} // namespace quelmar

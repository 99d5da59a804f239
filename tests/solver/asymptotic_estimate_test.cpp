// The asymptotic estimate against the full mode sum on structures whose tail does not simply
// scale as 1/f or f: a via from a microstrip to the ground plane (vertical currents) and a line
// on a conductive substrate. With the estimate on, the scattering parameters of an upward and of
// a downward sweep must agree with those summed over every mode at every frequency.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "layout/layout_services.h"
#include "layout/mesh_structure.h"
#include "layout/port.h"
#include "layout/shape.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

#include "meshed_structures.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;
using cd = std::complex<double>;
constexpr double mm = 1e-3;

// Keeps each frequency's two-port S (50 ohm) computed from the raw Y.
class SParameterStore : public SweepCountingStore {
public:
  void InsertResultMatrix(double f, int index, PComplexMatrix Y) override {
    SweepCountingStore::InsertResultMatrix(f, index, Y);
    const cd y11(Y[0][0].Re, Y[0][0].Im), y12(Y[0][1].Re, Y[0][1].Im), y21(Y[1][0].Re, Y[1][0].Im),
        y22(Y[1][1].Re, Y[1][1].Im);
    // S = (Y0 - Y)(Y0 + Y)^-1 for a two-port.
    const cd y0 = 1.0 / 50.0;
    const cd det = (y0 + y11) * (y0 + y22) - y12 * y21;
    s[f] = {((y0 - y11) * (y0 + y22) + y12 * y21) / det, -2.0 * y0 * y12 / det, -2.0 * y0 * y21 / det,
            ((y0 + y11) * (y0 - y22) + y12 * y21) / det};
  }
  std::map<double, std::array<cd, 4>> s;
};

class AsymptoticEstimateTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = temp_.Dir();
    InitSolverDefaults();
    ProjectFileName = (folder_ / "via.kvx").string();
    DataFileName = (folder_ / "via.dat").string();
    NStep = 3;
    UserFrequencyList.clear();
    NMax = 48, MMax = 24;
    NMaxApp = MMaxApp = 8;
    DeembedOn = false;
    StartPlainMeshedRun();
    LayoutRecord = {};
    FmEvents.Memo1.Lines.Clear();
    SetDialogService(&dialogs_);
    SetUnattended(false);
    RunServices = TRunServices{};
    RunServices.Kernel = DefaultRunKernel();
  }
  void TearDown() override {
    SetDialogService(nullptr);
    RunServices = TRunServices{};
    ClearMeshedStructures();
    ReleaseTailMatrices();
    SigmaLayer = {};
    Mode25D = false;
  }

  void Mesh(bool via) {
    MeshViaToGround(0.3 * mm, via);
    ASSERT_EQ(ListaJy.empty(), !via);
  }

  // One sweep from `from` to `to` GHz; the estimate's information is dropped before it.
  std::map<double, std::array<cd, 4>> Sweep(bool estimate, double from, double to) {
    SParameterStore store;
    RunServices.Store = &store;
    ReleaseTailMatrices();
    AsymptoticOn = estimate;
    FMinGHz = from, FMaxGHz = to;
    RunEmSimulation();
    EXPECT_TRUE(dialogs_.Texts().empty()) << dialogs_.Texts().front();
    EXPECT_EQ(store.s.size(), 3u);
    RunServices.Store = nullptr;
    return store.s;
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
  SigmaLayer[2] = 0.027;
  Mesh(false);
  ExpectEstimateAgrees();
  const auto& lines = FmEvents.Memo1.Lines.All();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("Asymptotic estimate not used") == 0; }),
            1);
}

} // namespace
} // namespace quelmar

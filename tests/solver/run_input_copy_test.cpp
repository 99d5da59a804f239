// A run computes the structure its input holds: whatever happens to the program's mesh after the
// input was taken (a new mesh, a cleared list, another brick flag) leaves the run's results as
// they are, to the last bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/dialogs.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

#include "meshed_structures.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

constexpr double mm = 1e-3;

// Keeps every frequency's Y as the run hands it over.
class YStore : public SweepCountingStore {
public:
  void InsertResultMatrix(double f, int index, PComplexMatrix Y, int n) override {
    SweepCountingStore::InsertResultMatrix(f, index, Y, n);
    std::vector<Complesso> y;
    for (int i = 0; i < n; ++i)
      y.insert(y.end(), Y[i], Y[i] + n);
    ys.insert(ys.begin() + index, std::move(y));
  }
  std::vector<std::vector<Complesso>> ys;
};

bool SameBits(const std::vector<std::vector<Complesso>>& a, const std::vector<std::vector<Complesso>>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].size() != b[k].size() ||
        std::memcmp(a[k].data(), b[k].data(), a[k].size() * sizeof(Complesso)) != 0)
      return false;
  return true;
}

class RunInputCopyTest : public ::testing::Test {
protected:
  void SetUp() override {
    InitSolverDefaults();
    ProjectFileName = (temp.Dir() / "via.kvx").string();
    DataFileName = (temp.Dir() / "via.dat").string();
    EditFrequencyPlan([&](TFrequencyPlan& fp) {
      fp.FMinGHz = 1, fp.FMaxGHz = 3, fp.NStep = 2; // 1 and 3 GHz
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
    ActiveBrickPresent = false;
    Mode25D = false;
  }

  // The strip with its via to ground, the via fed by a port of its own (the third).
  static void MeshViaWithItsPort() {
    MeshViaToGround(0.3 * mm, true);
    ListaPorte.push_back(std::make_unique<TEdgePort>());
    ListaOggetti.back()->ViaPort = 2;
    MeshLayout();
    EditModeCounts([&](TModeCounts& mc) { mc.NMax = mc.MMax = 16; });
  }

  // Every frequency's Y of a run of `input`, after `meanwhile` changed the program's state.
  std::vector<std::vector<Complesso>> Run(const TRunInput& input, const std::function<void()>& meanwhile) {
    meanwhile();
    YStore store;
    TRunInput run = input;
    run.services.Store = &store;
    RunEmSimulation(run, ProgramRunPresentation(), ProgramCancel());
    EXPECT_TRUE(dialogs.Texts().empty()) << dialogs.Texts().front();
    EXPECT_EQ(store.ys.size(), 2u);
    return store.ys;
  }

  TempFolder temp;
  HeadlessDialogs dialogs;
};

// The via port's excitation takes the run's vertical cells, and the choice between the Cholesky
// and the Gauss solver the run's brick flag, not the program's.
TEST_F(RunInputCopyTest, ProgramMeshChangedAfterTheInputWasTakenLeavesTheResults) {
  MeshViaWithItsPort();
  ASSERT_EQ(ListaPorte.size(), 3u);
  ASSERT_EQ(ListaPorte[2]->kind, TKindPort::kVia);
  ASSERT_FALSE(ListaPorte[2]->ListaIndici.empty());
  const std::vector<std::vector<Complesso>> alone = Run(ProgramRunInput(), [] {});
  ASSERT_EQ(alone.size(), 2u);
  ASSERT_EQ(alone[0].size(), 9u);
  for (const std::vector<Complesso>& y : alone)
    EXPECT_GT(std::hypot(y[8].Re, y[8].Im), 0.0); // the via port draws a current

  const struct {
    const char* change;
    std::function<void()> meanwhile;
  } cases[] = {
      {"vertical cells cleared", [] { ListaJy.clear(); }},
      {"an active brick flagged", [] { ActiveBrickPresent = true; }},
      {"the program's mesh emptied", [] { InstallMesh(TMesh{}); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    MeshViaWithItsPort();
    const TRunInput input = ProgramRunInput();
    EXPECT_TRUE(SameBits(Run(input, c.meanwhile), alone));
    ActiveBrickPresent = false;
  }
}

} // namespace
} // namespace quelmar

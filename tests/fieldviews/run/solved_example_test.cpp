// The field evaluation on computed examples: the current of the microstrip through line and the
// same values from a run and from its reopened results file.
#include <algorithm>
#include <cmath>
#include <complex>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_wiring.h"
#include "fieldviews/field_evaluation.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "project/computation_command.h"
#include "project/project_commands.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

class SolvedExample : public ::testing::Test {
protected:
  void SetUp() override {
    InstallCoreWiring();
    SetUnattended(true);
  }
  void TearDown() override { SetUnattended(false); }

  // Opens a copy of the example, computes and saves it; the run's value.
  TSolvedRun Compute(const std::string& name) {
    project_ = (folder_.Dir() / (name + ".kvx")).string();
    fs::copy_file(std::string(QUELMAR_EXAMPLES) + "/" + name + ".kvx", project_);
    EXPECT_TRUE(OpenFile(project_));
    TComputationHost host;
    EXPECT_EQ(Computation1Click(host), TComputationOutcome::Ran);
    EXPECT_TRUE(SaveFile(project_));
    return StoredSolvedRun();
  }

  TempFolder folder_;
  std::string project_;
};

std::complex<double> C(Complesso c) {
  return {c.Re, c.Im};
}

// Integral of Jx across the strip (z in [3.7, 4.3] mm) at x, midpoint rule.
std::complex<double> StripCurrent(const TLevelField& field, const std::vector<Complesso>& J, double k,
                                  double x) {
  const double z0 = 3.7e-3, width = 0.6e-3;
  const int steps = 600;
  std::complex<double> sum = 0;
  for (int i = 0; i < steps; ++i)
    sum += C(field.At(x, z0 + (i + 0.5) * width / steps, J, k, 1, TFieldComponent::Jx).Jx) * (width / steps);
  return sum;
}

TEST_F(SolvedExample, ThroughLineCarriesThePortCurrentAlongTheStrip) {
  const TSolvedRun run = Compute("microstrip_through");
  ASSERT_EQ(run.PortCount(), 2);
  ASSERT_GT(run.FrequencyCount(), 0);
  ASSERT_EQ(run.SliceCount(1), 1);
  const TLevelField field(run, 1, 0);
  // The field is a volume density over the slice's thickness (a conductor layer of 10 nm here):
  // across the strip it integrates to a current per metre of thickness.
  const double thickness = run.SliceHeight(1, 1) - run.SliceHeight(1, 0);
  ASSERT_GT(thickness, 0);
  const double farWall = run->BoxDimX * (1 - 1e-9); // the box's end is outside every cell

  // Port 1 driven at 1 V with port 2 shorted: at each port plane only the half rooftops at the
  // wall carry current, each at its peak, and the strip's current is that port's entry of Y
  // (the far port counts its current against x when its orientation differs).
  const double sigma = run->Ports[0].Orientation == run->Ports[1].Orientation ? 1.0 : -1.0;
  for (int fi = 0; fi < run.FrequencyCount(); ++fi) {
    SCOPED_TRACE(run->Frequencies[static_cast<std::size_t>(fi)]);
    const std::vector<Complesso>* J = run.PortVector(0, fi);
    ASSERT_NE(J, nullptr);
    const double k = FieldWavenumber(run, fi);
    const std::complex<double> y11 = C(run.Y(fi, 0, 0)), y21 = sigma * C(run.Y(fi, 1, 0));
    EXPECT_LT(std::abs(StripCurrent(field, *J, k, 0) * thickness - y11), 0.02 * std::abs(y11));
    EXPECT_LT(std::abs(StripCurrent(field, *J, k, farWall) * thickness - y21), 0.02 * std::abs(y21));
  }

  // Port 2 closed by its 50 ohm load: the regular rooftops just inside the port carry the port
  // plane's current on (a fault in the half cells' indexing breaks this).
  const int fi = run.FrequencyCount() / 2;
  std::vector<Complesso> J;
  ASSERT_TRUE(SuperposeLoads(run, 0, fi, J));
  const double k = FieldWavenumber(run, fi);
  const double port = std::abs(StripCurrent(field, J, k, 0));
  ASSERT_GT(port, 0);
  EXPECT_NEAR(std::abs(StripCurrent(field, J, k, 0.5e-3)), port, 0.02 * port);
  // Away from the ports the loaded line's current is nearly uniform (the load is not quite
  // the line's impedance: a weak standing wave remains).
  std::vector<double> along;
  for (double x = 2.5e-3; x <= 7.5e-3; x += 0.5e-3)
    along.push_back(std::abs(StripCurrent(field, J, k, x)));
  const auto [low, high] = std::minmax_element(along.begin(), along.end());
  EXPECT_LT(*high / *low, 1.1);
}

// The reopened project rebuilds its results from the results file: the same field values.
TEST_F(SolvedExample, ReopenedResultsGiveTheSameCurrents) {
  const TSolvedRun run = Compute("microstrip_through");
  // The user answers OK to rebuilding the results from the file.
  HeadlessDialogs dialogs;
  DialogService* previous = SetDialogService(&dialogs);
  SetUnattended(false);
  dialogs.QueueAnswer(mrOk);
  const bool opened = ToolBOpenClick(project_);
  SetDialogService(previous);
  ASSERT_TRUE(opened);
  const TSolvedRun reopened = StoredSolvedRun();
  ASSERT_EQ(reopened.FrequencyCount(), run.FrequencyCount());
  ASSERT_EQ(reopened.PortCount(), run.PortCount());
  for (int fi = 0; fi < run.FrequencyCount(); ++fi) {
    std::vector<Complesso> a, b;
    ASSERT_TRUE(SuperposeLoads(run, 1, fi, a));
    ASSERT_TRUE(SuperposeLoads(reopened, 1, fi, b));
    const TLevelField fa(run, 1, 0), fb(reopened, 1, 0);
    for (double x = 0; x < 10e-3; x += 0.37e-3)
      for (double z = 3.6e-3; z < 4.4e-3; z += 0.05e-3) {
        const TCurrentComponents ja = fa.At(x, z, a, FieldWavenumber(run, fi), 1, TFieldComponent::Total);
        const TCurrentComponents jb =
            fb.At(x, z, b, FieldWavenumber(reopened, fi), 1, TFieldComponent::Total);
        EXPECT_NEAR(ja.Jx.Re, jb.Jx.Re, 1e-9 * (1 + std::abs(ja.Jx.Re)));
        EXPECT_NEAR(ja.Jz.Im, jb.Jz.Im, 1e-9 * (1 + std::abs(ja.Jz.Im)));
      }
  }
}

} // namespace
} // namespace quelmar

/*
 * Checks how the ports of an admittance network are merged under a user's numbering, first on bare
 * matrix lists and then through the window that drives the merge. The matrix tests compare
 * DifferentialMatrices with sums or impedances worked out from the source. The window tests fill
 * the grid, press create and look at the dialogs, the written file and the list of data sources.
 * That list, the browser and the dialog service are global, so the fixture sets them up and puts
 * them back around each test.
 */
#include "netdata/differential_ports.h"

#include <gtest/gtest.h>

#include <complex>
#include <filesystem>

#include "netdata/network_store.h"
#include "netdata/stored_results.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "run_verdict.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

using Cx = std::complex<double>;

// A symmetric, diagonally dominant 4-port admittance (no two ports alike).
OwnedComplexMatrix FourPort(double scale) {
  // The diagonal values 9, 8, 7 and 6 all differ, so taking the wrong port shows in the result.
  // With scale 1.5, Y[0][1] becomes -1.5e-3 + 0.45e-3j.
  const double g[4][4] = {{9, -1, -2, -0.5}, {-1, 8, -1.5, -2}, {-2, -1.5, 7, -1}, {-0.5, -2, -1, 6}};
  OwnedComplexMatrix Y(4, 4);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      Y[r][c] = {g[r][c] * scale * 1e-3, (r == c ? 2.0 : 0.3) * scale * 1e-3};
  return Y;
}

// Converts to std::complex so that expected values can be written as plain sums and compared
// through std::abs.
Cx At(const OwnedComplexMatrix& m, int r, int c) {
  return {m[r][c].Re, m[r][c].Im};
}

// The two points differ by the factor 1.5, so a result built from the wrong point cannot pass.
MatrixList Source() {
  MatrixList list;
  list.push_back(FourPort(1.0));
  list.push_back(FourPort(1.5));
  return list;
}

TEST(DifferentialMatrices, RenumbersTiesAndFormsDifferentialPorts) {
  const MatrixList Y = Source();
  MatrixList out;
  int K = 0;
  // Identity numbering reproduces the source.
  ASSERT_EQ(DifferentialMatrices(Y, 4, {1, 2, 3, 4}, out, K).Error, "");
  ASSERT_EQ(K, 4);
  ASSERT_EQ(out.size(), 2u);
  // Compared without a tolerance: identity numbering must not bring in any rounding.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(At(out[1], r, c), At(Y[1], r, c));
  // 1, 1, 2, 2: port 1 is system ports 1 and 2 in parallel, port 2 ports 3 and 4.
  ASSERT_EQ(DifferentialMatrices(Y, 4, {1, 1, 2, 2}, out, K).Error, "");
  ASSERT_EQ(K, 2);
  // Tied ports share one voltage and their currents add, so an entry is the sum over a block of
  // the source. Here the real parts give -2 - 0.5 - 1.5 - 2 = -6 mS.
  EXPECT_NEAR(
      std::abs(At(out[0], 0, 1) - (At(Y[0], 0, 2) + At(Y[0], 0, 3) + At(Y[0], 1, 2) + At(Y[0], 1, 3))), 0,
      1e-15);
  // 2, 1, 2, 1 pairs ports 2 with 4 (user port 1) and 1 with 3 (user port 2).
  ASSERT_EQ(DifferentialMatrices(Y, 4, {2, 1, 2, 1}, out, K).Error, "");
  // The cross term counts twice because the source is symmetric: 8 + 6 + 2 * (-2) = 10 mS for the
  // real part.
  EXPECT_NEAR(std::abs(At(out[0], 0, 0) - (At(Y[0], 1, 1) + At(Y[0], 3, 3) + 2.0 * At(Y[0], 1, 3))), 0,
              1e-15);
}

// On a two-port, 1 and -1 give a one-port of impedance Z11 - Z12 - Z21 + Z22; -1, 1 the same.
TEST(DifferentialMatrices, PushPullPortSeesTheDifferentialImpedance) {
  MatrixList Y;
  OwnedComplexMatrix y(2, 2);
  y[0][0] = {0.03, 0.01};
  y[1][1] = {0.02, -0.005};
  y[0][1] = y[1][0] = {-0.01, 0.002};
  Y.push_back(std::move(y));
  const Cx a = At(Y[0], 0, 0), b = At(Y[0], 0, 1), d = At(Y[0], 1, 1);
  // b stands for both off-diagonal entries, which were set equal above. The sum a + 2b + d is 0.03
  // + 0.009j.
  const Cx det = a * d - b * b;
  // Z = Y^-1: Z11 = d/det, Z22 = a/det, Z12 = Z21 = -b/det.
  const Cx zdiff = (d + 2.0 * b + a) / det; // Z11 - Z12 - Z21 + Z22
  // Swapping push and pull reverses both the voltage and the current of the port, so their ratio
  // stays the same.
  for (const std::vector<int>& numbering : {std::vector<int>{1, -1}, std::vector<int>{-1, 1}}) {
    MatrixList out;
    int K = 0;
    ASSERT_EQ(DifferentialMatrices(Y, 2, numbering, out, K).Error, "");
    ASSERT_EQ(K, 1);
    // The output is an admittance matrix, hence the reciprocal of the impedance.
    EXPECT_NEAR(std::abs(At(out[0], 0, 0) - 1.0 / zdiff), 0, 1e-12);
  }
}

TEST(DifferentialMatrices, RefusesIncompleteNumberings) {
  const MatrixList Y = Source();
  MatrixList out;
  int K = 0;
  // The highest number is 3, so 1 and 2 must be present as well.
  auto outcome = DifferentialMatrices(Y, 4, {1, 3, 3, 1}, out, K);
  EXPECT_EQ(outcome.Error, "Incorrect User's numbering; Port 2 missing; process aborted");
  // Number 2 occurs only as a pull port. Its positive side is absent too, but the message expected
  // is the one about the unpaired -2.
  outcome = DifferentialMatrices(Y, 4, {1, 1, -2, 3}, out, K);
  EXPECT_EQ(outcome.Error, "Port -2 has no positive (push) port in the user's port list; process aborted");
  EXPECT_FALSE(outcome.LogOnly);
  // A source without points passes and gives nothing.
  outcome = DifferentialMatrices({}, 4, {1, 3, 3, 1}, out, K);
  // The same numbering is refused above for a source with points, so without points it does not
  // count.
  EXPECT_EQ(outcome.Error, "");
  EXPECT_TRUE(out.empty());
}

// Gives each test one stored 4-port source of two points and a window, with dialogs recorded
// instead of shown. The window is a member and so is built before SetUp runs: the source added
// there has to appear in a window that already exists.
class DifferentialCreatorTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs);
    CreateResultLists();
    AppendDataSet(Source(), {1.0, 2.0}, 4, "FOUR.Y4P");
    FmDataBrowser.AddSourceOnList("four.y4p");
    dir = scratch.Dir();
  }
  void TearDown() override {
    FmDataBrowser.RemoveAllDataSources();
    CreateResultLists();
    // The recording service is a member of the fixture, so the global pointer must be moved off it
    // before the fixture is destroyed.
    SetDialogService(previous_);
  }
  void Number(const std::vector<std::string>& cells) {
    // Row 0 of the grid holds the headings, so the cell for system port 1 goes to row 1.
    for (std::size_t i = 0; i < cells.size(); ++i)
      w.GridPorts[i + 1][1] = cells[i];
  }
  HeadlessDialogs dialogs;
  DialogService* previous_ = nullptr;
  TempFolder scratch;
  std::filesystem::path dir;
  TFmDifferentialCreator w;
};

TEST_F(DifferentialCreatorTest, GridChecksThenWritesAndRegistersTheResult) {
  ASSERT_EQ(w.SourceItems, std::vector<std::string>({"Current EM Simulation", "four.y4p"}));
  // Item 0 is the current simulation, so 1 selects the file.
  w.CDataSourceChange(1);
  // One heading row and four ports; the user's numbers start out equal to the system's.
  ASSERT_EQ(w.GridPorts.size(), 5u);
  EXPECT_EQ(w.GridPorts[0][0], "System Port Number");
  EXPECT_EQ(w.GridPorts[3][1], "3");
  EXPECT_EQ(w.StatusBar1, "four.y4p");
  // The first three rows fail on a single cell. In the last one each cell lies within 1 to 4, but
  // the set as a whole skips 2.
  const struct {
    std::vector<std::string> cells;
    std::string error;
  } refused[] = {
      {{"1", "2", "5", "4"}, "Invalid port number (greater than )4"},
      {{"1", "0", "3", "4"}, "Invalid port number \"0\""},
      {{"1", "2", "x", "4"}, "Invalid port number \"x\""},
      {{"1", "3", "3", "1"}, "Incorrect User's numbering; Port 2 missing; process aborted"},
  };
  // Counts the requests for a file name, since a bad numbering has to be refused before the user
  // is asked for one.
  int chooserCalls = 0;
  auto choose = [&](const std::string& initial) -> std::optional<std::string> {
    ++chooserCalls;
    EXPECT_EQ(initial, "Differential");
    // No extension is given here; the window adds .y2p, which follows from the two resulting
    // ports.
    return (dir / "Differential").string();
  };
  for (const auto& c : refused) {
    dialogs.Clear();
    Number(c.cells);
    w.BCreateClick(choose);
    EXPECT_EQ(dialogs.Texts(), std::vector<std::string>({c.error}));
  }
  EXPECT_EQ(chooserCalls, 0);
  EXPECT_EQ(ExtDataSources.size(), 1u);

  // System ports 1 and 2 form a push-pull pair and 3 and 4 are tied, which leaves two ports.
  Number({"1", "-1", "2", "2"});
  dialogs.Clear();
  w.BCreateClick(choose);
  EXPECT_TRUE(dialogs.Texts().empty());
  ASSERT_EQ(DataSourceNames(), std::vector<std::string>({"FOUR.Y4P", "DIFFERENTIAL.Y2P"}));
  EXPECT_EQ(ExtDataSources[1].PortCount, 2);
  EXPECT_TRUE(std::filesystem::exists(dir / "Differential.y2p"));
  EXPECT_EQ(w.SourceItems.back(), (dir / "Differential.y2p").string());

  // A refused overwrite stores nothing.
  dialogs.QueueAnswer(mrCancel);
  // The chooser returns the same path again, so the file written by the first click brings up the
  // overwrite question.
  w.BCreateClick(choose);
  EXPECT_EQ(ExtDataSources.size(), 2u);
}

// The current simulation without results says so; with results computed before the structure
// changed (still on the screen) it says that they are out of date.
TEST_F(DifferentialCreatorTest, CurrentSimulationWithoutResultsIsRefused) {
  // The validity verdict is global; it is saved here and put back at the end of the test.
  const bool valid = ResultsValid();
  for (const bool outOfDate : {false, true}) {
    SCOPED_TRACE(outOfDate);
    if (outOfDate) {
      // The second pass has a stored point and results marked available, but the verdict says they
      // no longer hold.
      FrequencyList.push_back(1.0);
      ListRawMatrices.push_back(FourPort(1.0));
      ProjectResults.ResultsAvailable = true;
      TRunVerdictForTests::SetResultsValid(false);
    }
    dialogs.Clear();
    w.CDataSourceChange(0);
    w.BCreateClick([](const std::string&) { return std::optional<std::string>("x"); });
    EXPECT_EQ(dialogs.Texts(),
              std::vector<std::string>({outOfDate ? ResultsOutOfDateText : "No data available; aborted"}));
    EXPECT_EQ(ExtDataSources.size(), 1u);
  }
  ProjectResults.ResultsAvailable = false;
  TRunVerdictForTests::SetResultsValid(valid);
}

} // namespace
} // namespace quelmar

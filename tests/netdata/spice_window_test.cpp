#include "netdata/spice_window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "netdata/network_store.h"
#include "netdata/source_choice.h"
#include "netdata/stored_results.h"
#include "netdata/touchstone_import.h"
#include "platform/dialogs.h"
#include "platform/message_log.h"
#include "run_verdict.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

class SpiceWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs);
    CreateResultLists();
    dir = scratch.Dir();
    project_ = ProjectFileName;
    ProjectFileName = (dir / "my amp.kvx").string();
    std::ofstream(ProjectFileName) << "project";
    MatrixList list;
    OwnedComplexMatrix y(1, 1);
    y[0][0] = {0.02, 0};
    list.push_back(std::move(y));
    AppendDataSet(std::move(list), {1.0}, 1, "LOAD.Y1P");
    w.SourceItems.push_back("load.y1p");
  }
  void TearDown() override {
    ProjectFileName = project_;
    CreateResultLists();
    SetDialogService(previous_);
  }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  HeadlessDialogs dialogs;
  DialogService* previous_ = nullptr;
  TempFolder scratch;
  fs::path dir;
  std::string project_;
  TFmSpiceDialog w;
};

TEST_F(SpiceWindowTest, ExtractionsAccumulateUnderTheProjectsName) {
  w.CDataSourceChange(0);
  w.BExtractClick(); // no results of a run
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>({"No data available for model extraction"}));
  EXPECT_EQ(w.Memo1, "");
  w.CDataSourceChange(1);
  EXPECT_FALSE(w.CkDeEmbEnabled);
  w.BExtractClick();
  w.BExtractClick();
  EXPECT_TRUE(w.CircuitModified);
  std::size_t blocks = 0;
  for (std::size_t at = w.Memo1.find(".SUBCKT myamp 1\n"); at != std::string::npos;
       at = w.Memo1.find(".SUBCKT myamp 1\n", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, 2u);
}

// Results computed before the structure changed are still on the screen: no model is made of them,
// and the refusal says why rather than that there are none.
TEST_F(SpiceWindowTest, OutOfDateResultsAreRefusedAsSuch) {
  const bool valid = ResultsValid();
  FrequencyList.push_back(1.0);
  OwnedComplexMatrix y(1, 1);
  y[0][0] = {0.02, 0};
  ListRawMatrices.push_back(std::move(y));
  ProjectResults.ResultsAvailable = true;
  TRunVerdictForTests::SetResultsValid(false);
  w.CDataSourceChange(0);
  w.BExtractClick();
  EXPECT_EQ(dialogs.Texts(), std::vector<std::string>({ResultsOutOfDateText}));
  EXPECT_EQ(w.Memo1, "");
  ProjectResults.ResultsAvailable = false;
  TRunVerdictForTests::SetResultsValid(valid);
}

TEST_F(SpiceWindowTest, ExtractionFollowsTheInterpolationOptionsSolverChoice) {
  for (const bool noSvd : {true, false}) {
    NetdataServices.FitWithoutSvd = [noSvd] { return noSvd; };
    w.CDataSourceChange(1);
    w.BExtractClick();
    EXPECT_EQ(w.NoSvd, noSvd);
  }
  NetdataServices.FitWithoutSvd = nullptr;
}

// Each extraction is followed by how well the written netlist reproduces its source, in the
// text and in the log; a model that misses its data is flagged in both. The 17-point model of
// the open stub is written so that a double-precision simulator resolves it: no flag. Two
// different admittances at one frequency cannot both be met.
TEST_F(SpiceWindowTest, ExtractionReportsTheModelsDeviationInTheTextAndTheLog) {
  std::string error;
  LoadNetMatrixFromFile(QUELMAR_TEST_DATA "/netdata/open_stub_17.y2p", error);
  ASSERT_EQ(error, "");
  w.SourceItems.push_back("open_stub_17.y2p");
  MatrixList contradiction;
  for (const double g : {0.02, 0.01}) {
    OwnedComplexMatrix y(1, 1);
    y[0][0] = {g, 0};
    contradiction.push_back(std::move(y));
  }
  AppendDataSet(std::move(contradiction), {1.0, 1.0}, 1, "TWICE.Y1P");
  w.SourceItems.push_back("twice.y1p");
  for (const int item : {1, 2, 3}) {
    FmEvents.ClearWindow1Click();
    w.SetText("");
    w.CDataSourceChange(item);
    w.BExtractClick();
    const bool bad = item == 3;
    const std::size_t ends = w.Memo1.find(".ENDS\n* Worst deviation of the model from its data");
    EXPECT_NE(ends, std::string::npos) << w.Memo1.substr(w.Memo1.size() > 400 ? w.Memo1.size() - 400 : 0);
    EXPECT_EQ(w.Memo1.find("* WARNING") != std::string::npos, bad) << item;
    ASSERT_EQ(FmEvents.Memo1.Lines.Count(), bad ? 2 : 1);
    EXPECT_EQ(FmEvents.Memo1.Lines[0].rfind("SPICE model my amp: Worst deviation", 0), 0u)
        << FmEvents.Memo1.Lines[0];
    if (bad) {
      EXPECT_EQ(FmEvents.Memo1.Lines[1].rfind("SPICE model my amp: WARNING", 0), 0u);
    }
  }
  FmEvents.ClearWindow1Click();
}

// The flag stays set until the text is really written; the project file is never the target.
TEST_F(SpiceWindowTest, SaveKeepsTheModifiedFlagUnlessTheFileWasWritten) {
  std::string node;
  w.SetNodeText = [&](const std::string& t) { node = t; };
  w.SetText("* model\n.SUBCKT a 1\nR1 1 0 50\n.ENDS");
  std::string offered;
  auto to = [&](const fs::path& p) {
    return [&, p](const std::string& initial) {
      offered = initial;
      return std::optional<std::string>(p.string());
    };
  };
  w.Save1Click([](const std::string&) { return std::optional<std::string>(); });
  EXPECT_TRUE(w.CircuitModified);
  w.Save1Click(to(ProjectFileName));
  EXPECT_EQ(offered, "my amp");
  EXPECT_EQ(Read(ProjectFileName), "project");
  EXPECT_TRUE(w.CircuitModified);
  const fs::path other = dir / "old.cir";
  std::ofstream(other) << "old";
  dialogs.QueueAnswer(mrCancel);
  w.Save1Click(to(other));
  EXPECT_EQ(Read(other), "old");
  EXPECT_TRUE(w.CircuitModified);
  EXPECT_EQ(node, "");
  w.Save1Click(to(dir / "model"));
  EXPECT_EQ(Read(dir / "model.cir"), "* model\r\n.SUBCKT a 1\r\nR1 1 0 50\r\n.ENDS\r\n");
  EXPECT_FALSE(w.CircuitModified);
  EXPECT_EQ(node, "model");
}

} // namespace
} // namespace quelmar

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "design/batch_planner.h"
#include "design/parametric_window.h"
#include "design_fixture.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/project_commands.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

class ParametricTest : public DesignTest {
protected:
  void SetUp() override {
    DesignTest::SetUp();
    FmParametric = TFmParametric{};
    ProjectFileName = "/work/p/filt.kvx";
  }
};

TEST_F(ParametricTest, ExtractSetInfoAssignsUntilTheFirstError) {
  const struct {
    const char* line;
    const char* error;
    std::vector<std::string> rows;
  } cases[] = {
      {"Set 1:a=1;c=1e-8;", "", {"a=1", "c=1e-8"}},
      {"Set 1:a=1", "Missing symbol \";\"", {}},
      {"Set 1:a=1;c", "Missing symbol \"=\"", {"a=1"}},
      {"Set 1", "Missing symbol \"=\"", {}},
      {"a=2;", "", {"a=2"}},
  };
  for (const auto& c : cases) {
    ClearVariableModels();
    EXPECT_EQ(FmParametric.ExtractSetInfo(c.line), c.error) << c.line;
    EXPECT_EQ(FmVariables.ValueListEditor1, c.rows) << c.line;
  }
  EXPECT_EQ(EvaluateExpression("a"), 2);
}

TEST_F(ParametricTest, AddedSetsGetUniqueSafeNames) {
  FmParametric.Memoparams = {"a=1;", "c=1e-8;"};
  FmParametric.ESet = "Set 1";
  FmParametric.BAddClick();
  FmParametric.BAddClick();
  FmParametric.ESet = "Set ";
  FmParametric.BAddClick();
  EXPECT_EQ(FmParametric.SetList,
            (std::vector<std::string>{"Set 1:a=1;c=1e-8;", "Set 10:a=1;c=1e-8;", "Set 0:a=1;c=1e-8;"}));
  FmParametric.Memoparams = {"a=1"};
  FmParametric.BAddClick();
  EXPECT_EQ(dialogs_.Texts().back(), "Error in the definition of the set: Missing symbol \";\"");
  for (const char* bad : {"../x", "a/b", "x=1", "p:q", ".."}) {
    FmParametric.ESet = bad;
    FmParametric.ESetExit();
    EXPECT_EQ(FmParametric.ESet, "Set ") << bad;
  }
  EXPECT_EQ(FmParametric.SetList.size(), 3u);
}

TEST_F(ParametricTest, SetFilesRoundTripAndUnsafeNamesAreRefused) {
  const std::string path = testing::TempDir() + "sets.prm";
  FmParametric.SetList = {"A:w=1;", "B:w=2;"};
  FmParametric.Saveparametricset1Click(path);
  FmParametric.SetList.clear();
  FmParametric.Openparametricset1Click(path);
  EXPECT_EQ(FmParametric.SetList, (std::vector<std::string>{"A:w=1;", "B:w=2;"}));
  ASSERT_EQ(SaveFileAtomically(path, "A:w=1;\r\n../../evil:w=2;\r\n"), 0);
  EXPECT_THROW(FmParametric.Openparametricset1Click(path), std::runtime_error);
  EXPECT_EQ(FmParametric.SetList.size(), 2u);
  std::filesystem::remove(path);
}

class RecordingRun : public TParametricHost {
public:
  // Each computation ends as the next entry of `ends` says; computed in full once they run out.
  TSetComputation Compute() override {
    const auto k = static_cast<std::size_t>(computations++);
    return k < ends.size() ? ends[k] : TSetComputation{true, ""};
  }
  int PortCount() const override { return 2; }
  bool ExportTouchstone(const std::string& path, bool, bool, bool, int) override {
    exported.push_back(path);
    return path.find("unwritten") == std::string::npos;
  }
  std::string LoadDataSource(const std::string& path) override {
    return path.find("bad") == std::string::npos ? "" : "unreadable";
  }
  void AddTrace(const std::string& setName, int) override { traces.push_back(setName); }
  bool SaveProjectAs(const std::string& path) override {
    saved.push_back(path);
    ProjectFileName = path;
    return true;
  }
  bool FileExists(const std::string&) const override { return false; }
  int computations = 0;
  std::vector<TSetComputation> ends;
  std::vector<std::string> exported, traces, saved;
};

TEST_F(ParametricTest, RunExportsEachSetBesideTheProjectAndChainsSavedNames) {
  FmParametric.SetList = {"A:w=1;", "bad:w=2;", "C:w=3;"};
  FmParametric.cbAutoSave = true;
  RecordingRun run;
  FmParametric.BRunParametricSClick(run);
  EXPECT_EQ(run.computations, 3);
  EXPECT_EQ(run.exported, (std::vector<std::string>{"/work/p/A.s2p", "/work/p/bad.s2p", "/work/p/C.s2p"}));
  EXPECT_EQ(run.traces, (std::vector<std::string>{"A", "C"}));
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{"unreadable"});
  EXPECT_EQ(run.saved, (std::vector<std::string>{"/work/p/A0filt.kvx", "/work/p/bad0A0filt.kvx",
                                                 "/work/p/C0bad0A0filt.kvx"}));
  EXPECT_EQ(EvaluateExpression("w"), 3);
  EXPECT_FALSE(ParametricRunning);
  EXPECT_EQ(FmParametric.Memo1.size(), 1u + 1 + 3 * 3 + 1);

  FmParametric.ComboTypeMatrix = 3; // the quality factor is exported as Y
  EXPECT_EQ(ParametricExtension(3, 2), "y2p");
  EXPECT_EQ(ParametricExtension(1, 4), "z4p");
  FmParametric.SetList.clear();
  FmParametric.BRunParametricSClick(run);
  EXPECT_EQ(dialogs_.Texts().back(), EmptySetListText);
}

// A set whose computation left no current results of its structure (refused, stopped, changed
// while computed) gets no file, no data source, no trace and no save: the store's results are
// another structure's. Its memo line says why, and the next set runs. A run that ended with
// errors is exported with what it computed, and the memo says what it lacks; an export that
// writes nothing loads no file of that name from before.
TEST_F(ParametricTest, ASetIsExportedLoadedChartedAndSavedOnlyWithResultsOfItsOwn) {
  FmParametric.SetList = {"A:w=1;", "B:w=2;", "C:w=3;", "unwritten:w=4;", "E:w=5;"};
  FmParametric.cbAutoSave = true;
  RecordingRun run;
  run.ends = {{false, "its computation was refused"},
              {true, ""},
              {true, "the network parameters at 5, 6 GHz were asked and not computed"},
              {true, ""},
              {false, "its computation was stopped before its end"}};
  FmParametric.BRunParametricSClick(run);
  EXPECT_EQ(run.computations, 5);
  EXPECT_EQ(run.exported,
            (std::vector<std::string>{"/work/p/B.s2p", "/work/p/C.s2p", "/work/p/unwritten.s2p"}));
  EXPECT_EQ(run.traces, (std::vector<std::string>{"B", "C"}));
  EXPECT_EQ(run.saved, (std::vector<std::string>{"/work/p/B0filt.kvx", "/work/p/C0B0filt.kvx",
                                                 "/work/p/unwritten0C0B0filt.kvx"}));
  EXPECT_TRUE(dialogs_.Texts().empty());
  const auto said = [](const std::string& line) {
    return std::count(FmParametric.Memo1.begin(), FmParametric.Memo1.end(), line);
  };
  EXPECT_EQ(said("Nothing exported or saved for A: its computation was refused"), 1);
  EXPECT_EQ(said("Exported file touchstone to /work/p/C.s2p"), 1);
  EXPECT_EQ(said("Caution: the computation of C ended with errors: the network parameters at 5, 6 GHz were "
                 "asked and not computed; the file holds the results computed"),
            1);
  EXPECT_EQ(said("Nothing exported for unwritten: no file was written (the log says why)"), 1);
  EXPECT_EQ(said("Nothing exported or saved for E: its computation was stopped before its end"), 1);
  EXPECT_EQ(std::count_if(FmParametric.Memo1.begin(), FmParametric.Memo1.end(),
                          [](const std::string& l) { return l.starts_with("Exported file touchstone to "); }),
            2);
  EXPECT_FALSE(ParametricRunning);
}

// How a set's computation ended, from the command's recorded outcome, the run's verdict and the
// store's results after it: results of the set's structure only from a run (or the adaptive sweep
// it handed over to) that was not stopped and left current results.
TEST(SetComputationTest, OnlyARunThatLeftCurrentResultsGivesTheSetResults) {
  using O = TComputationOutcome;
  const TRunEndReport complete{TRunCompletion::Complete, {}};
  const TRunEndReport stopped{TRunCompletion::Aborted, {}};
  const TRunEndReport failing{TRunCompletion::EndedWithErrors, {"a was not computed", "b was not exported"}};
  const struct {
    std::optional<O> outcome;
    std::optional<TRunEndReport> run;
    TStoredResults stored;
    bool results;
    std::string why;
  } cases[] = {
      {O::Ran, complete, TStoredResults::Current, true, ""},
      {O::Ran, failing, TStoredResults::Current, true, "a was not computed; b was not exported"},
      {O::HandedToAdaptiveSweep, std::nullopt, TStoredResults::Current, true, ""},
      {O::Ran, stopped, TStoredResults::Current, false, "its computation was stopped before its end"},
      {O::Ran, complete, TStoredResults::OutOfDate, false,
       "the results held are out of date, not those of the set's structure"},
      {O::HandedToAdaptiveSweep, std::nullopt, TStoredResults::OutOfDate, false,
       "the results held are out of date, not those of the set's structure"},
      {O::Ran, failing, TStoredResults::None, false, "its computation left no results"},
      {O::Refused, std::nullopt, TStoredResults::OutOfDate, false, "its computation was refused"},
      {O::MeshAborted, std::nullopt, TStoredResults::OutOfDate, false,
       "its computation was stopped while meshing"},
      {O::VerifySettings, std::nullopt, TStoredResults::OutOfDate, false, "its computation did not run"},
      {O::Cancelled, std::nullopt, TStoredResults::Current, false, "its computation did not run"},
      {O::SkippedUnchanged, std::nullopt, TStoredResults::Current, false, "its computation did not run"},
      {std::nullopt, std::nullopt, TStoredResults::Current, false, "its computation did not run to its end"},
  };
  for (const auto& c : cases) {
    const TSetComputation got = SetComputationOf(c.outcome, c.run, c.stored);
    EXPECT_EQ(got.HasResults, c.results) << c.why;
    EXPECT_EQ(got.Why, c.why);
  }
}

// A set is computed and exported only with its variables applied: a computation going on (here
// one the first set's left running) refuses them, and the run stops before writing a file under a
// set's name that holds another structure's results.
TEST_F(ParametricTest, NoSetIsExportedWhileTheStructureIsLocked) {
  FmParametric.SetList = {"A:w=1;", "B:w=2;"};
  struct LockingRun : RecordingRun {
    TSetComputation Compute() override {
      ModifyDisabled = true;
      return RecordingRun::Compute();
    }
  } run;
  FmParametric.BRunParametricSClick(run);
  EXPECT_EQ(run.exported, std::vector<std::string>{"/work/p/A.s2p"});
  EXPECT_EQ(EvaluateExpression("w"), 1);
  EXPECT_FALSE(ParametricRunning);

  // Started while the structure is locked, it refuses at once with one message.
  dialogs_.Clear();
  FmParametric.BRunParametricSClick(run);
  ModifyDisabled = false;
  EXPECT_EQ(run.computations, 1);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{ParametricWhileRunningText});
}

class RecordingBatch : public TBatchHost {
public:
  bool OpenFile(const std::string& path) override {
    opened.push_back(path);
    return path.find("broken") == std::string::npos;
  }
  bool OpenEntry(const std::string& path) override { return OpenFile(path); }
  void Compute() override { ++computations; }
  void Optimize() override { ++optimisations; }
  bool ComputedResults() override { return true; }
  bool Save() override {
    saved.push_back(opened.back());
    progress.push_back({FmBatchPlanner.ProgressBar1Position, FmBatchPlanner.ProgressBar1Max});
    if (clickDuringRun) FmBatchPlanner.fileListClick({0}); // the user selects the first entry
    deleteEnabled.push_back(FmBatchPlanner.BdeleteEnabled);
    if (stopAfterFirst) FmBatchPlanner.BRunClick(*this); // the stop button during the run
    return true;
  }
  std::vector<std::string> opened, saved;
  std::vector<std::pair<int, int>> progress; // the bar (position, maximum) while each project is saved
  std::vector<bool> deleteEnabled;           // "Delete File" while each project is saved
  int computations = 0, optimisations = 0;
  bool stopAfterFirst = false, clickDuringRun = false;
};

TEST_F(DesignTest, BatchSkipsAnUnreadableProjectAndLeavesItUntouched) {
  FmBatchPlanner = TFmBatchPlanner{};
  FmBatchPlanner.fileList = {"/p/one.kvx", "/p/broken.kvx", "/p/three.kvx"};
  RecordingBatch batch;
  FmBatchPlanner.BRunClick(batch);
  EXPECT_EQ(batch.opened, FmBatchPlanner.fileList);
  EXPECT_EQ(batch.saved, (std::vector<std::string>{"/p/one.kvx", "/p/three.kvx"}));
  EXPECT_EQ(batch.computations, 2);
  EXPECT_EQ(FmBatchPlanner.Memo1[4], "Unable to read /p/broken.kvx; skipped");
  EXPECT_EQ(FmBatchPlanner.Memo1.back().rfind("Ending batch process at ", 0), 0u);
  EXPECT_EQ(FmBatchPlanner.BRunCaption, "Run batch Simulation");
  EXPECT_FALSE(BatchRunning);
  // The bar counts projects done, short of its end while the last one runs; an ended batch
  // leaves it empty for the next.
  EXPECT_EQ(batch.progress, (std::vector<std::pair<int, int>>{{0, 3}, {2, 3}}));
  EXPECT_EQ(FmBatchPlanner.ProgressBar1Position, 0);
  EXPECT_EQ(FmBatchPlanner.ProgressBar1Max, 3);

  FmBatchPlanner.CBOptimizationClick(true);
  EXPECT_EQ(FmBatchPlanner.BRunCaption, "Run Batch Optimization");
  RecordingBatch stopped;
  stopped.stopAfterFirst = true;
  FmBatchPlanner.BRunClick(stopped);
  EXPECT_EQ(stopped.saved, std::vector<std::string>{"/p/one.kvx"});
  EXPECT_EQ(stopped.optimisations, 1);
  EXPECT_EQ(FmBatchPlanner.BRunCaption, "Run batch Optimization");

  // Opening an entry with unsaved work: Cancel, or Yes with a save that does not go through (no
  // name chosen), opens nothing and keeps the work; No opens it.
  RecordingBatch opening;
  FmBatchPlanner.fileListClick({2});
  MarkProjectModified();
  for (const int answer : {mrCancel, mrYes}) {
    dialogs_.QueueAnswer(answer);
    FmBatchPlanner.fileListDblClick(opening);
    EXPECT_TRUE(opening.opened.empty());
    EXPECT_TRUE(ProjectModified());
  }
  dialogs_.QueueAnswer(mrNo);
  FmBatchPlanner.fileListDblClick(opening);
  EXPECT_EQ(opening.opened, std::vector<std::string>{"/p/three.kvx"});

  FmBatchPlanner.fileList.clear();
  FmBatchPlanner.BRunClick(stopped);
  EXPECT_EQ(dialogs_.Texts().back(), EmptyFileListText);
}

// The run leaves the entry it worked on last selected: "Delete File" and the status panel follow
// the selection as after a click once the run has ended, while during the run nothing can be
// deleted under it.
TEST_F(DesignTest, AfterABatchItsSelectedEntryCanBeDeleted) {
  const std::vector<std::string> list = {"/p/one.kvx", "/p/two.kvx", "/p/three.kvx"};
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "an entry clicked during the run" : "the run's own selection");
    FmBatchPlanner = TFmBatchPlanner{};
    FmBatchPlanner.fileList = list;
    RecordingBatch batch;
    batch.clickDuringRun = click;
    FmBatchPlanner.BRunClick(batch);
    EXPECT_EQ(batch.deleteEnabled, std::vector<bool>(3, false));
    EXPECT_EQ(batch.saved, list);
    EXPECT_EQ(FmBatchPlanner.BRunCaption, "Run batch Simulation");
    const int selected = click ? 0 : 2;
    EXPECT_EQ(FmBatchPlanner.Selected, std::vector<int>{selected});
    EXPECT_TRUE(FmBatchPlanner.BdeleteEnabled);
    EXPECT_EQ(FmBatchPlanner.StatusText, list[static_cast<std::size_t>(selected)]);
    FmBatchPlanner.BdeleteClick();
    EXPECT_EQ(FmBatchPlanner.fileList.size(), 2u);
    EXPECT_EQ(std::count(FmBatchPlanner.fileList.begin(), FmBatchPlanner.fileList.end(),
                         list[static_cast<std::size_t>(selected)]),
              0);
    EXPECT_FALSE(FmBatchPlanner.BdeleteEnabled);
  }
}

// While a computation runs, neither the planner nor the Open command it calls for Add File reads
// another project in: the run's project stays, and the log says why.
TEST_F(DesignTest, BatchPlannerOpensNothingDuringARun) {
  FmBatchPlanner = TFmBatchPlanner{};
  FmBatchPlanner.fileList = {"/p/one.kvx", "/p/two.kvx"};
  FmBatchPlanner.fileListClick({1});
  ProjectFileName = "/p/running.kvx";
  SetSimulationRunning(true);
  RecordingBatch batch;
  FmBatchPlanner.fileListDblClick(batch);           // open an entry
  FmBatchPlanner.BRunClick(batch);                  // start the batch
  const bool opened = ToolBOpenClick("/p/two.kvx"); // Add File's Open
  SetSimulationRunning(false);
  EXPECT_FALSE(opened);
  EXPECT_TRUE(batch.opened.empty());
  EXPECT_EQ(batch.computations, 0);
  EXPECT_FALSE(BatchRunning);
  EXPECT_EQ(ProjectFileName, "/p/running.kvx");
  int refusals = 0;
  for (const std::string& line : FmEvents.Memo1.Lines.All())
    if (line == StructureLockedText) ++refusals;
  EXPECT_EQ(refusals, 3);
}

} // namespace
} // namespace quelmar

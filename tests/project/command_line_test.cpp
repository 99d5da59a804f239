#include "numerics/blas_threads.h"
#include "platform/message_log.h"
#include "project/command_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

#include "layout/layout_services.h"
#include "layout/port.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "project/output_lock.h"
#include "run_verdict.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"
#include "temp_folder.h"

namespace quelmar {

namespace {

using Op = TCommandOp;
using Steps = std::vector<TCommandStep>;

// Records the host's work; the project "opens" into one port and the sweep yields results.
class FakeLineHost : public TCommandLineHost {
public:
  bool OpenFile(const std::string& file) override {
    calls += "open(" + file + ") ";
    if (!openOk) FileErrorText = "Not loaded";
    if (openOk) {
      ListaPorte.clear();
      ListaPorte.push_back(std::make_unique<TEdgePort>());
      MarkProjectModified();
    }
    return openOk;
  }
  bool Save2Click() override {
    calls += "save ";
    if (saveOk) ClearProjectModified();
    return saveOk;
  }
  void Exit1Click() override { calls += "exit "; }
  void MeshStructure(bool rebuildingResults) override { calls += rebuildingResults ? "remesh " : "mesh "; }
  void GenerateDeEmbedStd() override {}
  TRunResult RunEmSimulation(const TRunInput& input) override {
    calls += input.ResultsFromFile ? "rebuild " : "run ";
    if (runThrows) throw std::runtime_error("numerical error");
    TRunResult r;
    ProjectResults.ResultsAvailable = r.ResultsAvailable = input.ResultsFromFile ? rebuildOk : runOk;
    TRunVerdictForTests::SetResultsValid(r.ResultsAvailable);
    if (!input.ResultsFromFile) r.RunEndedInError = runFaults;
    // The driver names the frequencies a fault kept the sweep from.
    if (!input.ResultsFromFile && runFaults) r.FailedFrequencies = {2.0, 2.5};
    if (!input.ResultsFromFile && frequencyFails) r.FailedFrequencies = {1.5};
    if (!input.ResultsFromFile && deembeddingFails) {
      r.DeembeddingFailed = true;
      r.DeembeddedFileNotExported = "DeembYa.y2p";
      r.DeembeddingFailure = "the de-embedded results are not passive at 2 GHz";
    }
    return r;
  }
  void LoadNetworkData(const std::string& file) override {
    calls += "load(" + file + ") ";
    if (file.find("bad") != std::string::npos) FileErrorText = "format error";
  }
  bool ImportGDSFile(const std::string& file) override {
    calls += "gds(" + file + ") ";
    return true;
  }
  void SetOutFileName(const std::string& name) override { outName = name; }
  bool FileExists(const std::string& file) const override { return existing.count(file) > 0; }
  void LoadGraphicSettings(const std::string& file) override { calls += "gos(" + file + ") "; }

  std::string calls, outName;
  std::set<std::string> existing;
  bool openOk = true, saveOk = true, runOk = true, rebuildOk = true, runThrows = false;
  bool runFaults = false;        // the sweep stopped on a numerical fault after some frequencies
  bool deembeddingFails = false; // the standards did not fit: no de-embedded results
  bool frequencyFails = false;   // one frequency's solve failed: no results of it
};

} // namespace

TEST(CommandLinePlan, DispatchTable) {
  struct Case {
    std::vector<std::string> args;
    Steps steps;
    std::string tail; // "" = no tail
    bool embedding = false;
  };
  const std::vector<Case> cases = {
      {{"-embedding"}, {}, "", true},
      {{"a.kvx"}, {{Op::OpenProject, "a.kvx"}}, "a.kvx"},
      {{"c.Net"}, {{Op::OpenNetlist, "c.Net"}}, "c.Net"},
      {{"l.gds"}, {{Op::ImportGds, "l.gds"}}, "l.gds"},
      {{"m.s2p"}, {{Op::LoadNetworkData, "m.s2p"}}, "m.s2p"},
      {{"m.y3p"}, {{Op::LoadNetworkData, "m.y3p"}}, "m.y3p"},
      {{"notes.txt"}, {}, "notes.txt"},
      {{"dir.v2/noext"}, {{Op::ExtensionError, "dir.v2/noext"}}, ""},
      {{"dot."}, {{Op::ExtensionError, "dot."}}, ""},
      {{"a.kvx", "/r", "ignored"}, {{Op::BatchCompute, "a.kvx"}}, "a.kvx"},
      {{"l.gds", "/G"}, {{Op::ImportGds, "l.gds"}}, "l.gds"},
      {{"/home/my", "dir/a.kvx"}, {{Op::OpenProject, "/home/my dir/a.kvx"}}, "/home/my dir/a.kvx"},
      {{"/home/my", "dir/a.kvx", "/R"},
       {{Op::OpenProject, "/home/my dir/a.kvx"}, {Op::BatchCompute, "/home/my dir/a.kvx"}},
       "/home/my dir/a.kvx"},
      {{"my", "lay.gds", "/G"}, {{Op::ImportGds, "my lay.gds"}}, "my lay.gds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const TCommandLinePlan plan = PlanCommandLine(c.args);
    EXPECT_EQ(plan.Embedding, c.embedding);
    EXPECT_EQ(plan.Steps, c.steps);
    EXPECT_EQ(plan.Tail, !c.tail.empty());
    EXPECT_EQ(plan.TailFile, c.tail);
  }
}

// "--threads=N" leaves the arguments wherever it stands and caps the threads (with several, the
// smallest caps them); a value that is not a whole number from 1 up is refused with the arguments
// as they were.
TEST(CommandLinePlan, ThreadOptionIsTakenOutAndCapsTheThreads) {
  struct Case {
    std::vector<std::string> args, left;
    bool ok;
    int ceiling; // 0: not checked
  };
  const std::vector<Case> cases = {
      {{"a.kvx", "/R"}, {"a.kvx", "/R"}, true, 0},
      {{"--threads=1", "a.kvx", "/R"}, {"a.kvx", "/R"}, true, 1},
      {{"a.kvx", "/R", "--threads=2"}, {"a.kvx", "/R"}, true, 2},
      {{"--threads=1", "a.kvx", "--threads=3"}, {"a.kvx"}, true, 1}, // the smallest, wherever it stands
      {{"a.kvx", "--threads=0"}, {"a.kvx", "--threads=0"}, false, 0},
      {{"a.kvx", "--threads=two"}, {"a.kvx", "--threads=two"}, false, 0},
      {{"a.kvx", "--threads=-3"}, {"a.kvx", "--threads=-3"}, false, 0},
      {{"a.kvx", "--threads="}, {"a.kvx", "--threads="}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    SetCommandLineThreadLimit(0);
    std::vector<std::string> args = c.args;
    std::string error;
    EXPECT_EQ(TakeThreadOption(args, error), c.ok);
    EXPECT_EQ(error.empty(), c.ok);
    if (c.ok) {
      EXPECT_EQ(args, c.left);
    }
    if (c.ceiling > 0) {
      EXPECT_LE(ThreadCeiling(), c.ceiling);
    }
  }
  SetCommandLineThreadLimit(0);
}

class CommandLineRun : public ::testing::Test {
protected:
  void SetUp() override {
    InitSolverDefaults(); // a sweep of 1 to 2 GHz
    ResetLayoutState();
    EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.NStep = 2; });
    BoxDimX = BoxDimZ = 0.01;
    dialogs_.Clear();
    previous_ = SetDialogService(&dialogs_);
    SetUnattended(true);
    InstallProgramLayoutServices(nullptr);
    LayoutRecord = {};
    FmEvents.Memo1.Lines.Clear();
    ProjectResults.ResultsAvailable = AbortRequested = false;
    ResultFrequencyCount = 0;
    EditEnclosureWalls([&](TEnclosureWalls& ew) { ew.RightWallPMC = ew.LowerWallPMC = false; });
    FileErrorText.clear();
    EditModeCounts([&](TModeCounts& mc) { mc.NMax = mc.MMax = 16; });
  }
  void TearDown() override {
    SetDialogService(previous_);
    SetUnattended(false);
    ListaPorte.clear();
  }
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
};

// "/R": open, compute, save, exit, then the tail rebuilds the results just saved.
TEST_F(CommandLineRun, BatchComputationSavesAndRebuilds) {
  TempFolder folder;
  const std::string p = folder.Path();
  FakeLineHost host;
  host.existing = {p + "a.dat"};
  ResultFrequencyCount = 3;
  EXPECT_EQ(RunCommandLine({p + "a.kvx", "/R"}, host), 0);
  EXPECT_EQ(host.calls, "open(" + p + "a.kvx) mesh run save exit remesh rebuild gos(" + p + "a.gos) ");
  EXPECT_EQ(host.outName, "Ya");
}

// A failed open, run or save ends with status 1 and never reaches the save (or the tail). A failed
// frequency, a sweep a fault ended or a failed de-embedding spoils only its own results: the
// project is saved with the sound ones, and the run ends with status 1 saying what was not
// exported and why.
TEST_F(CommandLineRun, FailuresExitNonZeroAndNeverSaveOverTheProjectWhatIsNotSound) {
  struct Case {
    const char* name;
    bool open, run, throws, save;
    std::string calls;
    bool faults = false;
    bool deembeddingFails = false;
    bool frequencyFails = false;
  };
  const Case cases[] = {
      {"open fails", false, true, false, true, "open(a.kvx) "},
      {"no results", true, false, false, true, "open(a.kvx) mesh run "},
      {"solver throws", true, true, true, true, "open(a.kvx) mesh run "},
      {"save fails", true, true, false, false, "open(a.kvx) mesh run save "},
      {"sweep stopped by a fault", true, true, false, true, "open(a.kvx) mesh run save ", true},
      {"de-embedding failed", true, true, false, true, "open(a.kvx) mesh run save ", false, true},
      {"a frequency failed", true, true, false, true, "open(a.kvx) mesh run save ", false, false, true},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    FakeLineHost host;
    host.openOk = c.open;
    host.runOk = c.run;
    host.runThrows = c.throws;
    host.saveOk = c.save;
    host.runFaults = c.faults;
    host.deembeddingFails = c.deembeddingFails;
    host.frequencyFails = c.frequencyFails;
    EXPECT_EQ(RunCommandLine({folder.Path("a.kvx"), "/R"}, host), 1);
    EXPECT_EQ(host.calls, "open(" + folder.Path("a.kvx") + c.calls.substr(std::string("open(a.kvx").size()));
    EXPECT_FALSE(SimulationRunning());
    EXPECT_FALSE(FmEvents.Memo1.Lines.All().empty());
    EXPECT_EQ(FmEvents.Memo1.Lines.All().back().rfind("Error: ", 0), 0u);
    if (c.deembeddingFails) {
      EXPECT_EQ(
          FmEvents.Memo1.Lines.All().back(),
          "Error: the de-embedded results of " + folder.Path("a.kvx") +
              " have not been exported in DeembYa.y2p: the de-embedded results are not passive at 2 GHz; "
              "the project is saved with its raw results");
    }
    if (c.frequencyFails || c.faults) {
      EXPECT_EQ(FmEvents.Memo1.Lines.All().back(),
                "Error: the results of " + folder.Path("a.kvx") + " at " +
                    (c.faults ? "2 frequencies" : "1 frequency") +
                    " could not be computed and have not been exported; the project is saved "
                    "with those of the other frequencies");
    }
  }
}

// A project another run holds is neither read nor computed nor saved; once that run lets go,
// the next run goes ahead.
TEST_F(CommandLineRun, ProjectHeldByAnotherRunIsRefused) {
  TempFolder folder;
  const std::string project = folder.Path("a.kvx");
  ASSERT_EQ(SaveFileAtomically(project, "ORLIX_11_1\r\n"), 0);
  TAdvisoryFileLock other;
  ASSERT_EQ(other.TryLock(project), TAdvisoryFileLock::Result::Locked);
  FakeLineHost host;
  EXPECT_EQ(RunCommandLine({project, "/R"}, host), 1);
  EXPECT_EQ(host.calls, "");
  EXPECT_NE(FmEvents.Memo1.Lines.All().back().find("is being computed by another run"), std::string::npos);
  other.Release();
  EXPECT_EQ(RunCommandLine({project, "/R"}, host), 0);
  EXPECT_EQ(host.calls.rfind("open(" + project + ") mesh run save exit", 0), 0u) << host.calls;
}

// Project files whose outputs coincide (one base name, whatever the extension's or the name's
// letter case) share one lock: while a run of one holds it, a run of another is refused at once;
// projects of other base names go ahead.
TEST_F(CommandLineRun, ProjectsSharingOutputNamesAreNotComputedTogether) {
  TempFolder folder;
  const struct {
    const char* run;
    bool refused;
  } cases[] = {{"a.KVX", true},  {"a.kvx", true},    {"A.kvx", true},  {"a", true},
               {"b.kvx", false}, {"a.b.kvx", false}, {"ab.kvx", false}};
  // Another process's run of "a.kvx" holds its lock (an open file description of its own).
  const std::string lockFile = TOutputNamesLock::LockFileName(folder.Path("a.kvx"));
  const int held = ::open(lockFile.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.run);
    SetUp();
    const std::string project = folder.Path(c.run);
    ASSERT_EQ(SaveFileAtomically(project, "ORLIX_11_1\r\n"), 0);
    FakeLineHost host;
    EXPECT_EQ(RunCommandLine({project, "/R"}, host), c.refused ? 1 : 0);
    EXPECT_EQ(host.calls.empty(), c.refused) << host.calls;
    if (c.refused) {
      EXPECT_NE(FmEvents.Memo1.Lines.All().back().find("is being computed by another run"),
                std::string::npos);
    }
    // A run that went ahead leaves no lock file of its own behind.
    EXPECT_FALSE(FileExists(TOutputNamesLock::LockFileName(project)) && !c.refused);
  }
  ::close(held);
}

// A lock that cannot be taken is no lock: with something other than a regular file at the lock
// file's name (planted by mistake or on purpose), the run is refused before anything is read, the
// thing planted stays as it was and nothing is opened through a link. A regular file left by a
// killed run is taken over, and goes with the run.
TEST_F(CommandLineRun, ALockThatCannotBeTakenRefusesTheRun) {
  const struct {
    const char* kind;
    std::function<void(const std::string& lock, const std::string& elsewhere)> plant;
    bool refused;
  } cases[] = {
      {"folder",
       [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0); }, true},
      {"dangling link",
       [](const std::string& lock, const std::string& elsewhere) {
         ASSERT_EQ(::symlink((elsewhere + ".none").c_str(), lock.c_str()), 0);
       },
       true},
      {"link to a file",
       [](const std::string& lock, const std::string& elsewhere) {
         ASSERT_EQ(::symlink(elsewhere.c_str(), lock.c_str()), 0);
       },
       true},
      {"FIFO",
       [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, true},
      {"stale lock file",
       [](const std::string& lock, const std::string&) { ASSERT_EQ(SaveFileAtomically(lock, ""), 0); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    SetUp();
    TempFolder folder;
    const std::string project = folder.Path("a.kvx");
    const std::string elsewhere = folder.Path("elsewhere.txt");
    ASSERT_EQ(SaveFileAtomically(project, "ORLIX_11_1\r\n"), 0);
    ASSERT_EQ(SaveFileAtomically(elsewhere, "keep"), 0);
    const std::string lock = TOutputNamesLock::LockFileName(project);
    c.plant(lock, elsewhere);
    struct stat planted {};
    ASSERT_EQ(::lstat(lock.c_str(), &planted), 0);

    // The lock itself, while its object lives: nothing was opened, let alone locked, through the link.
    {
      TOutputNamesLock held;
      EXPECT_EQ(held.TryLock(project),
                c.refused ? TOutputNamesLock::Result::NotLockable : TOutputNamesLock::Result::Locked);
      const int other = ::open(elsewhere.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(other, 0);
      EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
      ::close(other);
      if (c.refused) {
        EXPECT_NE(held.Failure().find(lock + ": "), std::string::npos) << held.Failure();
      }
    }
    if (!c.refused) {
      ASSERT_EQ(SaveFileAtomically(lock, ""), 0); // the released lock removed its file
    }

    FakeLineHost host;
    EXPECT_EQ(RunCommandLine({project, "/R"}, host), c.refused ? 1 : 0);
    EXPECT_EQ(host.calls.empty(), c.refused) << host.calls;
    if (c.refused) {
      EXPECT_NE(FmEvents.Memo1.Lines.All().back().find("Error: the outputs of the project " + project +
                                                       " cannot be locked against other runs (" + lock),
                std::string::npos)
          << FmEvents.Memo1.Lines.All().back();
      struct stat after {};
      EXPECT_EQ(::lstat(lock.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, planted.st_ino);
      EXPECT_EQ(after.st_mode & S_IFMT, planted.st_mode & S_IFMT);
    } else {
      EXPECT_FALSE(FileExists(lock));
    }
    std::string kept;
    EXPECT_EQ(ReadFileBytes(elsewhere, kept), 0);
    EXPECT_EQ(kept, "keep");
    EXPECT_FALSE(FileExists(elsewhere + ".none"));
  }
}

// Results saved beside the project that cannot be rebuilt (a results file of another mesh) make
// the run fail, though the project was computed and saved.
TEST_F(CommandLineRun, ResultsThatCannotBeRebuiltEndWithANonZeroStatus) {
  TempFolder folder;
  const std::string p = folder.Path();
  FakeLineHost host;
  host.existing = {p + "a.dat"};
  host.rebuildOk = false;
  ResultFrequencyCount = 3;
  EXPECT_EQ(RunCommandLine({p + "a.kvx", "/R"}, host), 1);
  EXPECT_EQ(host.calls, "open(" + p + "a.kvx) mesh run save exit remesh rebuild gos(" + p + "a.gos) ");
}

TEST_F(CommandLineRun, NetworkDataErrorIsShownOnceAndSkipsTheSideFiles) {
  FakeLineHost host;
  EXPECT_EQ(RunCommandLine({"bad.y3p"}, host), 1);
  EXPECT_EQ(host.calls, "load(bad.y3p) ");
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{"format error"});
  EXPECT_TRUE(FileErrorText.empty());
}

TEST_F(CommandLineRun, MissingExtensionIsRefusedWithoutTail) {
  FakeLineHost host;
  EXPECT_EQ(RunCommandLine({"noext"}, host), 1);
  EXPECT_EQ(host.calls, "");
  EXPECT_EQ(dialogs_.Texts(),
            std::vector<std::string>{"Unable to understand which kind of file is noext; please "
                                     "rename it with the correct extension"});
}

// The headless program has no editor window to set the sweep and the approximation's mode
// counts: it starts from the values a new project in the editor has.
TEST_F(CommandLineRun, HeadlessProgramStartsFromANewProjectsValues) {
  EditFrequencyPlan([](TFrequencyPlan& fp) { fp.NStep = 0; });
  EditModeCounts([](TModeCounts& mc) { mc.NMaxApp = mc.MMaxApp = 0; });
  EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = so.DeembedOn = false; });
  EXPECT_EQ(RunCommandLine(std::vector<std::string>{"/nonexistent/a.kvx", "/R"}), 1);
  EXPECT_EQ(NStep, 2);
  EXPECT_EQ(NMaxApp, 5);
  EXPECT_EQ(MMaxApp, 5);
  EXPECT_TRUE(AsymptoticOn);
  EXPECT_TRUE(DeembedOn);
}

} // namespace quelmar

// The headless program on real projects: "/R" opens, computes, saves and exits through the core
// wiring alone, with every log line on stderr, and a project it cannot read completely is
// neither computed nor saved over.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/core_wiring.h"
#include "app/startup.h"
#include "config_dir_fixture.h"
#include "layout/state.h"
#include "netdata/network_store.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/pascal_text.h"
#include "project/computation_command.h"
#include "project/project_commands.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "solver/asymptotic_matrices.h"
#include "solver/numbering.h"
#include "solver_settings/solver_state.h"
#include "working_folder.h"

namespace quelmar {
namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++n;
  return n;
}

// Each test starts as the program does: someone at the screen answering from a queue, nothing
// unsaved, an empty log.
class HeadlessRun : public ::testing::Test {
protected:
  void SetUp() override {
    previous_ = SetDialogService(&dialogs_);
    SetUnattended(false);
    ClearProjectModified();
    FmEvents.Memo1.Lines.Clear();
  }
  void TearDown() override {
    SetUnattended(false);
    SetDialogService(previous_);
  }

  // A copy of a committed example in a private folder, so the run never writes beside the
  // source tree.
  std::string CopyExample(const std::string& name) {
    const std::string target = folder_.Path() + "/" + name + ".kvx";
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/" + name + ".kvx", target);
    return target;
  }
  // "quelmar <project> /R" without a display; the process's stderr is kept in `stderr_`.
  int RunBatch(const std::string& project) {
    std::string errors;
    ::testing::internal::CaptureStderr();
    const int status = RunHeadless(PlanStartup({project, "/R"}, false), errors);
    stderr_ = ::testing::internal::GetCapturedStderr() + errors;
    return status;
  }
  // Opens the project, computes it with the asymptotic approximation cached and saves it.
  static void ComputeAndSaveWithCache(const std::string& project) {
    ASSERT_TRUE(ToolBOpenClick(project));
    EditSolverOptions([&](TSolverOptions& so) { so.AsymptoticOn = so.KeepAsymptoticInfo = true; });
    EditModeCounts([&](TModeCounts& mc) { mc.NMaxApp = mc.MMaxApp = 5; });
    MarkProjectModified();
    TComputationHost host;
    DataForm.LedAsAvailable = AsymIndicatorState::NotAvailable;
    DataForm.BDiscardEnabled = false;
    ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
    ASSERT_TRUE(AsymptoticAvailable);
    // The run's presentation turns the substrate window's indicator green, windows or not.
    EXPECT_EQ(DataForm.LedAsAvailable, AsymIndicatorState::Available);
    EXPECT_TRUE(DataForm.BDiscardEnabled);
    ASSERT_TRUE(Save2Click());
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(folder_.Path() + "/" + name); }

  ScopedConfigDir config_;
  PrivateTempFolder folder_;
  std::string stderr_;
  HeadlessDialogs dialogs_;
  DialogService* previous_ = nullptr;
};

// A solver-settings section that cannot be read (an unknown key, a missing layer line) is a
// failed open, and a sweep that cannot be computed (a negative start, an infinite stop) is
// refused: nothing is computed, the file stays as it was, the reason is on stderr and the status
// is non-zero.
TEST_F(HeadlessRun, ProjectThatCannotBeReadOrComputedIsNeitherComputedNorSaved) {
  struct Case {
    const char* name;
    std::string from, to, reason;
  };
  const std::vector<Case> cases = {
      {"unknown key", "* deembedding planes", "BOGUS=1\r\n* deembedding planes", "Unknown parameter BOGUS="},
      {"layer line missing", "Nfy5=1\r\n", "", "Wrong or missing data in "},
      {"negative start", "FMIN= 1.", "FMIN=-1.", "the start frequency must be a positive number"},
      {"infinite stop", "FMAX= 6.00000000000000E+0000", "FMAX=                   +Inf",
       "the stop frequency must be a positive number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = CopyExample("microstrip_through");
    std::string text = ReadAll(project);
    const std::size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    WriteAll(project, text);

    EXPECT_NE(RunBatch(project), 0);
    EXPECT_EQ(ReadAll(project), text);
    EXPECT_FALSE(Exists("Ymicrostrip_through.Y2p"));
    EXPECT_FALSE(Exists("microstrip_through.dat"));
    EXPECT_EQ(Occurrences(stderr_, c.reason), 1) << stderr_;
    std::filesystem::remove(project);
  }
}

// A project name with a line break would break the lines of the files that name it, and one with a
// backslash would name its outputs otherwise (a backslash in a stored name ends a folder): "/R"
// refuses either before anything is computed or written, with a non-zero status.
TEST_F(HeadlessRun, ProjectNameThatCannotNameItsFilesIsRefused) {
  const struct {
    std::string name;
    const char* reason;
  } cases[] = {{"a\nb.kvx", LineBreakInNameText},
               {"p\r\nNSTEP=2\r\nq.kvx", LineBreakInNameText},
               {"a\\b.kvx", BackslashInNameText}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ShowLineBreaks(c.name));
    const std::string project = folder_.Path() + "/" + c.name;
    std::filesystem::copy_file(CopyExample("microstrip_through"), project);
    std::filesystem::remove(folder_.Path() + "/microstrip_through.kvx");
    const std::string text = ReadAll(project);
    EXPECT_NE(RunBatch(project), 0);
    EXPECT_EQ(ReadAll(project), text);
    EXPECT_NE(stderr_.find(c.reason), std::string::npos) << stderr_;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
      files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{c.name});
    std::filesystem::remove(project);
  }
}

// A project whose de-embedded results (the longest of its result files, 6 bytes longer than the
// project's name) could not be named in its folder is refused before anything is meshed or
// computed, naming that file; a name one byte shorter computes and saves every file. The hidden lock
// file, longer still, never stands in the way.
TEST_F(HeadlessRun, ProjectWhoseResultFilesCannotBeNamedIsRefusedBeforeTheRun) {
  const std::string dir = IncludeTrailingPathDelimiter(folder_.Path());
  const std::size_t limit = NameLimit(dir);
  for (const std::size_t length : {limit - 6, limit - 5, limit - 4, limit}) {
    SCOPED_TRACE(length);
    const std::string base(length - 4, 'n');
    const std::string project = dir + base + ".kvx";
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                               project);
    const std::string text = ReadAll(project);
    const int status = RunBatch(project);
    const std::string deembedded = "DeembY" + base + ".y2p";
    if (length == limit - 6) {
      EXPECT_EQ(status, 0) << stderr_;
      EXPECT_TRUE(Exists(deembedded));
      EXPECT_TRUE(Exists("Y" + base + ".Y2p"));
    } else {
      EXPECT_NE(status, 0);
      EXPECT_EQ(Occurrences(stderr_, "the name of the result file " + dir + deembedded + " would be " +
                                         std::to_string(length + 6) + " bytes long, more than the " +
                                         std::to_string(limit)),
                1)
          << stderr_;
      EXPECT_EQ(Occurrences(stderr_, "lock"), 0) << stderr_;
      EXPECT_EQ(ReadAll(project), text);
      std::vector<std::string> files;
      for (const auto& entry : std::filesystem::directory_iterator(dir))
        files.push_back(entry.path().filename().string());
      EXPECT_EQ(files, std::vector<std::string>{base + ".kvx"}); // nothing computed or written
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      std::filesystem::remove(entry.path());
  }
}

// An unattended run that logged an error has failed, even when it computed and saved: here the
// description beside the project is too large to read (a sparse file, no disk used).
TEST_F(HeadlessRun, AnErrorInTheLogMakesTheStatusNonZero) {
  const std::string project = CopyExample("microstrip_through");
  std::ofstream(folder_.Path() + "/microstrip_through.des") << "<html>";
  std::filesystem::resize_file(folder_.Path() + "/microstrip_through.des", std::uintmax_t{1} << 30);
  EXPECT_EQ(RunBatch(project), 1);
  EXPECT_EQ(Occurrences(stderr_, "Error: "), 1) << stderr_;
}

// Every line of the run's log reaches stderr once, also one logged before the computation clears
// the log, and the replaced mode counts are said.
TEST_F(HeadlessRun, EveryLogLineReachesStderrOnce) {
  const std::string project = CopyExample("microstrip_through");
  setenv("QUELMAR_CONFIG_DIR", "/dev/null/config", 1); // the recent-files list cannot be saved
  ASSERT_EQ(RunBatch(project), 0) << stderr_;
  for (const char* line :
       {"the list of recent files could not be saved",
        "The numbers of modes were set to the suggested values", "Time for Computation",
        "Raw Results (with no de-embed) have been exported", "De-embeddded Results have been exported"})
    EXPECT_EQ(Occurrences(stderr_, line), 1) << line << "\n" << stderr_;
  // "/R" saves as soon as the run ends: no result waits for a save.
  EXPECT_EQ(Occurrences(stderr_, ResultsWrittenOnSaveText), 0) << stderr_;
}

// The project "/R" computes, for the write hooks below.
std::string batchProject;
bool batchProjectChanged = false;
// Another program's edit of the project while it is computed, at the run's first output.
int ChangeProjectOnFirstOutput(const std::string& target) {
  if (target != batchProject && !batchProjectChanged) {
    batchProjectChanged = true;
    std::ofstream(batchProject, std::ios::binary | std::ios::app) << "* edited meanwhile\r\n";
  }
  return 0;
}
int FillDiskAtTheProject(const std::string& target) {
  return target == batchProject ? ENOSPC : 0;
}
// The project made read-only while it is computed (a read-only file before the run is refused
// before anything is meshed), at the run's first output.
int MakeProjectReadOnlyOnFirstOutput(const std::string& target) {
  if (target != batchProject && !batchProjectChanged) {
    batchProjectChanged = true;
    std::filesystem::permissions(batchProject, std::filesystem::perms::owner_read);
  }
  return 0;
}

// A "/R" run whose save is refused (the project changed meanwhile, the disk full, the file made
// read-only meanwhile) leaves the files beside the project as they were, and its log says the
// results were not exported: never that they were.
TEST_F(HeadlessRun, ARefusedSaveSaysTheResultsWereNotExported) {
  const struct {
    const char* name;
    WriteFaultHook hook;
  } cases[] = {{"changed meanwhile", ChangeProjectOnFirstOutput},
               {"disk full", FillDiskAtTheProject},
               {"read-only", MakeProjectReadOnlyOnFirstOutput}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    batchProject = CopyExample("microstrip_through");
    batchProjectChanged = false;
    FmEvents.Memo1.Lines.Clear();
    SetWriteFaultHook(c.hook);
    const int status = RunBatch(batchProject);
    SetWriteFaultHook(nullptr);
    EXPECT_NE(status, 0);
    EXPECT_FALSE(Exists("Ymicrostrip_through.Y2p"));
    EXPECT_FALSE(Exists("DeembYmicrostrip_through.y2p"));
    EXPECT_EQ(Occurrences(stderr_, " have been exported in "), 0) << stderr_;
    EXPECT_EQ(Occurrences(stderr_, "The results have not been exported in Ymicrostrip_through.Y2p, " +
                                       folder_.Path() +
                                       "/DeembYmicrostrip_through.y2p: the files beside "
                                       "the project are as they were"),
              1)
        << stderr_;
    std::filesystem::permissions(batchProject, std::filesystem::perms::owner_all);
    std::filesystem::remove(batchProject);
  }
}

// The project's folder, renamed while "/R" computes it, at the run's first output.
std::string renamedFrom, renamedTo;
int RenameFolderAtFirstOutput(const std::string&) {
  if (!renamedFrom.empty() && std::filesystem::exists(renamedFrom))
    std::filesystem::rename(renamedFrom, renamedTo);
  return 0;
}

// The project's folder renamed while "/R" computes it: the run still holds the lock of its outputs
// in that folder, and saves the project there with its results, whether it was named from within
// the folder or by a path the rename broke (the log then says where it was saved). Either way the
// lock's file and the run's hidden files go with the run.
TEST_F(HeadlessRun, FolderRenamedDuringTheRunKeepsItsLock) {
  for (const bool relative : {true, false}) {
    SCOPED_TRACE(relative ? "named from within the folder" : "named by its full path");
    const std::string from = folder_.Path() + "/d", to = folder_.Path() + "/e";
    std::filesystem::remove_all(to);
    std::filesystem::create_directory(from);
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                               from + "/p.kvx");
    const std::string before = ReadAll(from + "/p.kvx");
    renamedFrom = from;
    renamedTo = to;
    SetWriteFaultHook(RenameFolderAtFirstOutput);
    int status = 0;
    {
      const WorkingFolder working(relative ? from : folder_.Path());
      status = RunBatch(relative ? "p.kvx" : from + "/p.kvx");
    }
    SetWriteFaultHook(nullptr);
    renamedFrom.clear();
    ASSERT_TRUE(std::filesystem::exists(to + "/p.kvx"));
    EXPECT_EQ(status, 0) << stderr_;
    EXPECT_EQ(Occurrences(stderr_, "is being computed by another run"), 0) << stderr_;
    EXPECT_FALSE(std::filesystem::exists(from));
    EXPECT_TRUE(Exists("e/Yp.Y2p"));
    EXPECT_TRUE(Exists("e/DeembYp.y2p"));
    EXPECT_TRUE(Exists("e/p.dat"));
    EXPECT_NE(ReadAll(to + "/p.kvx"), before);
    EXPECT_NE(ReadAll(to + "/p.kvx").find("//RESULTSFILE"), std::string::npos);
    EXPECT_EQ(Occurrences(stderr_, "The folder of " + from +
                                       "/p.kvx was renamed or moved while it was computed: the project is "
                                       "saved where it is now, as " +
                                       std::filesystem::canonical(to).string() + "/p.kvx"),
              relative ? 0 : 1)
        << stderr_;
    for (const auto& entry : std::filesystem::directory_iterator(to))
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path(); // no lock, no hidden file
  }
}

// Each file the log says was exported is on disk under exactly that name (file names are case
// sensitive here: a log naming "x.y2p" for "x.Y2p" sends the user to a file that does not exist).
TEST_F(HeadlessRun, ExportedFilesAreNamedAsOnDisk) {
  const std::string project = CopyExample("open_stub_notch");
  ASSERT_EQ(RunBatch(project), 0) << stderr_;
  int named = 0;
  for (const std::string& line : FmEvents.Memo1.Lines.All()) {
    const std::size_t at = line.find(" have been exported in ");
    if (at == std::string::npos) continue;
    std::string name = line.substr(at + std::string(" have been exported in ").size());
    if (name.find('/') == std::string::npos) name = folder_.Path() + "/" + name; // relative to the project
    EXPECT_TRUE(std::filesystem::is_regular_file(name)) << line;
    ++named;
  }
  EXPECT_EQ(named, 2); // raw and de-embedded
}

// Two sweeps over different frequencies of the user's list leave six results in the store (a list
// names where results are wanted; the results at its frequencies stand whatever it holds); after a
// save and a reopen that rebuilds them from the results file, each Y is back at its own frequency.
TEST_F(HeadlessRun, ResultsOfTwoSweepsReopenAtTheirOwnFrequencies) {
  const std::string project = CopyExample("microstrip_through");
  InstallCoreWiring();
  ASSERT_TRUE(ToolBOpenClick(project));
  TComputationHost host;
  DataForm.SetCbUseFreqList(true);
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.UserFrequencyList = {1, 2, 3}; });
  ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.UserFrequencyList = {1.5, 2.5, 3.5}; });
  MarkProjectModified();
  ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
  const std::vector<double> frequencies = FrequencyList;
  ASSERT_EQ(frequencies.size(), 6u);
  std::vector<Complesso> y21;
  for (const auto& y : ListRawMatrices)
    y21.push_back(y[1][0]);
  ASSERT_TRUE(Save2Click());

  CreateResultLists();
  dialogs_.QueueAnswer(mrOk); // "Load simulation from file?"
  ASSERT_TRUE(ToolBOpenClick(project));
  ASSERT_EQ(FrequencyList.size(), frequencies.size());
  for (std::size_t k = 0; k < frequencies.size(); ++k) {
    SCOPED_TRACE(frequencies[k]);
    EXPECT_DOUBLE_EQ(FrequencyList[k], frequencies[k]);
    EXPECT_NEAR(ListRawMatrices[k][1][0].Re, y21[k].Re, 1e-9 * std::abs(y21[k].Re) + 1e-15);
    EXPECT_NEAR(ListRawMatrices[k][1][0].Im, y21[k].Im, 1e-9 * std::abs(y21[k].Im) + 1e-15);
  }
  DataForm.SetCbUseFreqList(false);
}

// A project's results and its saved file describe the same mesh. Over de-embedding on, off in
// the file, or switched off with "Automatic Deembed" before the run, and reference planes at
// 2.1 mm or none: the run has the unknown count of its saved project computed again by "/R". The
// planes are kept, and place mesh lines, only while de-embedding is on.
TEST_F(HeadlessRun, ASavedProjectComputesWithTheUnknownsOfItsResults) {
  struct Case {
    const char* name;
    bool offInFile;   // "//Options=" without the de-embedding bit
    bool switchedOff; // "Automatic Deembed" unticked after the open
    bool planes;      // both planes at 2.1 mm, else none
  };
  const Case cases[] = {{"on, planes", false, false, true},
                        {"on, none", false, false, false},
                        {"off in the file, planes", true, false, true},
                        {"off in the file, none", true, false, false},
                        {"switched off, planes", false, true, true},
                        {"switched off, none", false, true, false}};
  InstallCoreWiring();
  std::vector<int> unknowns;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = CopyExample("microstrip_through");
    std::string text = ReadAll(project);
    const char* plane = c.planes ? " 2.10000000000000E-0003" : " 0.00000000000000E+0000";
    for (const char* key : {"/DEMBL=", "/DEMBR="}) {
      const std::string committed = std::string(key) + " 2.00000000000000E-0003";
      ASSERT_NE(text.find(committed), std::string::npos);
      text.replace(text.find(committed), committed.size(), key + std::string(plane));
    }
    if (c.offInFile) text.replace(text.find("//Options= 2097680"), 18, "//Options= 2097664"); // 16 clear
    WriteAll(project, text);

    SetUnattended(false);
    ASSERT_TRUE(ToolBOpenClick(project));
    if (c.switchedOff) DataForm.SetCkAutomaticDembd(false);
    // Planes stay only while de-embedding is on, from the open or the switch on.
    const bool on = !c.offInFile && !c.switchedOff;
    EXPECT_EQ(DeEmbDistance[0], on && c.planes ? 2.1e-3 : 0.0);
    TComputationHost host;
    ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
    unknowns.push_back(NumUnknowns);
    ASSERT_TRUE(Save2Click());
    ASSERT_EQ(RunBatch(project), 0) << stderr_;
    EXPECT_EQ(NumUnknowns, unknowns.back());
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
      std::filesystem::remove(entry.path());
  }
  EXPECT_GT(unknowns[0], unknowns[1]);
  EXPECT_EQ(unknowns[2], unknowns[3]);
  EXPECT_EQ(unknowns[4], unknowns[5]);
}

// With the asymptotic approximation cached, saving writes the ".~mp" file (a 48-byte header, then
// M1 and M2 of the main structure and of each standard, 16 bytes an element) and reopening with
// the results loads it back, so the next run needs no estimation.
TEST_F(HeadlessRun, AsymptoticCacheIsSavedAndLoadedWithTheProject) {
  const std::string project = CopyExample("microstrip_through");
  InstallCoreWiring();
  ASSERT_NO_FATAL_FAILURE(ComputeAndSaveWithCache(project));
  const auto elements = [](std::uintmax_t n) { return 2 * n * n; };
  std::uintmax_t records = elements(static_cast<std::uintmax_t>(NumUnknowns));
  for (int n : NumUnknownsStd)
    records += elements(static_cast<std::uintmax_t>(n));
  const std::string mp = folder_.Path() + "/microstrip_through.~mp";
  ASSERT_TRUE(Exists("microstrip_through.~mp"));
  EXPECT_EQ(std::filesystem::file_size(mp), 48 + 16 * records);

  dialogs_.QueueAnswer(mrOk); // "Load simulation from file?"
  ASSERT_TRUE(ToolBOpenClick(project));
  EXPECT_TRUE(AsymptoticAvailable);
  EXPECT_TRUE(FileErrorText.empty()) << FileErrorText;

  // "/R" computes and saves them again; its closing rebuild of the results keeps the matrices the
  // run left in memory (the ones just saved) rather than failing to load them over themselves.
  ASSERT_EQ(RunBatch(project), 0) << stderr_;
  EXPECT_EQ(stderr_.find("Error"), std::string::npos) << stderr_;
  EXPECT_TRUE(AsymptoticAvailable);
  EXPECT_EQ(std::filesystem::file_size(mp), 48 + 16 * records);
}

// The ".~mp" goes with the results saved beside it. A save that places other results there
// (a new run, or a name taken over from another project) without writing the matrices removes
// the earlier file, so a reopen never pairs them with results computed without them; a save that
// leaves the results file as it was keeps its matrices.
TEST_F(HeadlessRun, AsymptoticCacheOfAnEarlierSaveIsNeverReadWithOtherResults) {
  struct Case {
    const char* name;
    bool rerunWithoutCache; // run again with "&Cache Asym. Info" cleared before the second save
    bool saveAs;            // second save under a name whose ".~mp" holds the first save's matrices
    bool loadAtSecondOpen;  // the results (and the matrices) are loaded before the second save
    bool cacheKept;
  };
  const Case cases[] = {
      {"new results without the cache", true, false, false, false},
      {"results saved under a name holding an earlier cache", false, true, true, false},
      {"results file unchanged", false, false, false, true},
  };
  InstallCoreWiring();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = CopyExample("microstrip_through");
    const std::string other = folder_.Path() + "/other.kvx";
    ASSERT_NO_FATAL_FAILURE(ComputeAndSaveWithCache(project));
    ASSERT_TRUE(Exists("microstrip_through.~mp"));
    std::filesystem::copy_file(folder_.Path() + "/microstrip_through.~mp", folder_.Path() + "/other.~mp");

    dialogs_.QueueAnswer(c.loadAtSecondOpen ? mrOk : mrCancel); // "Load simulation from file?"
    ASSERT_TRUE(ToolBOpenClick(project));
    EditSolverOptions([&](TSolverOptions& so) { so.KeepAsymptoticInfo = false; });
    MarkProjectModified();
    TComputationHost host;
    if (c.rerunWithoutCache) {
      ASSERT_EQ(Computation1Click(host), TComputationOutcome::Ran);
    }
    const std::string saved = c.saveAs ? other : project;
    ASSERT_TRUE(SaveFile(saved));
    EXPECT_EQ(std::filesystem::exists(ChangeFileExt(saved, ".~mp")), c.cacheKept);

    dialogs_.QueueAnswer(mrOk);
    ASSERT_TRUE(ToolBOpenClick(saved));
    EXPECT_EQ(AsymptoticAvailable, c.cacheKept);
    EXPECT_TRUE(FileErrorText.empty()) << FileErrorText;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
      std::filesystem::remove(entry.path());
  }
}

// Every name a run and its save write may be a link planted beside the project, pointing at a
// file elsewhere: each is replaced by the program's own file, and what the links point at is
// left as it was. A project without a description gets no empty ".des".
TEST_F(HeadlessRun, OutputNamesThatAreLinksAreReplacedAndTheirTargetsLeftAlone) {
  const std::string project = CopyExample("microstrip_through");
  ASSERT_EQ(RunBatch(project), 0) << stderr_;
  EXPECT_FALSE(Exists("microstrip_through.des"));
  // The run writes the results and Touchstone files always; the description, the chart settings
  // and the asymptotic file only when it has them (a link it does not write stays a link).
  const struct {
    const char* name;
    bool written;
  } names[] = {{"microstrip_through.des", false},   {"microstrip_through.dat", true},
               {"microstrip_through.~mp", false},   {"microstrip_through.gos", false},
               {"Ymicrostrip_through.Y2p", true},   {"DeembYmicrostrip_through.y2p", true},
               {"DLYmicrostrip_through.y2p", true}, {"DRYmicrostrip_through.y2p", true}};
  PrivateTempFolder elsewhere;
  for (const auto& n : names) {
    const std::string link = folder_.Path() + "/" + n.name;
    WriteAll(elsewhere.Path() + n.name, std::string("elsewhere ") + n.name);
    std::filesystem::remove(link);
    std::filesystem::create_symlink(elsewhere.Path() + n.name, link);
  }
  ASSERT_EQ(RunBatch(project), 0) << stderr_;
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    EXPECT_EQ(ReadAll(elsewhere.Path() + n.name), std::string("elsewhere ") + n.name);
    const auto status = std::filesystem::symlink_status(folder_.Path() + "/" + n.name);
    if (n.written) {
      EXPECT_TRUE(std::filesystem::is_regular_file(status));
    }
  }
}

// Stored results are taken whole or not at all: reopening with a results file cut anywhere
// rebuilds none of its frequencies and says so once; "/R" does not read them and computes afresh.
TEST_F(HeadlessRun, ResultsFileCutAnywhereLoadsNoResults) {
  const std::string project = CopyExample("microstrip_through");
  ASSERT_EQ(RunBatch(project), 0) << stderr_;
  const std::string dat = folder_.Path() + "/microstrip_through.dat";
  const std::string whole = ReadAll(dat);
  ASSERT_GT(whole.size(), 4000u);
  InstallCoreWiring();
  SetUnattended(false); // someone at the screen answers the questions of the reopening
  // Byte counts kept: none, a header record, the header, one byte short of a record, the first
  // blocks, half, one record short, one byte short.
  const std::size_t kept[] = {0, 16, 32, 47, 3084, whole.size() / 2, whole.size() - 16, whole.size() - 1};
  for (std::size_t size : kept) {
    SCOPED_TRACE(size);
    WriteAll(dat, whole.substr(0, size));
    FmEvents.Memo1.Lines.Clear();
    dialogs_.QueueAnswer(mrOk); // "Load simulation from file?"
    ASSERT_TRUE(ToolBOpenClick(project));
    EXPECT_FALSE(ProjectResults.ResultsAvailable);
    int told = 0;
    for (const std::string& line : FmEvents.Memo1.Lines.All())
      told += line == "Results from data file (.dat) not loaded";
    EXPECT_EQ(told, 1);
  }
  // A whole file rebuilds them all; "/R" over a cut one computes and saves a whole one.
  WriteAll(dat, whole);
  dialogs_.QueueAnswer(mrOk);
  ASSERT_TRUE(ToolBOpenClick(project));
  EXPECT_TRUE(ProjectResults.ResultsAvailable);
  WriteAll(dat, whole.substr(0, 3084));
  ASSERT_EQ(RunBatch(project), 0) << stderr_;
  EXPECT_EQ(ReadAll(dat).size(), whole.size());
}

// A stub whose mesh lines do not line up with its line's: the clean-up joins their halves into
// rooftops as narrow as the lines' offset (0.1 mm here), which the mesh's suggestion (60 modes
// along x, cells down to 0.2 mm) leaves out. Such a junction moves the results by a few percent
// as the cells or the modes change: the run says so, and why, once. The example as drawn, whose
// stub lies on its line's grid, says nothing.
TEST_F(HeadlessRun, AJunctionFinerThanTheModesResolveIsWarnedOf) {
  const struct {
    const char* name;
    std::string from, to;
    int warnings;
  } cases[] = {
      {"stub on the line's grid", "", "", 0},
      {"stub off the line's grid",
       "Rectangle\r\n 5.70000000000000E-0003\r\n 3.30000000000000E-0003\r\n 6.00000000000000E-0004\r\n",
       "Rectangle\r\n 5.50000000000000E-0003\r\n 3.30000000000000E-0003\r\n 1.00000000000000E-0003\r\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string project = CopyExample("open_stub_notch");
    if (!c.from.empty()) {
      std::string text = ReadAll(project);
      const std::size_t at = text.find(c.from);
      ASSERT_NE(at, std::string::npos);
      WriteAll(project, text.replace(at, c.from.size(), c.to));
    }
    FmEvents.Memo1.Lines.Clear();
    ASSERT_EQ(RunBatch(project), 0) << stderr_;
    EXPECT_EQ(Occurrences(stderr_, "Warning: the mesh lines of conductors that meet do not line up: "),
              c.warnings)
        << stderr_;
    if (c.warnings > 0) {
      EXPECT_NE(
          stderr_.find(
              "cells as narrow as 0.1 mm along x, finer than the 60 box modes along x resolve "
              "cells down to 0.2 mm (these need 120), and more modes do not settle such a junction. The "
              "results may not be converged"),
          std::string::npos)
          << stderr_;
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path()))
      std::filesystem::remove_all(entry.path());
  }
}

} // namespace
} // namespace quelmar

/*
 * Drives the automation server through its host-facing calls, with a recording project and status
 * dialog standing behind it. A typical test prepares the fake project, builds a TOrlix on it,
 * makes calls, and then checks the HRESULT, the SolutionState bits, the project's modified flag
 * and what the fakes recorded. SolutionState is the shared thread: frequency lists, loads, runs
 * and the editor set or clear its bits, and matrices are refused without results. Further tests
 * cover the sweep of stale working folders, the binding to one caller and the polling of the host
 * for termination.
 */
#include "automation/orlix_server.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "automation/host_binding.h"
#include "automation_fakes.h"

namespace quelmar {
namespace {

using test::FakeProject;
using test::FakeStatusDialog;

TEST(OrlixServer, FrequenciesRoundTripInHertzWithZeroRaisedToTheMinimum) {
  FakeProject project;
  TOrlix server(project);
  ASSERT_EQ(server.SetFrequencies(3, {0, 1e9, 2e9}), S_OK);
  // The host speaks hertz and the project gigahertz: 1e9 becomes 1. The 0 is raised to 5e-4 GHz,
  // which is why it reads back as 5e5 Hz and not as 0.
  EXPECT_EQ(project.Frequencies, (std::vector<double>{5e-4, 1, 2}));
  EXPECT_EQ(project.SweepApplied, 1);
  EXPECT_FALSE(project.Modified);
  EXPECT_EQ(server.SolutionState & SM_Frequency, SM_Frequency);
  std::int32_t count = 0;
  std::vector<double> hz;
  ASSERT_EQ(server.GetFrequencies(count, hz), S_OK);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(hz, (std::vector<double>{5e5, 1e9, 2e9}));

  // A lower top frequency replaces the list but leaves the sweep fields, and marks the project.
  ASSERT_EQ(server.SetFrequencies(1, {1e9}), S_OK);
  EXPECT_EQ(project.Frequencies, (std::vector<double>{1}));
  EXPECT_EQ(project.SweepApplied, 1);
  EXPECT_TRUE(project.Modified);
}

TEST(OrlixServer, FrequencyListsThatDoNotMatchTheirCountOrAreNoFrequenciesAreRefused) {
  FakeProject project;
  project.Frequencies = {1};
  TOrlix server(project);
  // Covers counts that disagree with the list, a negative count, and values that are negative, not
  // a number, infinite or far too large. In {1e9, 1e300} the good first entry must not be kept
  // either. 1.5e-322 Hz is positive but underflows to zero when divided by 1e9; it is refused,
  // whereas an exact 0 is raised to the minimum.
  const std::vector<std::pair<std::int32_t, std::vector<double>>> cases = {
      {3, {1e9, 2e9}}, {-1, {}},          {1, {-1e9}},    {1, {std::nan("")}},
      {1, {HUGE_VAL}}, {2, {1e9, 1e300}}, {1, {1.5e-322}}};
  for (const auto& [count, list] : cases)
    EXPECT_EQ(server.SetFrequencies(count, list), E_INVALIDARG);
  // A refusal leaves the earlier list in place and claims no frequency bit.
  EXPECT_EQ(project.Frequencies, std::vector<double>{1});
  EXPECT_EQ(server.SolutionState, 0);
}

TEST(OrlixServer, FixedAnswers) {
  FakeProject project;
  TOrlix server(project);
  std::int32_t v = 0;
  std::uint64_t size = 1;
  EXPECT_EQ(server.GetVerNumber(v), S_OK);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(server.GetSaveCapability(v), S_OK);
  EXPECT_EQ(v, 7);
  EXPECT_EQ(server.ProvaMyEMSimulator(), 12);
  EXPECT_EQ(server.CheckHeartBeat(), S_OK);
  EXPECT_EQ(server.ForceReSimulation(), S_OK);
  EXPECT_EQ(server.SetSaveMode(SM_AllTypes), S_OK);
  EXPECT_EQ(server.GetImportExtensions(), S_OK);
  EXPECT_EQ(server.GetExportExtensions(), S_OK);
  EXPECT_EQ(server.Export(), S_OK);
  EXPECT_EQ(server.SetPortExcitation(), S_OK);
  // Operations the server does not offer answer E_NOTIMPL, unlike the calls above, which succeed
  // although they have nothing to do.
  for (HRESULT hr : {server.ImportFromFile("a.kvx"), server.ExportToFile("a.kvx"), server.GetSizeMax(size),
                     server.AddPlanarTrace(), server.Add3DShape()})
    EXPECT_EQ(hr, E_NOTIMPL);
  std::vector<std::string> pages;
  EXPECT_EQ(server.GetInfoCLSID(pages), S_OK);
  EXPECT_EQ(pages, std::vector<std::string>{AboutPageClassId});
  EXPECT_EQ(TOrlix::AboutPage().Version, "Version 12.1.0");
}

TEST(PropertyPage, VersionLabelTellsTheLastUpdate) {
  TPropertyPage1 page;
  EXPECT_EQ(page.Texts.Version, "Version 12.1.0");
  EXPECT_EQ(page.Texts.ProductName, ProductNameText);
  EXPECT_EQ(page.UpdateObject(), S_OK);
  EXPECT_EQ(page.Texts.Version, "updating");
  EXPECT_EQ(page.UpdatePropertyPage(), S_OK);
  EXPECT_EQ(page.Texts.Version, "test");
}

TEST(OrlixServer, SaveVersionMarksTheProjectOnlyWhileTheEditorIsClosed) {
  FakeProject project;
  TOrlix server(project);
  // The host's current version comes first and the version to save as second; 10 and 9 differ so
  // that swapped arguments would show.
  EXPECT_EQ(server.SetSaveVersion(10, 9), S_OK);
  EXPECT_TRUE(project.Modified);
  EXPECT_EQ(server.HostCurrentVersion, 10);
  EXPECT_EQ(server.HostSaveAsVersion, 9);
}

TEST(OrlixServer, SimulateStartsTheDialogAndRecordsOnlyResultsThatExist) {
  // The state bits before and after one run. Since 3 is frequency plus geometry and 7 adds port
  // parameters, SM_PortPars is 4. The run's first flag says it was aborted, the second that
  // results exist.
  struct Case {
    TSimulationResult run;
    std::int32_t before, after;
    HRESULT hr;
  };
  // Aborted: frequency and geometry only. Finished without results (a refused run): no port
  // parameters, whatever was claimed before. Finished: port parameters added. Only the last has
  // anything to read, and only it succeeds.
  const Case cases[] = {{{true, false}, SM_Frequency | SM_PortPars, 3, E_ABORT},
                        {{false, false}, 7, 3, E_FAIL},
                        {{false, true}, SM_Frequency, 7, S_OK}};
  for (const Case& c : cases) {
    // Project and server are built anew for each case, so that bits left by one run cannot satisfy
    // the next.
    FakeProject project;
    project.Frequencies = {1, 2};
    project.NextRun = c.run;
    TOrlix server(project);
    server.SolutionState = c.before;
    FakeStatusDialog dialog;
    EXPECT_EQ(server.Simulate(&dialog), c.hr);
    EXPECT_EQ(server.SolutionState, c.after);
    ASSERT_FALSE(dialog.Calls.empty());
    // Start must come before any other dialog call. The title carries the default document name,
    // and the numbers after it are the sum, 2 as for the two frequencies, and one gauge.
    EXPECT_EQ(dialog.Calls.front(), "Start Orlix 12.1.4 Simulating untitled 2 1");
  }
}

TEST(OrlixServer, ADialogThatCannotStartEndsSimulateWithoutComputing) {
  FakeProject project;
  TOrlix server(project);
  server.SolutionState = 3;
  FakeStatusDialog dialog;
  dialog.StartResult = E_FAIL;
  // The dialog's own failure code is passed on. State 3 survives because the server gives up
  // before it touches any result bits.
  EXPECT_EQ(server.Simulate(&dialog), E_FAIL);
  EXPECT_EQ(project.Runs, 0);
  EXPECT_EQ(server.SolutionState, 3);
  EXPECT_EQ(server.Simulate(nullptr), E_INVALIDARG);
}

TEST(OrlixServer, AStructureNoRunCouldComputeIsRefusedBeforeTheRunWithItsReason) {
  FakeProject project;
  project.Frequencies = {1};
  project.Refusal = "The mesh options ask for about 4e+12 cells";
  // The prepared run would succeed, so only the refusal can explain the failure.
  project.NextRun = {false, true};
  TOrlix server(project);
  server.SolutionState = 7;
  FakeStatusDialog dialog;
  EXPECT_EQ(server.Simulate(&dialog), E_FAIL);
  EXPECT_EQ(project.Runs, 0);
  // Going from 7 to 3 drops the port parameters of an earlier run, which do not belong to the
  // refused structure.
  EXPECT_EQ(server.SolutionState, 3);
  // The dialog has to be started first, as its log is where the reason is shown; no gauge or task
  // call follows.
  ASSERT_EQ(dialog.Calls.size(), 2u);
  EXPECT_EQ(dialog.Calls[1], "AddLogText " + project.Refusal);
}

TEST(OrlixServer, AHostThatLeavesDuringARunStopsIt) {
  FakeProject project;
  project.Frequencies = {1};
  project.NextRun = {false, true}; // the run would have finished: the host left all the same
  TOrlix server(project);
  // The host disappears while Simulate is still running, so the server has to abort the run itself
  // and then overrule the run's successful result.
  project.DuringRun = [&] { server.HostGone(); };
  FakeStatusDialog dialog;
  EXPECT_EQ(server.Simulate(&dialog), E_ABORT);
  EXPECT_EQ(project.AbortedRuns, 1);
  EXPECT_EQ(server.SolutionState, 3);
  EXPECT_EQ(server.Simulate(&dialog), E_ABORT); // and none starts afterwards
  EXPECT_EQ(project.Runs, 1);
}

TEST(OrlixServer, CallsDuringARunCannotChangeWhatItWorksOn) {
  FakeProject project;
  project.Frequencies = {1};
  project.NextRun = {false, true};
  TOrlix server(project);
  FakeStatusDialog dialog;
  std::vector<HRESULT> during;
  std::int32_t out = 0;
  std::vector<std::complex<double>> y;
  project.DuringRun = [&] {
    // Braced initialisers are evaluated left to right, so the calls happen in this order. The
    // nested Simulate must be turned away before it reaches the project, or DuringRun would call
    // itself again. GetYMatrix only reads, yet is rejected too.
    during = {server.SetFrequencies(1, {1e9}),
              server.StructureDefinitionBegin(),
              server.Simulate(&dialog),
              server.SetDocName("x"),
              server.InitNew(),
              server.GetYMatrix(0, 2, y)};
    // Port count and heartbeat stay available during a run, so the host can still see that the
    // server is alive.
    EXPECT_EQ(server.GetPortCount(out), S_OK);
    EXPECT_EQ(server.CheckHeartBeat(), S_OK);
  };
  ASSERT_EQ(server.Simulate(&dialog), S_OK);
  for (HRESULT hr : during)
    EXPECT_EQ(hr, RPC_E_CALL_REJECTED);
  EXPECT_EQ(project.Runs, 1);
  EXPECT_EQ(server.SetFrequencies(1, {1e9}), S_OK); // served again afterwards
}

TEST(OrlixServer, YMatrixIsTheOneOfTheFrequencyAskedForAndArgumentsAreChecked) {
  FakeProject project;
  project.Frequencies = {1, 2, 3};
  project.Results[1] = {1, 2, 3, 4};
  project.Results[3] = {5, 6, 7, 8};
  TOrlix server(project);
  // One element of value 42, not 42 elements; it is a marker that shows whether a failing call
  // wrote to the output.
  std::vector<std::complex<double>> y{42};
  EXPECT_EQ(server.GetYMatrix(0, 2, y), E_FAIL); // no results yet
  // Claims results by hand in place of a run; until then GetYMatrix fails whatever the project
  // holds.
  server.SolutionState = 7;
  EXPECT_EQ(server.GetYMatrix(3, 2, y), E_INVALIDARG);  // index past the end
  EXPECT_EQ(server.GetYMatrix(-1, 2, y), E_INVALIDARG); // before the start
  EXPECT_EQ(server.GetYMatrix(0, 3, y), E_INVALIDARG);  // wrong port count
  EXPECT_EQ(server.GetYMatrix(1, 2, y), E_FAIL);        // 2 GHz has no result: not 3 GHz's
  EXPECT_EQ(y, std::vector<std::complex<double>>{42});  // nothing written on failure
  EXPECT_FALSE(project.Modified);
  ASSERT_EQ(server.GetYMatrix(2, 2, y), S_OK);
  EXPECT_EQ(y, (std::vector<std::complex<double>>{5, 6, 7, 8}));
  EXPECT_FALSE(project.Modified); // reading results leaves nothing to save

  std::vector<std::complex<double>> all;
  // One gap fails the whole request and leaves the output empty, since a shorter list would shift
  // later matrices to the wrong frequency. Asking for just the first frequency, below, does not
  // meet the gap.
  EXPECT_EQ(server.GetAllYMatrix(3, 2, all), E_FAIL); // the middle frequency is missing
  EXPECT_TRUE(all.empty());
  ASSERT_EQ(server.GetAllYMatrix(1, 2, all), S_OK);
  EXPECT_EQ(all, (std::vector<std::complex<double>>{1, 2, 3, 4}));
  project.Results[2] = {0, 0, 0, 0};
  // A count beyond the list is cut to its length: three frequencies of 2 x 2 values give 12.
  ASSERT_EQ(server.GetAllYMatrix(10, 2, all), S_OK);
  EXPECT_EQ(all.size(), 12u);
  EXPECT_FALSE(project.Modified);
  EXPECT_EQ(server.GetAllYMatrix(3, 1, all), E_INVALIDARG);
}

TEST(OrlixServer, PersistenceRoundTripsTheProjectBytesAndKeepsTheDirtyStateWhenAsked) {
  FakeProject project;
  // The explicit length keeps the embedded zero byte, at which a plain literal would end: 12
  // characters, the zero and 6 more make 19.
  project.ProjectText = std::string("ORLIX_11_1\r\n\0binary", 19);
  project.Modified = true;
  TOrlix server(project);
  std::ostringstream saved;
  ASSERT_EQ(server.Save(saved, false), S_OK);
  EXPECT_EQ(saved.str(), project.ProjectText);
  // S_OK means dirty and S_FALSE means nothing to save. The first Save passes false for clearing
  // the flag, so the project stays dirty.
  EXPECT_EQ(server.IsDirty(), S_OK);
  ASSERT_EQ(server.Save(saved, true), S_OK);
  EXPECT_EQ(server.IsDirty(), S_FALSE);

  project.Modified = true;
  // Both saves wrote to the same stream, which now holds the project twice; the first 19 bytes are
  // one copy.
  std::istringstream in(saved.str().substr(0, 19));
  ASSERT_EQ(server.Load(in), S_OK);
  ASSERT_EQ(project.Opened.size(), 1u);
  EXPECT_EQ(project.Opened[0], project.ProjectText);
  EXPECT_EQ(server.IsDirty(), S_FALSE);
  EXPECT_EQ(server.SolutionState & SM_Geometry, SM_Geometry);
  // The temporary copy is gone; nothing but side files would remain in the working folder.
  EXPECT_FALSE(std::filesystem::exists(server.Folder().FileFor("untitled.KVX")));

  project.SaveFails = true;
  EXPECT_EQ(server.Save(saved, true), E_FAIL);
  project.Modified = true;
  EXPECT_EQ(server.InitNew(), S_OK);
  EXPECT_EQ(server.IsDirty(), S_FALSE);
}

// A project loaded after the host's run answers as it would in a server just started: its
// geometry, no port parameters, and no frequency list unless the project brings one.
TEST(OrlixServer, ALoadedProjectClaimsNoResultsNorAListItDoesNotHold) {
  // Replaces the frequency list on opening, as a project with its own list would; an empty OwnList
  // leaves no frequencies at all.
  struct Opening : FakeProject {
    std::vector<double> OwnList; // the opened project's list
    bool OpenProject(const std::string& file) override {
      Frequencies = OwnList;
      return FakeProject::OpenProject(file);
    }
  };
  for (const bool ownList : {false, true}) {
    SCOPED_TRACE(ownList);
    Opening project;
    if (ownList) project.OwnList = {3, 4};
    TOrlix server(project);
    ASSERT_EQ(server.SetFrequencies(2, {1e9, 2e9}), S_OK);
    // Together with the frequency bit from SetFrequencies this is the state after a finished run,
    // so the load has something to withdraw.
    server.AddSolutionStateBits(SM_Geometry | SM_PortPars); // a project simulated
    std::istringstream in("ORLIX_11_1\r\n");
    ASSERT_EQ(server.Load(in), S_OK);
    std::int32_t bits = 0;
    ASSERT_EQ(server.GetSolutionState(bits), S_OK);
    EXPECT_EQ(bits, ownList ? SM_Frequency | SM_Geometry : SM_Geometry);
  }
}

// A host stream that breaks after some bytes.
class BrokenStreamBuf : public std::streambuf {
public:
  // The first call supplies five bytes and the second throws. Reads made through std::istream
  // normally turn such an exception into badbit, so the copying code sees a bad stream and not an
  // exception.
  int_type underflow() override {
    if (sent_) throw std::runtime_error("host stream broke");
    sent_ = true;
    setg(data_, data_, data_ + 5);
    return traits_type::to_int_type(data_[0]);
  }

private:
  char data_[5] = {'O', 'R', 'L', 'I', 'X'};
  bool sent_ = false;
};

// Five good bytes arrive before the break. The load must fail before OpenProject is called, keep
// the dirty flag and the state as they were, and remove the partial copy.
TEST(OrlixServer, APartlyCopiedHostStreamIsNeverOpenedAsTheProject) {
  FakeProject project;
  project.Modified = true;
  TOrlix server(project);
  BrokenStreamBuf buf;
  std::istream in(&buf);
  EXPECT_EQ(server.Load(in), E_FAIL);
  EXPECT_TRUE(project.Opened.empty());
  EXPECT_EQ(server.SolutionState, 0);
  EXPECT_EQ(server.IsDirty(), S_OK);
  EXPECT_FALSE(std::filesystem::exists(server.Folder().FileFor("untitled.KVX")));
}

TEST(OrlixServer, DocumentNamesThatCouldLeaveTheWorkingFolderAreRefused) {
  FakeProject project;
  TOrlix server(project);
  // Separators of both styles, names made only of dots, the empty name and control characters are
  // refused. Dots inside a name are harmless, so "LPF 2.4 GHz..v2" is accepted below.
  for (const char* name : {"../evil", "/etc/passwd", "a/b", "a\\b", "..", ".", "", "line\nbreak"})
    EXPECT_EQ(server.SetDocName(name), E_INVALIDARG) << name;
  EXPECT_EQ(server.DocName, "untitled");
  EXPECT_EQ(server.SetDocName("LPF 2.4 GHz..v2"), S_OK);
  EXPECT_EQ(server.DocName, "LPF 2.4 GHz..v2");
  EXPECT_TRUE(std::filesystem::is_directory(server.Folder().Path()));
  // Only the owner may read, write or enter the folder. The mask leaves the nine permission bits
  // and ignores special ones such as setgid.
  EXPECT_EQ(std::filesystem::status(server.Folder().Path()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST(OrlixServer, TheWorkingFolderGoesWithTheServer) {
  FakeProject project;
  std::string folder;
  {
    TOrlix server(project);
    folder = server.Folder().Path();
    // A file inside makes sure the destructor removes a folder that is not empty.
    std::ofstream(server.Folder().FileFor("side.dat")) << "x";
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(WorkingFolder, OnlyFoldersOfThisUsersDeadServersAreSweptAway) {
  // The process id in the name keeps test processes running side by side out of each other's
  // folders.
  const std::filesystem::path base =
      std::filesystem::temp_directory_path() / ("quelmar-sweep-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base / "elsewhere");
  std::ofstream(base / "elsewhere" / "keep") << "x";
  // A process id that names no process any more: a child that has ended and been reaped.
  const pid_t child = ::fork();
  // _exit ends the child without running exit handlers or flushing buffers copied from the parent,
  // which would print test output twice.
  if (child == 0) ::_exit(0);
  ASSERT_GT(child, 0);
  ::waitpid(child, nullptr, 0);
  // The child has been waited for, so its id is free, while the parent of this process serves as a
  // foreign id that is still running.
  const std::string dead = std::to_string(child), live = std::to_string(::getppid());
  struct Case {
    std::string name;
    enum { Folder, Link, File } kind;
    bool swept;
  };
  // A name qualifies only as prefix, numeric process id and a suffix of six characters; "toolong"
  // has seven. The link and file entries have names that do qualify, so it is their kind alone
  // that spares them.
  const Case cases[] = {
      {"quelmar-automation-" + dead + "-a1B2c3", Case::Folder, true},
      {"quelmar-automation-" + live + "-a1B2c3", Case::Folder, false},                       // still running
      {"quelmar-automation-" + std::to_string(::getpid()) + "-a1B2c3", Case::Folder, false}, // this one
      {"quelmar-automation-" + dead + "-link00", Case::Link, false},                         // not followed
      {"quelmar-automation-" + dead + "-file00", Case::File, false},
      {"quelmar-automation-" + dead + "-toolong", Case::Folder, false},
      {"quelmar-automation-x" + dead + "-a1B2c3", Case::Folder, false},
      {"quelmar-automation-a1B2c3", Case::Folder, false}, // no process id: whose it is is unknown
      {"other-" + dead + "-a1B2c3", Case::Folder, false},
  };
  for (const Case& c : cases) {
    const auto path = base / c.name;
    if (c.kind == Case::Folder) {
      std::filesystem::create_directory(path);
      std::ofstream(path / "side.dat") << "x";
    } else if (c.kind == Case::Link) {
      std::filesystem::create_directory_symlink(base / "elsewhere", path);
    } else {
      std::ofstream(path) << "x";
    }
  }
  EXPECT_EQ(RemoveStaleWorkingFolders(base.string()), 1);
  for (const Case& c : cases)
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(base / c.name)), !c.swept) << c.name;
  EXPECT_TRUE(std::filesystem::exists(base / "elsewhere" / "keep"));
  std::filesystem::remove_all(base);
}

TEST(OrlixServer, PortParametersFromTheServerEditorAreAddedAsABit) {
  FakeProject project;
  TOrlix server(project);
  server.SolutionState = 7;
  server.AddSolutionStateBits(SM_PortPars);
  // With SM_PortPars as 4, 7 | 4 stays 7, while 7 + 4 is 11, which has the 8 bit set.
  EXPECT_EQ(server.SolutionState, 7); // an addition would claim currents (8)
}

TEST(OrlixServer, OpenReportsChangesMadeInTheEditor) {
  struct EditingProject : FakeProject {
    bool edits = false;
    bool RunServerEditor() override {
      // Sets the flag as an editing session would leave it when the editor closes.
      Modified = edits;
      return true;
    }
  };
  for (bool edits : {false, true}) {
    EditingProject project;
    project.edits = edits;
    TOrlix server(project);
    std::int32_t changed = -1;
    ASSERT_EQ(server.Open(changed), S_OK);
    EXPECT_EQ(changed, edits ? SM_PortPars : 0);
    // The project ends up marked even without edits, so Open has to read the editor's flag before
    // it sets its own; otherwise it would report changes each time.
    EXPECT_TRUE(project.Modified);
    EXPECT_FALSE(server.EditorOpen());
  }
}

TEST(OrlixServer, OpenWithoutAnEditorToShowFailsAtOnceAndChangesNothing) {
  FakeProject project; // no display: RunServerEditor answers false
  TOrlix server(project);
  project.Modified = false;
  std::int32_t changed = -1;
  EXPECT_EQ(server.Open(changed), E_FAIL);
  // The output keeps its -1, so a failed Open cannot be mistaken for a session without changes.
  EXPECT_EQ(changed, -1);
  EXPECT_FALSE(project.Modified);
  EXPECT_FALSE(server.Busy());
  EXPECT_FALSE(server.EditorOpen());
}

TEST(CallerBinding, ServesTheFirstCallerOnly) {
  TCallerBinding binding;
  // An empty name is refused without taking the binding, so the next caller can still become the
  // owner.
  EXPECT_EQ(binding.Admit(""), E_ACCESSDENIED);
  EXPECT_EQ(binding.Admit(":1.42"), S_OK);
  EXPECT_EQ(binding.Admit(":1.42"), S_OK);
  EXPECT_EQ(binding.Admit(":1.43"), E_ACCESSDENIED);
  EXPECT_EQ(binding.Owner(), ":1.42");
}

TEST(TerminationPoll, AsksTheHostAtMostEveryIntervalAndTreatsFailureAsTermination) {
  FakeStatusDialog dialog;
  auto now = std::chrono::steady_clock::time_point{};
  // The clock captures now by reference, so advancing the variable moves the poll's time without
  // any waiting.
  TTerminationPoll poll(dialog, [&] { return now; });
  EXPECT_FALSE(poll.UserHasTerminated());
  now += std::chrono::milliseconds(100);
  dialog.Terminated = true;
  EXPECT_FALSE(poll.UserHasTerminated()); // not asked again yet
  // The first poll asks at once; the second, 100 ms later, repeats the remembered answer although
  // the dialog would now say otherwise.
  EXPECT_EQ(dialog.Calls.size(), 1u);
  now += TTerminationPoll::PollInterval;
  EXPECT_TRUE(poll.UserHasTerminated());
  EXPECT_EQ(dialog.Calls.size(), 2u);

  FakeStatusDialog gone;
  // The dialog's flag stays false here, so the failed call alone has to count as termination: a
  // host that no longer answers cannot cancel the run.
  gone.TerminatedResult = E_FAIL;
  TTerminationPoll lost(gone, [&] { return now; });
  EXPECT_TRUE(lost.UserHasTerminated());
}

} // namespace
} // namespace quelmar

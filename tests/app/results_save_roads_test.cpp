// The desktop's results on the roads beside open, compute, save: a Save As of results read back
// from the files, the parametric run that saves each set as a project of its own, another
// program's unattended run of the same project while the desktop's results wait for their save,
// and a save that fails. Every road goes through the program's own commands on real files.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/startup.h"
#include "design/optimizer_window.h"
#include "design/parametric_window.h"
#include "editor/edit_shape_window.h"
#include "frame_host_fixture.h"
#include "layout/shape.h"
#include "layout/state.h"
#include "output_lock_probe.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/pascal_text.h"
#include "project/closing_flow.h"
#include "project/computation_command.h"
#include "project/output_lock.h"
#include "project/project_commands.h"
#include "project/project_format.h"
#include "project/recent_files.h"
#include "project/substrate_window.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"
#include "working_folder.h"

namespace quelmar {
namespace {

// The results of the de-embedded two-port named after `base`: raw, de-embedded, two standards.
std::vector<std::string> TwoPortResults(const std::string& base) {
  return {"Y" + base + ".Y2p", "DeembY" + base + ".y2p", "DLY" + base + ".y2p", "DRY" + base + ".y2p"};
}
std::set<std::string> TwoPortResultSet(const std::string& base) {
  const std::vector<std::string> names = TwoPortResults(base);
  return {names.begin(), names.end()};
}

// The run's files waiting, hidden, for the save.
int WaitingFiles(const std::string& folder) {
  int n = 0;
  for (const auto& [name, bytes] : ReadFolder(folder, true))
    n += name.find(".~run") != std::string::npos;
  return n;
}

// Another program holding the project's lock while it lives.
class OtherProgramsLock {
public:
  explicit OtherProgramsLock(const std::string& project)
      : fd_(::open(TOutputNamesLock::LockFileName(project).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0);
  }
  ~OtherProgramsLock() { ::close(fd_); }
  OtherProgramsLock(const OtherProgramsLock&) = delete;
  OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;

private:
  int fd_;
};

class ResultsSaveRoads : public FrameHostTest {
protected:
  void TearDown() override {
    SetWriteFaultHook(nullptr);
    SetProcessMessagesHook(nullptr);
    ProgramSweepSwitches.workerLimit = 0;
    closing = false;
    FrameHostTest::TearDown();
  }
  // A copy of the de-embedded two-port example in a folder of its own, opened as the desktop opens
  // a project named on its command line.
  std::string OpenExampleIn(const std::string& folderName) {
    std::filesystem::create_directory(Path(folderName));
    const std::string project = Path(folderName + "/p.kvx");
    std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                               project);
    EXPECT_EQ(FrameRunCommandLine({project}), 0);
    return project;
  }
  // The open and its log lines about result files that are not the project's.
  std::vector<std::string> ReopenedForeignLines(const std::string& project) {
    ClearProjectModified();
    FmEvents.Memo1.Lines.Clear();
    dialogs_.QueueAnswer(mrOk); // the results are loaded
    EXPECT_TRUE(ToolBOpenClick(project));
    EXPECT_TRUE(ProjectResults.ResultsAvailable);
    return ForeignResultLines();
  }

  // A strip from the left wall to the right across the open project's box, drawn with the
  // editor's conductor tool, and a port on each end placed with its edge-port tool.
  static void DrawStripWithTwoPorts() {
    FmEditShape.SetPanelSize(505, 410);
    FmEditShape.ToolBConductorClick();
    for (const auto& [x, y] :
         {std::pair{0, Image1.Height * 2 / 5}, std::pair{Image1.Width, Image1.Height * 3 / 5}}) {
      FmEditShape.Image1MouseMove(x, y);
      FmEditShape.Image1Click();
    }
    ASSERT_EQ(ListaOggetti.size(), 1u);
    TMyShape& strip = *ListaOggetti.front();
    for (const int x : {2, strip.Width - 2}) {
      FmEditShape.ToolBAddPortClick();
      ASSERT_TRUE(FmEditShape.AddPort(strip, x, strip.Height / 2));
    }
  }

  std::string Path(const std::string& name) const { return folder_.Path() + name; }
};

// A new project drawn and computed while it is still untitled, at the program's start or after
// New, then saved: every result file is named after the project it is saved as and listed in it,
// and reopening loads them. A second new project computed and saved in the same folder leaves the
// first one's files as they were, and no file in the folder is named for no project.
TEST_F(ResultsSaveRoads, ANewProjectComputedBeforeItsFirstSaveNamesEveryResultAfterIt) {
  for (const bool atStart : {true, false}) {
    SCOPED_TRACE(atStart ? "drawn at the program's start" : "drawn after New");
    const std::string tag = atStart ? "start" : "new";
    const std::string folder = Path(tag + "/");
    std::filesystem::create_directory(folder);
    const WorkingFolder working(folder);
    if (!atStart) OpenExampleIn(tag); // New keeps its box, stack and sweep
    const FolderFiles earlier = ReadFolder(folder, false);
    for (const std::string base : {"stubline", "second"}) {
      SCOPED_TRACE(base);
      const FolderFiles before = ReadFolder(folder, false);
      ClearProjectModified();
      if (atStart && base == "stubline") {
        DataForm.EOutFileName = "Y"; // what the program's substrate window starts with
        ListaOggetti.clear();
        ListaPorte.clear();
        FmEditShape.FormCreate();
      } else {
        ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
      }
      ASSERT_EQ(ProjectFileName, folder + kUntitledProject);
      DrawStripWithTwoPorts();
      ASSERT_EQ(ListaPorte.size(), 2u);
      ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
      const std::string project = folder + base + ".kvx";
      services_.SaveName = project;
      ASSERT_TRUE(ToolBSaveClick());

      const FolderFiles after = ReadFolder(folder, false);
      for (const auto& [name, bytes] : before) {
        ASSERT_TRUE(after.contains(name)) << name;
        EXPECT_EQ(after.at(name), bytes) << name;
      }
      for (const std::string& name : TwoPortResults(base))
        EXPECT_TRUE(after.contains(name)) << name;
      EXPECT_EQ(NamedResultFiles(project), TwoPortResultSet(base));
      for (const auto& [name, bytes] : after)
        EXPECT_TRUE(earlier.contains(name) || name.find("stubline") != std::string::npos ||
                    name.find("second") != std::string::npos)
            << name << " is named for no project";
      EXPECT_EQ(ReopenedForeignLines(project), std::vector<std::string>{});
      EXPECT_EQ(ReadFolder(folder, false), after);
    }
  }
}

// A Save As into another folder takes every result file along, whether the results were
// computed since the project was opened or read back from its files by a Reopen.
TEST_F(ResultsSaveRoads, SaveAsCarriesEveryResultFileOfTheProject) {
  for (const bool reopened : {false, true}) {
    SCOPED_TRACE(reopened ? "results read back by a Reopen" : "results computed since the open");
    const std::string tag = reopened ? "reopened" : "computed";
    const std::string project = OpenExampleIn(tag);
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    FolderFiles before;
    if (reopened) {
      ASSERT_TRUE(Save2Click());
      before = ReadFolder(Path(tag), false);
      ClearProjectModified();
      const auto recent = std::find(UsedFilesList.begin(), UsedFilesList.end(), project);
      ASSERT_NE(recent, UsedFilesList.end());
      dialogs_.QueueAnswer(mrOk); // "Load results from file?"
      ASSERT_TRUE(FmMainWindow.RunCommandItem("Reopen1", static_cast<int>(recent - UsedFilesList.begin())));
      ASSERT_TRUE(ProjectResults.ResultsAvailable);
    }
    std::filesystem::create_directory(Path(tag + "-copy"));
    const std::string copy = Path(tag + "-copy/b.kvx");
    services_.SaveName = copy;
    ASSERT_TRUE(ToolBSaveClick());

    const FolderFiles saved = ReadFolder(Path(tag + "-copy"), false);
    for (std::size_t i = 0; i < 4; ++i) {
      const std::string name = TwoPortResults("b")[i];
      ASSERT_TRUE(saved.contains(name)) << name;
      if (reopened) {
        EXPECT_EQ(saved.at(name), before.at(TwoPortResults("p")[i])) << name;
      }
    }
    EXPECT_TRUE(saved.contains("b.dat"));
    EXPECT_EQ(NamedResultFiles(copy), TwoPortResultSet("b"));
    if (reopened) {
      EXPECT_EQ(ReadFolder(Path(tag), false), before);
    }
    EXPECT_EQ(ReopenedForeignLines(copy), std::vector<std::string>{});
  }
}

// A project named relative to the folder the program started in, through "." or "..", by its full
// name or through a linked folder is one project: computed, it is saved by Save, by Save As on the
// name the dialog offers (the full name, or the one in the linked folder's target) and by Exit >
// Yes during a run, never with a question about overwriting its own file, and the program closes.
TEST_F(ResultsSaveRoads, AProjectIsSavedAsItselfWhicheverWayItsNameIsSpelt) {
  const std::string real = Path("d"), link = Path("link");
  std::filesystem::create_directory(real);
  std::filesystem::create_directory(Path("e"));
  std::filesystem::create_directory_symlink(real, link);
  const std::string project = real + "/s.kvx";
  struct Spelling {
    const char* folder;  // the program's working folder, in the scratch folder
    std::string opened;  // the name on the command line
    std::string offered; // the name Save As takes; "" for the dialog's, the opened name made full
  };
  const Spelling spellings[] = {
      {"d", "s.kvx", ""}, {"d", "./s.kvx", ""},   {"e", "../d/s.kvx", ""},
      {"", project, ""},  {"", "link/s.kvx", ""}, {"", link + "/s.kvx", project},
  };
  enum class Road { Save, SaveAs, ExitDuringARun };
  // Frequency after frequency: the close comes while results wait for the save.
  ProgramSweepSwitches.workerLimit = 1;
  for (const Spelling& s : spellings)
    for (const Road road : {Road::Save, Road::SaveAs, Road::ExitDuringARun}) {
      SCOPED_TRACE(std::string(s.folder) + ": " + s.opened +
                   (road == Road::Save     ? ", Save"
                    : road == Road::SaveAs ? ", Save As"
                                           : ", Exit during a run"));
      std::filesystem::remove_all(real);
      std::filesystem::create_directory(real);
      std::filesystem::copy_file(std::string(QUELMAR_TEST_DATA) + "/../../examples/microstrip_through.kvx",
                                 project);
      const WorkingFolder working(Path(s.folder));
      ClearProjectModified();
      dialogs_.Clear();
      ASSERT_EQ(FrameRunCommandLine({s.opened}), 0);
      services_.SaveName = s.offered.empty() ? ExpandFileName(s.opened) : s.offered;
      bool closed = false;
      if (road == Road::ExitDuringARun)
        SetProcessMessagesHook([&] {
          if (closed || !SimulationRunning() || ProgressForm.OverallProgressBar.Position < 2) return;
          closed = true;
          dialogs_.QueueAnswer(mrYes); // "Current file not saved: Save now?"
          EXPECT_FALSE(FrameFormClose());
        });
      ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
      SetProcessMessagesHook(nullptr);
      if (road == Road::Save) {
        EXPECT_TRUE(Save2Click());
      } else if (road == Road::SaveAs) {
        EXPECT_TRUE(ToolBSaveClick());
      } else {
        ASSERT_TRUE(closed) << "the run ended before the close";
        EXPECT_EQ(CloseWaitsForRun(), TFmMainWindow::TCloseWait::Ready);
        EXPECT_TRUE(FrameFormClose());
        closing = false; // the next row goes on in the same program
      }
      EXPECT_FALSE(ProjectModified());
      for (const std::string& text : dialogs_.Texts())
        EXPECT_EQ(text.find("does exist: overwrite?"), std::string::npos) << text;
      EXPECT_TRUE(std::filesystem::exists(real + "/Ys.Y2p"));
      EXPECT_TRUE(NamedResultFiles(project).contains("Ys.Y2p"));
      EXPECT_EQ(WaitingFiles(real), 0);
      EXPECT_TRUE(OutputsLockFree(project));
    }
}

// A new project is offered as "Untitled.KVX" in the folder of the last project, which an earlier
// project may have been saved as. Each road that saves the new project under the offered name asks
// before it writes over that file: Cancel writes nothing and keeps the new project's work unsaved,
// OK writes it.
TEST_F(ResultsSaveRoads, ANewProjectAsksBeforeWritingOverAnEarlierProjectOfItsName) {
  OpenExampleIn("new");
  const std::string taken = Path("new/") + kUntitledProject;
  services_.SaveName = taken;
  ASSERT_TRUE(ToolBSaveClick());
  const std::string earlier = ReadFolder(Path("new"), false).at(kUntitledProject);
  const std::string question = "File " + taken + " does exist: overwrite? ";
  enum class Road { Save, SaveAs, ExitYes, NewYes };
  for (const Road road : {Road::Save, Road::SaveAs, Road::ExitYes, Road::NewYes})
    for (const int answer : {mrCancel, mrOk}) {
      SCOPED_TRACE(std::string(road == Road::Save      ? "Save"
                               : road == Road::SaveAs  ? "Save As"
                               : road == Road::ExitYes ? "Exit, Yes"
                                                       : "New, Yes") +
                   (answer == mrOk ? ", OK" : ", Cancel"));
      ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
      ASSERT_EQ(ProjectFileName, taken);
      MarkProjectModified(); // the new project's work
      dialogs_.Clear();
      if (road == Road::ExitYes || road == Road::NewYes) dialogs_.QueueAnswer(mrYes); // "Save now?"
      dialogs_.QueueAnswer(answer);
      switch (road) {
      case Road::Save:
        Save2Click();
        break;
      case Road::SaveAs:
        ToolBSaveClick();
        break;
      case Road::ExitYes:
        EXPECT_EQ(FrameFormClose(), answer == mrOk);
        closing = false;
        break;
      case Road::NewYes:
        EXPECT_EQ(FmMainWindow.RunCommand("New1") && !ProjectModified(), answer == mrOk);
        break;
      }
      const std::vector<std::string>& asked = dialogs_.Texts();
      EXPECT_NE(std::find(asked.begin(), asked.end(), question), asked.end());
      EXPECT_EQ(ProjectModified(), answer != mrOk);
      EXPECT_EQ(ReadFolder(Path("new"), false).at(kUntitledProject) == earlier, answer != mrOk);
      if (answer != mrOk) {
        EXPECT_TRUE(ListaOggetti.empty()); // still the new project
      }
      std::ofstream(taken, std::ios::binary | std::ios::trunc) << earlier;
      ClearProjectModified();
    }
}

// A new project made after a computed one claims none of its results: saved, its file counts no
// result frequencies and names no store frequencies, and reopening it finds no results file of
// another run beside it.
TEST_F(ResultsSaveRoads, ANewProjectSavedAfterAComputedOneClaimsNoResults) {
  OpenExampleIn("computed");
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_GT(ResultFrequencyCount, 0);
  dialogs_.QueueAnswer(mrNo); // "Save now?": the computed project goes unsaved
  ASSERT_TRUE(FmMainWindow.RunCommand("New1"));
  ASSERT_TRUE(ListaOggetti.empty());
  EXPECT_EQ(ResultFrequencyCount, 0);
  const std::string fresh = Path("computed/fresh.kvx");
  services_.SaveName = fresh;
  ASSERT_TRUE(ToolBSaveClick());
  const std::string saved = ReadFolder(Path("computed"), false).at("fresh.kvx");
  ProjectGeometry g;
  PascalTextReader r = PascalTextReader::FromString(saved);
  r.ReadLine();
  ASSERT_EQ(ReadProjectGeometry(r, kCurrentFileVersion, g), 0);
  EXPECT_EQ(g.Header.ResultFrequencyCount, 0);
  EXPECT_EQ(saved.find("/F="), std::string::npos) << "the computed project's frequencies";

  ClearProjectModified();
  FmEvents.Memo1.Lines.Clear();
  ASSERT_TRUE(ToolBOpenClick(fresh));
  EXPECT_EQ(ForeignResultLines(), std::vector<std::string>{});
  EXPECT_FALSE(ProjectResults.ResultsAvailable);
}

// A parametric run that saves each simulation saves each set as a project of its own, named as
// the program names it (set "Set 0" + 0 + "p.kvx", then "Set 1" + 0 + "Set 00p.kvx"), with its own results
// beside it; the project it started from keeps its files byte for byte.
TEST_F(ResultsSaveRoads, ParametricRunSavesEachSetWithItsOwnResults) {
  OpenExampleIn("sets");
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_TRUE(Save2Click());
  const std::string folder = Path("sets/");
  const FolderFiles original = ReadFolder(folder, false);
  // The desktop's parametric window runs the frame's computation command.
  DesignServices.Compute = [] { FmMainWindow.RunCommand("Computation1"); };
  FmParametric = TFmParametric{};
  FmParametric.SetList = {"Set 0:w=1;", "Set 1:w=2;"};
  FmParametric.cbAutoSave = true;
  FmParametric.BRunParametricSClick();
  DesignServices.Compute = nullptr;

  const FolderFiles after = ReadFolder(folder, false);

  for (const auto& [name, bytes] : original)
    EXPECT_EQ(after.at(name), bytes) << name;
  for (const std::string base : {"Set 00p", "Set 10Set 00p"}) {
    SCOPED_TRACE(base);
    ASSERT_TRUE(after.contains(base + ".kvx"));
    EXPECT_TRUE(after.contains(base + ".dat"));
    for (const std::string& name : TwoPortResults(base))
      EXPECT_TRUE(after.contains(name)) << name;
    EXPECT_EQ(NamedResultFiles(folder + base + ".kvx"), TwoPortResultSet(base));
    EXPECT_EQ(ReopenedForeignLines(folder + base + ".kvx"), std::vector<std::string>{});
  }
  EXPECT_EQ(WaitingFiles(folder), 0);
}

// While the desktop's results wait for its save, the lock of the project's outputs is the
// desktop's: another program's unattended run of the project is refused with its reason and
// removes nothing; the desktop's save then places its own results, which the project names. The
// desktop runs in a child process; this one is the other program.
TEST_F(ResultsSaveRoads, UnattendedRunBesideTheDesktopsWaitingResultsIsRefused) {
  const std::string project = OpenExampleIn("beside");
  const std::string folder = Path("beside/");
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_TRUE(Save2Click());
  DiscardProjectRunOutputs(); // this process now holds nothing of the project
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t desktop = ::fork();
  ASSERT_GE(desktop, 0);
  if (desktop == 0) {
    // Another sweep computed and waiting for the save.
    EditFrequencyPlan([](TFrequencyPlan& p) { p.NStep += 2; });
    const bool ran = FrameComputation1Click() == TComputationOutcome::Ran;
    char go = ran ? '1' : '0';
    if (::write(toParent[1], &go, 1) != 1 || ::read(toChild[0], &go, 1) != 1) ::_exit(2);
    const bool saved = Save2Click();
    ::_exit(ran && saved && ReopenedForeignLines(project).empty() ? 0 : 1);
  }
  char ready = 0;
  ASSERT_EQ(::read(toParent[0], &ready, 1), 1);
  EXPECT_EQ(ready, '1');
  const FolderFiles waiting = ReadFolder(folder, true);
  EXPECT_EQ(WaitingFiles(folder), 5); // two Touchstone outputs, two standards, the results file

  std::string errors;
  ::testing::internal::CaptureStderr();
  EXPECT_NE(RunHeadless(PlanStartup({project, "/R"}, false), errors), 0);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(std::string("the project ") + project + ProjectHeldReason), std::string::npos) << said;
  EXPECT_EQ(ReadFolder(folder, true), waiting);

  char go = '1';
  ASSERT_EQ(::write(toChild[1], &go, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(desktop, &status, 0), desktop);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the desktop's save or reopen failed";
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
    ::close(fd);
  EXPECT_EQ(WaitingFiles(folder), 0);
  EXPECT_TRUE(OutputsLockFree(project));
}

// Another program's unattended run computed the project again (another sweep) and saved it with
// its own results after the desktop read it, whether the desktop loaded the results the project
// named or not. The desktop's save, answered Yes, says first that it keeps no results: it names
// none (no count, no stamp, no result file), leaves the other run's files as they are, and the
// reopened project takes no results file for its own.
TEST_F(ResultsSaveRoads, SaveOverAProjectAnotherRunReplacedKeepsNoResultsItCannotName) {
  SetUnattended(false); // someone answers the questions (an earlier "/R" in this process set it)
  for (const bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "the desktop loaded the project's results" : "the desktop left them unloaded");
    const std::string tag = loaded ? "replaced-loaded" : "replaced-unloaded";
    const std::string project = OpenExampleIn(tag);
    const std::string folder = Path(tag + "/");
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    ASSERT_TRUE(Save2Click());
    if (!loaded) {
      ClearProjectModified();
      dialogs_.QueueAnswer(mrCancel); // "Load simulation from file?"
      ASSERT_TRUE(ToolBOpenClick(project));
      ASSERT_FALSE(ProjectResults.ResultsAvailable);
    }

    // The other program: its own sweep of eight frequencies, computed and saved by "/R".
    std::string text = ReadFolder(folder, false).at("p.kvx");
    const std::size_t at = text.find("NSTEP=");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find("\r\n", at) - at, "NSTEP=8");
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      std::ofstream(project, std::ios::binary) << text;
      std::string errors;
      ::_exit(RunHeadless(PlanStartup({project, "/R"}, false), errors) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(other, &status, 0), other);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other program's run failed";
    const FolderFiles others = ReadFolder(folder, false);
    ASSERT_EQ(NamedResultFiles(project), TwoPortResultSet("p"));

    dialogs_.QueueAnswer(mrYes); // "changed on disk by another program: overwrite it?"
    MarkProjectModified();
    ASSERT_TRUE(Save2Click());
    const std::vector<std::string>& asked = dialogs_.Texts();
    ASSERT_FALSE(asked.empty());
    EXPECT_NE(asked.back().find(std::string("overwrite it? ") + ResultsReplacedConsequence),
              std::string::npos)
        << asked.back();
    const std::string saved = ReadFolder(folder, false).at("p.kvx");
    EXPECT_EQ(saved.find("//RESULTSSTAMP="), std::string::npos);
    EXPECT_TRUE(NamedResultFiles(project).empty());
    ProjectGeometry g;
    PascalTextReader r = PascalTextReader::FromString(saved);
    r.ReadLine();
    ASSERT_EQ(ReadProjectGeometry(r, kCurrentFileVersion, g), 0);
    EXPECT_EQ(g.Header.ResultFrequencyCount, 0);
    const FolderFiles after = ReadFolder(folder, false);
    for (const std::string& name : TwoPortResults("p")) {
      EXPECT_EQ(after.at(name), others.at(name)) << name;
    }
    EXPECT_EQ(after.at("p.dat"), others.at("p.dat"));

    ClearProjectModified();
    FmEvents.Memo1.Lines.Clear();
    ASSERT_TRUE(ToolBOpenClick(project));
    EXPECT_EQ(ForeignResultLines(), std::vector<std::string>{});
    EXPECT_FALSE(ProjectResults.ResultsAvailable);
  }
}

// While another program holds the project's outputs, the desktop neither computes, nor saves, nor
// removes what looks left behind; once it lets go, the desktop's open removes the leftovers of a
// killed run as an unattended run does. A save whose waiting results another program removed
// fails rather than name files it did not write.
TEST_F(ResultsSaveRoads, DesktopKeepsOutOfAProjectAnotherProgramHolds) {
  const std::string project = OpenExampleIn("held");
  const std::string folder = Path("held/");
  const std::string leftover = folder + ".Yp.Y2p.~run-quelmar-ab12cd34";
  std::ofstream(leftover) << "a killed run's\r\n";
  {
    OtherProgramsLock other(project);
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Refused);
    EXPECT_EQ(dialogs_.Texts().back(), std::string(ProjectHeldText) + project + ProjectHeldReason);
    EXPECT_EQ(WaitingFiles(folder), 1);
    MarkProjectModified();
    EXPECT_FALSE(Save2Click());
    EXPECT_EQ(dialogs_.Texts().back(),
              "Error encountered while saving " + project + ": the project" + ProjectHeldReason);
    EXPECT_FALSE(std::filesystem::exists(folder + "Yp.Y2p"));
    ClearProjectModified();
    ASSERT_TRUE(ToolBOpenClick(project));
    EXPECT_TRUE(std::filesystem::exists(leftover));
  }
  ASSERT_TRUE(ToolBOpenClick(project));
  EXPECT_FALSE(std::filesystem::exists(leftover));

  // Another program removed the waiting raw results and put its own under the project's name.
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  for (const auto& [name, bytes] : ReadFolder(folder, true))
    if (name.rfind(".Yp.Y2p.~run", 0) == 0) std::filesystem::remove(folder + name);
  std::ofstream(folder + "Yp.Y2p") << "another run's\r\n";
  const FolderFiles before = ReadFolder(folder, false);
  EXPECT_FALSE(Save2Click());
  EXPECT_EQ(ReadFolder(folder, false), before);
}

// A save that fails (the folder full when the project file is written) puts every file back
// before its box tells of the failure, and holds the outputs of the name it saves to against other
// programs until then; the results still wait, and the next save places them.
int ProjectFileFull(const std::string& target) {
  return std::filesystem::path(target).extension() == ".kvx" ? ENOSPC : 0;
}

TEST_F(ResultsSaveRoads, FailedSaveRollsBackBeforeItsBox) {
  const std::string project = OpenExampleIn("full");
  const std::string folder = Path("full/");
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_TRUE(Save2Click());
  const FolderFiles old = ReadFolder(folder, false);
  EditFrequencyPlan([](TFrequencyPlan& p) { p.NStep += 2; });
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);

  for (const std::string& name : std::vector<std::string>{project, folder + "q.kvx"}) {
    SCOPED_TRACE(name);
    std::optional<FolderFiles> atBox;
    bool lockFreeAtBox = true;
    dialogs_.OnBox = [&](const std::string&) {
      atBox = ReadFolder(folder, false);
      lockFreeAtBox = OutputsLockFree(name);
    };
    services_.SaveName = name;
    SetWriteFaultHook(ProjectFileFull);
    EXPECT_FALSE(name == project ? Save2Click() : ToolBSaveClick());
    SetWriteFaultHook(nullptr);
    dialogs_.OnBox = nullptr;
    EXPECT_EQ(dialogs_.Texts().back(),
              "Error encountered while saving " + name + ": Error while writing to disk");
    ASSERT_TRUE(atBox);
    EXPECT_EQ(*atBox, old);
    EXPECT_FALSE(lockFreeAtBox);
    EXPECT_EQ(ReadFolder(folder, false), old);
    EXPECT_EQ(WaitingFiles(folder), 5);
  }
  ASSERT_TRUE(Save2Click());
  EXPECT_NE(ReadFolder(folder, false).at("Yp.Y2p"), old.at("Yp.Y2p"));
  EXPECT_EQ(WaitingFiles(folder), 0);
  EXPECT_TRUE(OutputsLockFree(project));
}

} // namespace
} // namespace quelmar

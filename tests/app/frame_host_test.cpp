// The desktop program's computation road on the window models: a project named on the command
// line opens, and the frame's "Comp&utation" runs it with the progress window, the application
// title and the message log following the run.
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "app/frame_host.h"
#include "app/program_project_services.h"
#include "config_dir_fixture.h"
#include "frame/main_window_model.h"
#include "frame/progress_form.h"
#include "frame_host_fixture.h"
#include "platform/dialogs.h"
#include "platform/events.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "program_services_scope.h"
#include "project/preferences.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "project/substrate_window.h"
#include "scripthost/script_window.h"
#include "solver/run_outputs.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {
namespace {

TEST_F(FrameHostTest, InstallsTheFrameCommandsAndTheRunPresentation) {
  EXPECT_TRUE(FmMainWindow.CommandEnabled("Computation1"));
  EXPECT_TRUE(FmMainWindow.CommandEnabled("Open1"));
  EXPECT_NE(ProgramPresentation, nullptr);
  EXPECT_NE(RunServices.Store, nullptr);
}

TEST_F(FrameHostTest, CommandLineProjectOpensAndComputationShowsTheRunInTheFrame) {
  const std::string project = CopyExample("microstrip_through");
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  EXPECT_EQ(ProjectFileName, project);
  EXPECT_FALSE(ListaPorte.empty());

  bool progressShown = false;
  std::vector<std::string> titles;
  ProgressForm.Changed = [&] { progressShown = progressShown || ProgressForm.Visible; };
  FmMainWindow.Changed = [&] {
    if (titles.empty() || titles.back() != FmMainWindow.TrayHint) titles.push_back(FmMainWindow.TrayHint);
  };
  EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);

  EXPECT_TRUE(ProjectResults.ResultsAvailable);
  EXPECT_TRUE(progressShown);
  EXPECT_FALSE(ProgressForm.Visible); // hidden again at the end
  EXPECT_FALSE(SimulationRunning());
  EXPECT_FALSE(FmMainWindow.StopPausesimulation1Visible);
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles.front(), ProcessingTitle);
  EXPECT_TRUE(std::any_of(titles.begin(), titles.end(),
                          [](const std::string& t) { return t == "Orlix: Processing 100%"; }));
  EXPECT_EQ(titles.back(), "Orlix: Done");
  const auto log = FmEvents.Memo1.Lines.All();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [](const std::string& l) { return l.rfind("Time for Computation", 0) == 0; }));
  // The log names the files the save writes, and says last that they wait for it.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
    return l == "Raw Results (with no de-embed) have been exported in Ymicrostrip_through.Y2p";
  }));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), ResultsWrittenOnSaveText);
  for (const std::string& text : dialogs_.Texts())
    EXPECT_EQ(text.find("Numerical Error"), std::string::npos);
}

// A run stopped after its first frequency keeps what it computed hidden until the save, as a whole
// run does: its log says so rather than that the files have been exported. Frequencies are computed
// side by side, so how many are done when the stop is seen depends on the machine; the sweep is long
// enough that the stop always comes before its end.
TEST_F(FrameHostTest, AStoppedRunsLogSaysItsFilesWaitForTheSave) {
  const std::string project = CopyExample("microstrip_through");
  constexpr int kSteps = 400; // 1 to 6 GHz
  {
    std::ifstream in(project, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find("NSTEP=");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, text.find("\r\n", at) - at, "NSTEP=" + std::to_string(kSteps));
    std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
  }
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  const std::filesystem::path folder = std::filesystem::path(project).parent_path();
  SetProcessMessagesHook([] {
    if (SimulationRunning() && ProjectResults.ResultsAvailable) AbortRequested = true; // the Abort button
  });
  dialogs_.QueueAnswer(mrNo); // the incomplete matrix is not used
  EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  SetProcessMessagesHook(nullptr);
  const auto log = FmEvents.Memo1.Lines.All();
  const auto has = [&log](const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  };
  // "Computation aborted at <f> GHz: the result files hold <n> frequencies", f being the n-th.
  const std::regex aborted(
      R"(Computation aborted at ([0-9.]+) GHz: the result files hold ([0-9]+) frequencies)");
  std::smatch m;
  const auto line = std::find_if(log.begin(), log.end(),
                                 [&](const std::string& l) { return std::regex_match(l, m, aborted); });
  ASSERT_NE(line, log.end());
  const int held = std::stoi(m[2].str());
  EXPECT_GE(held, 1);
  EXPECT_LT(held, kSteps);
  double stoppedAt = 0;
  const std::string at = m[1].str();
  std::from_chars(at.data(), at.data() + at.size(), stoppedAt); // not the user's locale
  EXPECT_NEAR(stoppedAt, 1.0 + 5.0 * (held - 1) / (kSteps - 1), 1e-9);
  EXPECT_TRUE(has("Raw Results (with no de-embed) of the frequencies computed before the stop wait for the "
                  "project's save, which exports them in Ymicrostrip_through.Y2p"));
  const std::string deembedded =
      "De-embeddded Results of the frequencies computed before the stop wait for the "
      "project's save, which exports them in ";
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const std::string& l) {
    return l.rfind(deembedded + folder.string(), 0) == 0 && l.ends_with("/DeembYmicrostrip_through.y2p");
  }));
  for (const std::string& line : log)
    EXPECT_EQ(line.find("have been exported"), std::string::npos) << line;
  EXPECT_FALSE(std::filesystem::exists(folder / "Ymicrostrip_through.Y2p"));
  ASSERT_TRUE(Save2Click());
  EXPECT_TRUE(std::filesystem::exists(folder / "Ymicrostrip_through.Y2p"));
  EXPECT_TRUE(std::filesystem::exists(folder / "DeembYmicrostrip_through.y2p"));
}

int FailDeembeddedWrite(const std::string& target) {
  return std::filesystem::path(target).filename().string().find("DeembY") != std::string::npos ? ENOSPC : 0;
}

// Puts `folder` back to exactly `files`.
void RestoreFolder(const std::string& folder, const FolderFiles& files) {
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (!files.contains(e.path().filename().string())) std::filesystem::remove(e.path());
  for (const auto& [name, bytes] : files)
    std::ofstream(folder + "/" + name, std::ios::binary | std::ios::trunc) << bytes;
}

// The computation's Touchstone outputs wait, with the rest of the run's results, for the save,
// which places them as one set: a run that cannot write one of them stages none.
TEST_F(FrameHostTest, ComputationPlacesItsTouchstoneOutputsAsOneSet) {
  const std::string project = CopyExample("microstrip_through");
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  const std::filesystem::path folder = std::filesystem::path(project).parent_path();
  const std::string raw = folder / "Ymicrostrip_through.Y2p",
                    deembedded = folder / "DeembYmicrostrip_through.y2p";
  const auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const auto stagedLeft = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      n += name.rfind(".Ymicrostrip", 0) == 0 || name.rfind(".DeembYmicrostrip", 0) == 0;
    }
    return n;
  };

  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  EXPECT_FALSE(std::filesystem::exists(raw));
  EXPECT_FALSE(std::filesystem::exists(deembedded));
  EXPECT_EQ(stagedLeft(), 2);
  ASSERT_TRUE(Save2Click());
  const std::string computed = read(raw);
  EXPECT_NE(computed.find("# GHZ Y RI"), std::string::npos) << computed.substr(0, 200);
  EXPECT_FALSE(read(deembedded).empty());
  EXPECT_EQ(stagedLeft(), 0);

  // An earlier run's set stands beside the project; this run cannot write its de-embedded file.
  std::ofstream(raw, std::ios::binary) << "earlier raw\r\n";
  std::ofstream(deembedded, std::ios::binary) << "earlier de-embedded\r\n";
  SetWriteFaultHook(FailDeembeddedWrite);
  EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  SetWriteFaultHook(nullptr);
  EXPECT_EQ(stagedLeft(), 0);
  ASSERT_TRUE(Save2Click());
  EXPECT_EQ(read(raw), "earlier raw\r\n");
  EXPECT_EQ(read(deembedded), "earlier de-embedded\r\n");

  EXPECT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  EXPECT_EQ(read(raw), "earlier raw\r\n");
  EXPECT_EQ(stagedLeft(), 2);
  ASSERT_TRUE(Save2Click());
  EXPECT_EQ(read(raw), computed);
  EXPECT_NE(read(deembedded), "earlier de-embedded\r\n");
  EXPECT_EQ(stagedLeft(), 0);
}

// A desktop run of a saved, computed project changes nothing beside it until the project is
// saved: closing without saving leaves every file as the last save wrote it, and the reopen finds
// its results its own.
TEST_F(FrameHostTest, DesktopRunClosedWithoutSavingLeavesTheSavedResultsAsTheyWere) {
  const std::string project = CopyExample("microstrip_through");
  const std::string folder = std::filesystem::path(project).parent_path().string();
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_TRUE(Save2Click());
  const FolderFiles saved = ReadFolder(folder, true);
  for (const char* name :
       {"Ymicrostrip_through.Y2p", "DeembYmicrostrip_through.y2p", "microstrip_through.dat"})
    ASSERT_TRUE(saved.contains(name)) << name;
  const FolderFiles visible = ReadFolder(folder, false);

  // Unchanged, and with a sweep of other frequencies.
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed sweep" : "unchanged");
    dialogs_.QueueAnswer(mrOk); // the results file is loaded
    ASSERT_TRUE(ToolBOpenClick(project));
    if (changed) EditFrequencyPlan([](TFrequencyPlan& p) { p.NStep += 2; });
    ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
    EXPECT_EQ(ReadFolder(folder, false), visible);
    dialogs_.QueueAnswer(mrNo); // "Current file not saved: Save now?"
    ASSERT_TRUE(FrameFormClose());
    EXPECT_EQ(ReadFolder(folder, true), saved);
    ClearProjectModified(); // the program starts afresh

    FmEvents.Memo1.Lines.Clear();
    dialogs_.QueueAnswer(mrOk);
    ASSERT_TRUE(ToolBOpenClick(project));
    EXPECT_TRUE(ProjectResults.ResultsAvailable);
    EXPECT_EQ(ForeignResultLines(), std::vector<std::string>{});
  }
}

// The desktop's save of a run's results killed at any of its renames (kill -9, a power cut):
// reopened, the folder holds the old project with the old results or the new project with the new
// ones, never a mix. A child process saves and dies at rename k; another one reopens.
int RenamesBeforeKill = 0;
int KillAtRename(const std::string&) {
  if (--RenamesBeforeKill == 0) ::raise(SIGKILL);
  return 0;
}

TEST_F(FrameHostTest, DesktopSaveKilledAtAnyRenameReopensWithOldOrNewResults) {
  const std::string project = CopyExample("microstrip_through");
  const std::string folder = std::filesystem::path(project).parent_path().string();
  ASSERT_EQ(FrameRunCommandLine({project}), 0);
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  ASSERT_TRUE(Save2Click());
  const FolderFiles old = ReadFolder(folder, false);
  // A sweep of other frequencies, computed and waiting for the save.
  EditFrequencyPlan([](TFrequencyPlan& p) { p.NStep += 2; });
  ASSERT_EQ(FrameComputation1Click(), TComputationOutcome::Ran);
  const FolderFiles staged = ReadFolder(folder, true);
  ASSERT_EQ(ReadFolder(folder, false), old);
  const std::vector<std::string> results = {"Ymicrostrip_through.Y2p", "DeembYmicrostrip_through.y2p",
                                            "microstrip_through.dat"};

  bool completed = false;
  for (int k = 1; !completed && k < 40; ++k) {
    SCOPED_TRACE("killed at rename " + std::to_string(k));
    RestoreFolder(folder, staged);
    const pid_t saver = ::fork();
    ASSERT_GE(saver, 0);
    if (saver == 0) {
      RenamesBeforeKill = k;
      SetRenameFaultHook(KillAtRename);
      ::_exit(Save2Click() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(saver, &status, 0), saver);
    completed = WIFEXITED(status);
    if (completed) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    // The reopen, in a process of its own so that this one keeps the run's results for the next
    // try: it puts back what the killed save left and tells of results not the project's.
    const pid_t opener = ::fork();
    ASSERT_GE(opener, 0);
    if (opener == 0) {
      ClearProjectModified(); // a program started afresh
      FmEvents.Memo1.Lines.Clear();
      dialogs_.QueueAnswer(mrCancel); // the results are not loaded: only their files are checked
      const bool opened = ToolBOpenClick(project);
      ::_exit(opened && ForeignResultLines().empty() ? 0 : 1);
    }
    ASSERT_EQ(::waitpid(opener, &status, 0), opener);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reopen told of results not its own";
    const FolderFiles now = ReadFolder(folder, false);
    const bool oldProject = now.at("microstrip_through.kvx") == old.at("microstrip_through.kvx");
    if (!completed) {
      EXPECT_TRUE(oldProject);
    }
    for (const std::string& name : results) {
      ASSERT_TRUE(now.contains(name)) << name;
      if (oldProject)
        EXPECT_EQ(now.at(name), old.at(name)) << name;
      else
        EXPECT_NE(now.at(name), old.at(name)) << name;
    }
    for (const auto& e : std::filesystem::directory_iterator(folder))
      EXPECT_EQ(e.path().filename().string().find(".~old"), std::string::npos) << e.path();
  }
  EXPECT_TRUE(completed);
}

TEST_F(FrameHostTest, ClosingAsksToSaveWritesThePreferencesAndRemovesTheRunsTemporaries) {
  const std::string folder = folder_.Path();
  const auto exists = [](const std::string& path) { return std::filesystem::exists(path); };
  // What a run leaves for the save: its current distribution and a de-embedding standard.
  std::vector<std::string> temporaries;
  const auto leaveRunTemporaries = [&] {
    ProjectFileName = folder + "p.kvx";
    DataFileName = folder + "p.dat";
    DataForm.EOutFileName = "Yp";
    ProjectRunOutputs.Current.Hidden = NewRunCurrentFileName(ProjectFileName);
    temporaries = {ProjectRunOutputs.Current.Hidden, folder + "TmpDLYp.y2p"};
    for (const std::string& name : temporaries) {
      std::ofstream(name) << "run\n";
      RegisterRunTemporaryFile(name);
    }
    MarkProjectModified();
  };
  leaveRunTemporaries();

  // Cancel keeps the program open; the preferences are written on every road.
  dialogs_.QueueAnswer(mrCancel);
  EXPECT_FALSE(FmMainWindow.FormClose());
  EXPECT_TRUE(exists(PreferencesFilePath()));
  EXPECT_TRUE(exists(temporaries[0]));

  // Yes saves through the file dialog: the run's results move to the chosen name.
  services_.SaveName = folder + "kept.kvx";
  dialogs_.QueueAnswer(mrYes);
  EXPECT_TRUE(FmMainWindow.FormClose());
  EXPECT_TRUE(exists(folder + "kept.kvx"));
  EXPECT_TRUE(exists(folder + "kept.dat"));
  EXPECT_FALSE(ProjectModified());

  // No gives the unsaved results up, and their temporary files with them.
  leaveRunTemporaries();
  dialogs_.QueueAnswer(mrNo);
  EXPECT_TRUE(FmMainWindow.FormClose());
  for (const std::string& name : temporaries)
    EXPECT_FALSE(exists(name)) << name;
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>(3, "Current file not saved: Save now?"));
}

// A script window with typed, unsaved text is asked about as the project is: Cancel keeps the
// program (and the text), No lets it go.
TEST_F(FrameHostTest, ClosingAsksAboutAnUnsavedUntitledScriptWindow) {
  ClearProjectModified();
  TPlainScriptEditor editor;
  TEditForm form(editor);
  editor.Type({"program typed;", "begin", "  { an hour of work }", "end."});
  dialogs_.QueueAnswer(mrCancel);
  EXPECT_FALSE(FmMainWindow.FormClose());
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{"Save changes to Untitled?"});
  EXPECT_EQ(editor.Lines()[2], "  { an hour of work }");
  dialogs_.QueueAnswer(mrNo);
  EXPECT_TRUE(FmMainWindow.FormClose());
}

} // namespace
} // namespace quelmar

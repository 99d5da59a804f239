#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>

#include "layer_stack_edit.h"
#include "layout/cells.h"
#include "platform/message_log.h"
#include "project/result_file_stamps.h"
#include "project_env.h"
#include "run_verdict.h"
#include "solver/current_file.h"
#include "solver/run_outputs.h"
#include "target_kinds.h"

namespace quelmar::testing_project {
namespace {

using SaveOpen = ProjectFilesTest;

// The geometry part of a project file text: everything before the solver-settings section.
std::string GeometryPart(const std::string& text) {
  return text.substr(0, text.find("* starting section"));
}

TEST_F(SaveOpen, RichProjectSavesAndReopensByteForByte) {
  const std::string original = RichProjectFile(Path("rich.kvx"));
  Write(Path("rich.kvx"), original);
  MarkProjectModified();
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  EXPECT_FALSE(ProjectModified());
  EXPECT_EQ(ProjectFileName, Path("rich.kvx"));
  EXPECT_EQ(DataForm.EOutFileName, "Yrich");
  EXPECT_EQ(ListaOggetti.size(), 4u);
  EXPECT_EQ(ListaPorte.size(), 7u);
  EXPECT_EQ(FmVariables.ValueListEditor1.size(), 4u);
  EXPECT_EQ(FmOptimizer.GridVariables.size(), 5u);
  EXPECT_EQ(LayerNames[3], "substrate");
  EXPECT_TRUE(DataForm.CkSaveMatrix);

  ASSERT_TRUE(SaveFile(Path("again.kvx")));
  const std::string saved = Read(Path("again.kvx"));
  EXPECT_EQ(GeometryPart(saved), GeometryPart(original));
  EXPECT_EQ(ProjectFileName, Path("again.kvx"));
  EXPECT_EQ(DataForm.EOutFileName, "Yagain");
  // Both names are in the recent list, and in its file.
  ASSERT_EQ(UsedFilesList.size(), 2u);
  EXPECT_EQ(Read(HistoryFilePath()), Path("rich.kvx") + "\r\n" + Path("again.kvx") + "\r\n");
  // A file the program wrote reopens and saves to the same bytes, settings section included.
  ASSERT_TRUE(OpenFile(Path("again.kvx")));
  ASSERT_TRUE(SaveFile(Path("third.kvx")));
  EXPECT_EQ(Read(Path("third.kvx")), saved);
}

// Nothing of the previous project's mesh, standards or planes survives into the opened one.
TEST_F(SaveOpen, OpenedProjectStartsFromAFreshLayout) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  ListaJx.push_back(std::make_unique<TElListaJx>());
  ListaPorteDL.push_back(std::make_unique<TEdgePort>());
  VDimx[0] = 3;
  SideHasPorts = {true, true, false, false};
  StdLength = {0.002, 0.002, 0, 0};
  SuggestedModesX = SuggestedModesZ = 40;
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  EXPECT_TRUE(ListaJx.empty());
  EXPECT_TRUE(ListaPorteDL.empty());
  EXPECT_EQ(VDimx[0], 0);
  EXPECT_EQ(SideHasPorts, (std::array<bool, 4>{}));
  EXPECT_EQ(StdLength, (std::array<double, 4>{}));
  EXPECT_EQ(SuggestedModesX + SuggestedModesZ, 0);
  EXPECT_EQ(ListaOggetti.size(), 4u);
}

// A new project saves the optimizer's start values: goal points "1, 2", goal and weight "1.0",
// Simplex, 100 iterations, tolerance "1e-2", Y, the current simulation, "Meas>Goal", "Mag",
// no dB, de-embedded, not referred to the port.
TEST_F(SaveOpen, NewProjectSavesTheOptimizerStartValues) {
  FmOptimizer = TFmOptimizer{};
  ClearVariableModels();
  const std::string text = ProjectFileText(services_);
  EXPECT_NE(text.find("//Table of variables and optimization\r\n0\r\n0\r\n1, 2\r\n1.0\r\n1.0\r\n0\r\n100\r\n"
                      "1e-2\r\n0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n"),
            std::string::npos);
}

int DiskFull(const std::string&) {
  return ENOSPC;
}

// A save that fails keeps the work and the old file, and its box says why, as every writer's does:
// a folder that does not exist, a file where the folder should be, a read-only file, a full disk.
TEST_F(SaveOpen, FailedSaveKeepsTheWorkAndTheOldFile) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  const std::string before = Read(Path("rich.kvx"));
  Write(Path("plain"), "not a folder");
  Write(Path("kept.kvx"), "kept");
  std::filesystem::permissions(Path("kept.kvx"), std::filesystem::perms::owner_read);
  const struct {
    std::string target;
    WriteFaultHook hook;
    const char* reason;
  } cases[] = {{Path("missing/p.kvx"), nullptr, "Path not found"},
               {Path("plain/p.kvx"), nullptr, "Path not found"},
               {Path("kept.kvx"), nullptr, "the file is read-only"},
               {Path("full.kvx"), DiskFull, "Error while writing to disk"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    MarkProjectModified();
    dialogs_.Clear();
    SetWriteFaultHook(c.hook);
    EXPECT_FALSE(SaveFile(c.target));
    SetWriteFaultHook(nullptr);
    EXPECT_TRUE(ProjectModified());
    EXPECT_EQ(ProjectFileName, Path("rich.kvx"));
    EXPECT_EQ(dialogs_.Texts(),
              std::vector<std::string>{"Error encountered while saving " + c.target + ": " + c.reason});
    EXPECT_EQ(UsedFilesList.size(), 1u);
  }
  EXPECT_EQ(Read(Path("rich.kvx")), before);
  EXPECT_EQ(Read(Path("kept.kvx")), "kept");
  EXPECT_FALSE(std::filesystem::exists(Path("full.kvx")));
}

// Saved as each kind of thing at the name: a regular file is written over and a link replaced (what
// it leads to stays as it was); a FIFO, a socket, a folder or a device is refused with a message
// that says so and left as it was, and the project stays modified and named as before.
TEST_F(SaveOpen, SaveLeavesWhatIsNotARegularFileAsItWas) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  const std::string target = Path("t.kvx");
  for (const TTargetRow& row : TargetKinds()) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(OpenFile(Path("rich.kvx")));
    if (const std::string why = MakeTarget(row.Kind, target); !why.empty()) {
      std::cout << row.Name << " skipped: " << why << "\n";
      continue;
    }
    const std::string before = TargetIdentity(target);
    MarkProjectModified();
    dialogs_.Clear();
    EXPECT_EQ(SaveFile(target), row.Written);
    if (row.Written) {
      EXPECT_FALSE(std::filesystem::is_symlink(target));
      EXPECT_EQ(GeometryPart(Read(target)), GeometryPart(Read(Path("rich.kvx"))));
    } else {
      const std::string text =
          "Error encountered while saving " + target + ": " + target + " is not a regular file";
      EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{text});
      EXPECT_EQ(TargetIdentity(target), before);
      EXPECT_TRUE(ProjectModified());
      EXPECT_EQ(ProjectFileName, Path("rich.kvx"));
    }
    if (row.Kind == TTargetKind::Link) {
      EXPECT_EQ(Read(target + ".target"), "old");
    }
    RemoveTarget(target);
  }
}

// Another program (an unattended run that computed and saved newer results) replaced the project
// file since the desktop read it: a save under that name asks first, and No, or an unattended
// save, writes nothing at all, side files included. Once the user says Yes, or the file is the one
// this program last wrote, the save goes through without a question.
TEST_F(SaveOpen, SaveAsksBeforeWritingOverAFileChangedOnDisk) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  ASSERT_TRUE(OpenFile(Path("rich.kvx"), services_));
  const std::string newer = Read(Path("rich.kvx")) + "//RESULTS OF ANOTHER RUN\r\n";
  Write(Path("rich.kvx"), newer);
  for (const bool unattended : {false, true}) {
    SCOPED_TRACE(unattended);
    SetUnattended(unattended);
    dialogs_.Clear();
    services_.Calls.clear();
    if (!unattended) dialogs_.QueueAnswer(mrNo);
    EXPECT_FALSE(Save2Click(services_));
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    EXPECT_NE(dialogs_.Texts()[0].find("changed on disk"), std::string::npos);
    EXPECT_EQ(Read(Path("rich.kvx")), newer);
    EXPECT_EQ(services_.Count("SaveDescription rich.des") + services_.Count("SaveGraphicSettings rich.gos"),
              0);
  }
  SetUnattended(false);
  dialogs_.Clear();
  dialogs_.QueueAnswer(mrYes);
  EXPECT_TRUE(Save2Click(services_));
  EXPECT_NE(Read(Path("rich.kvx")), newer);
  dialogs_.Clear();
  EXPECT_TRUE(Save2Click(services_));
  EXPECT_TRUE(dialogs_.Texts().empty());
  // Saved under another name, the project asks about that file from then on.
  EXPECT_TRUE(SaveFile(Path("other.kvx"), services_));
  Write(Path("other.kvx"), newer);
  EXPECT_FALSE(Save2Click(services_));
  EXPECT_EQ(Read(Path("other.kvx")), newer);
}

// Names and texts go into the project file one a line: a project name with a CR, LF or NUL is
// neither opened nor saved, and a name or expression of the solver-settings section that holds an
// LF fails the save before anything is written, so no line of it ever reads back as a key of its own.
TEST_F(SaveOpen, NamesWithLineBreaksNeverReachTheProjectFile) {
  const std::string good = RichProjectFile(Path("rich.kvx"));
  Write(Path("rich.kvx"), good);
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  // A backslash would be taken for a folder's end in the names of the project's outputs.
  const struct {
    std::string name;
    const char* reason;
  } names[] = {{"a\nb.kvx", LineBreakInNameText},
               {"p\r\nNSTEP=2\r\nq.kvx", LineBreakInNameText},
               {"c\rd.kvx", LineBreakInNameText},
               {std::string("e\0f.kvx", 7), LineBreakInNameText},
               {"g\\h.kvx", BackslashInNameText}};
  for (const auto& [name, reason] : names) {
    SCOPED_TRACE(ShowLineBreaks(name));
    if (name.find('\0') == std::string::npos) Write(Path(name), good);
    dialogs_.Clear();
    EXPECT_FALSE(OpenFile(Path(name)));
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    EXPECT_NE(dialogs_.Texts()[0].find(reason), std::string::npos);
    EXPECT_EQ(ProjectFileName, Path("rich.kvx"));

    const std::string target = Path("saved_" + name);
    MarkProjectModified();
    dialogs_.Clear();
    EXPECT_FALSE(SaveFile(target));
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    EXPECT_EQ(dialogs_.Texts()[0],
              "Error encountered while saving " + ShowLineBreaks(target) + ": " + reason);
    EXPECT_TRUE(ProjectModified());
    EXPECT_EQ(ProjectFileName, Path("rich.kvx"));
    EXPECT_EQ(UsedFilesList.size(), 1u);
  }
  // Texts of the section: a port's excitation, a layer's expression.
  const std::string eps = EpsExpr[2];
  const auto injections = std::vector<std::function<void(bool)>>{
      [](bool on) { ListaPorte[0]->ExpAmplitude = on ? "1\r\nNSTEP=2" : "1"; },
      [eps](bool on) { EditLayerStack([&](TLayerStack& s) { s.EpsExpr[2] = on ? "w\nNSUBS=3" : eps; }); },
  };
  std::size_t listed = 0;
  for (const auto& inject : injections) {
    SCOPED_TRACE(listed++);
    const std::string before = Read(Path("rich.kvx"));
    inject(true);
    MarkProjectModified();
    dialogs_.Clear();
    EXPECT_FALSE(SaveFile(Path("rich.kvx")));
    ASSERT_EQ(dialogs_.Texts().size(), 1u);
    EXPECT_EQ(dialogs_.Texts()[0].rfind("Error encountered while saving " + Path("rich.kvx") +
                                            ": a name or expression holds a line break: ",
                                        0),
              0u)
        << dialogs_.Texts()[0];
    EXPECT_EQ(Read(Path("rich.kvx")), before);
    EXPECT_TRUE(ProjectModified());
    inject(false);
    EXPECT_TRUE(SaveFile(Path("rich.kvx")));
  }
  // A typed output name is refused too.
  EXPECT_FALSE(DataForm.SetEOutFileName("Ya\nb"));
  EXPECT_EQ(DataForm.EOutFileName, "Yrich");
}

TEST_F(SaveOpen, RefusedOrBrokenFilesLeaveTheOpenProjectAsItWas) {
  const std::string good = RichProjectFile(Path("rich.kvx"));
  Write(Path("rich.kvx"), good);
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  Write(Path("newer.kvx"), "ORLIX_12_0\r\n" + good.substr(good.find('\n') + 1));
  Write(Path("other.kvx"), "Something\r\n");
  Write(Path("blank.kvx"), "ORLIX_11_1 \r\n" + good.substr(good.find('\n') + 1));
  Write(Path("short.kvx"), good.substr(0, good.size() / 2));
  struct Case {
    std::string file;
    std::string message;
    std::string errorText;
  };
  const Case cases[] = {
      {"newer.kvx",
       "File belongs to a newer version of ORLIX; unable to handle " + Path("newer.kvx") + " (ORLIX_12_0)",
       "Not loaded"},
      {"other.kvx", "Wrong format or version" + Path("other.kvx") + " (Something)", "Not loaded"},
      {"blank.kvx",
       "File belongs to a newer version of ORLIX; unable to handle " + Path("blank.kvx") + " (ORLIX_11_1 )",
       "Not loaded"},
      {"short.kvx", "Error encountered while reading " + Path("short.kvx"), ""},
      {"absent.kvx", "Unable to open " + Path("absent.kvx") + ": " + IOErrorMessage(IoCode::kFileNotFound),
       ""},
      // Refused at once: reading a FIFO would wait for a writer for ever.
      {"pipe.kvx", "Unable to open " + Path("pipe.kvx") + ": not a regular file", ""},
  };
  ASSERT_EQ(::mkfifo(Path("pipe.kvx").c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    MarkProjectModified();
    dialogs_.Clear();
    FileErrorText.clear();
    EXPECT_FALSE(OpenFile(Path(c.file)));
    EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{c.message});
    EXPECT_EQ(FileErrorText, c.errorText);
    EXPECT_EQ(ProjectFileName, Path("rich.kvx"));
    EXPECT_TRUE(ProjectModified());
    EXPECT_EQ(ListaOggetti.size(), 4u);
    EXPECT_EQ(FmVariables.ValueListEditor1.size(), 4u);
    EXPECT_EQ(UsedFilesList.size(), 1u);
  }
  EXPECT_EQ(GeometryPart(ProjectFileText(services_)), GeometryPart(good));
}

// Open and Save As reach the dialogs, the windows around the project and the side files only
// through the services they are handed, in the order the flows need them.
TEST_F(SaveOpen, OpenAndSaveAsAskTheServicesHandedIn) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  Write(Path("rich.des"), "{\\rtf1 }");
  services_.OpenName = Path("rich.kvx");
  ASSERT_TRUE(ToolBOpenClick("", services_));
  EXPECT_EQ(services_.Calls,
            (std::vector<std::string>{"ChooseOpenName", "SaveModifiedDocuments", "ResetProjectWindows",
                                      "ClearDescription", "UpdateVariables", "UpdateShapesOnVariables",
                                      "SectionHost", "ShowInterpolationSettings", "LayoutLoaded",
                                      "DisableResultCommands", "LoadDescription rich.des",
                                      "LoadGraphicSettings rich.gos", "AutoRunScripts"}));
  services_.Calls.clear();
  services_.SaveName = Path("saved.kvx");
  ASSERT_TRUE(ToolBSaveClick(services_));
  EXPECT_EQ(services_.Calls, (std::vector<std::string>{"ChooseSaveName", "EmbeddedMode", "AnimationPending",
                                                       "SaveGraphicSettings saved.gos", "EmbeddedMode",
                                                       "SaveDescription saved.des", "EmbeddedMode",
                                                       "CollectInterpolationSettings"}));
  EXPECT_EQ(ProjectFileName, Path("saved.kvx"));
}

TEST_F(SaveOpen, SavePromptThatDoesNotSaveStopsTheOpenCommand) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  MarkProjectModified();
  ListaOggetti.push_back(std::make_unique<TMyShape>());
  services_.OpenName = Path("rich.kvx");
  // The save dialog is cancelled, then the save fails.
  dialogs_.QueueAnswer(mrYes);
  EXPECT_FALSE(ToolBOpenClick("", services_));
  services_.SaveName = Path("no/x.kvx");
  dialogs_.QueueAnswer(mrYes);
  EXPECT_FALSE(ToolBOpenClick("", services_));
  EXPECT_EQ(services_.Count("ChooseOpenName"), 0);
  EXPECT_TRUE(ProjectModified());
  EXPECT_EQ(ListaOggetti.size(), 1u);
  // A save that goes through lets the command go on.
  services_.SaveName = Path("mine.kvx");
  dialogs_.QueueAnswer(mrYes);
  EXPECT_TRUE(ToolBOpenClick("", services_));
  EXPECT_EQ(services_.Count("ChooseOpenName"), 1);
  EXPECT_EQ(ListaOggetti.size(), 4u);
  EXPECT_TRUE(FileExists(Path("mine.kvx")));
}

TEST_F(SaveOpen, SaveAsQuestions) {
  Write(Path("taken.kvx"), "old");
  services_.SaveName = Path("taken.kvx");
  dialogs_.QueueAnswer(mrCancel);
  EXPECT_FALSE(ToolBSaveClick(services_));
  EXPECT_EQ(dialogs_.Texts(),
            std::vector<std::string>{"File " + Path("taken.kvx") + " does exist: overwrite? "});
  EXPECT_EQ(Read(Path("taken.kvx")), "old");
  dialogs_.QueueAnswer(mrOk);
  ASSERT_TRUE(ToolBSaveClick(services_));
  // Under its own name no question; an older format with results asks before saving.
  dialogs_.Clear();
  FileVersion = 12;
  ResultFrequencyCount = 3;
  dialogs_.QueueAnswer(mrCancel);
  EXPECT_FALSE(ToolBSaveClick(services_));
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{"The active file belongs to a previous version of "
                                                       "ORLIX; available results may be lost. Continue? "});
}

TEST_F(SaveOpen, SaveAsksForANameOnlyWhenUntitledAndWarnsOfAnOlderFormatWithResults) {
  Write(Path("taken.kvx"), "old");
  services_.SaveName = Path("taken.kvx");
  const std::string overwrite = "File " + Path("taken.kvx") + " does exist: overwrite? ";
  const std::string older =
      "The active file belong to a previous version of Orlix; available results may be lost. "
      "Continue? ";
  ProjectFileName = Path("Untitled.KVX");
  FileVersion = 12;
  ResultFrequencyCount = 0;
  dialogs_.QueueAnswer(mrCancel);
  EXPECT_FALSE(Save2Click(services_));
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{overwrite});
  EXPECT_EQ(Read(Path("taken.kvx")), "old");
  // An older format without results: no second question.
  dialogs_.Clear();
  dialogs_.QueueAnswer(mrOk);
  ASSERT_TRUE(Save2Click(services_));
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{overwrite});
  EXPECT_EQ(services_.Count("ChooseSaveName"), 2);
  // Named now: no dialog, no overwrite question; with results of an older format, Save's own
  // question.
  dialogs_.Clear();
  ProjectFileName = Path("taken.kvx");
  FileVersion = 12;
  ProjectResults.ResultsAvailable = true;
  ResultFrequencyCount = 3;
  dialogs_.QueueAnswer(mrCancel);
  EXPECT_FALSE(Save2Click(services_));
  EXPECT_EQ(services_.Count("ChooseSaveName"), 2);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{older});
  ProjectResults.ResultsAvailable = false;
  ResultFrequencyCount = 0;
}

TEST_F(SaveOpen, ResultsAndStandardsMoveToTheSavedName) {
  EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
  ProjectResults.ResultsAvailable = true; // as a finished run of this project leaves them
  TRunVerdictForTests::SetResultsValid(true);
  // A run of the untitled project left its current distribution and the left and top
  // standards (the run names them ".Y<n>p"; their port counts differ).
  ProjectFileName = Path("Untitled.KVX");
  DataFileName = Path("Untitled.dat");
  ProjectRunOutputs.Current.Hidden = Path(".Untitled.tmp.~run1");
  Write(ProjectRunOutputs.Current.Hidden, "currents");
  // A plain ".tmp" of the project's name belongs to some other run: never taken.
  Write(Path("Untitled.tmp"), "another run");
  ProjectRunOutputs.Standards[0].Hidden = Path(".TmpDLYUntitled.Y2p.~runab12cd34");
  ProjectRunOutputs.Standards[2].Hidden = Path(".TmpDTYUntitled.Y4p.~runab12cd34");
  Write(ProjectRunOutputs.Standards[0].Hidden, "standard");
  Write(ProjectRunOutputs.Standards[2].Hidden, "top standard");
  // Standards in sight under the run's old names belong to no run of this program: never taken.
  Write(Path("TmpDRYUntitled.Y2p"), "someone else's");
  ASSERT_TRUE(SaveFile(Path("a.kvx")));
  EXPECT_EQ(Read(Path("a.dat")), "currents");
  EXPECT_FALSE(FileExists(Path(".Untitled.tmp.~run1")));
  EXPECT_EQ(Read(Path("Untitled.tmp")), "another run");
  EXPECT_TRUE(ProjectRunOutputs.Current.Hidden.empty());
  EXPECT_EQ(DataFileName, Path("a.dat"));
  EXPECT_EQ(Read(Path("DLYa.y2p")), "standard");
  EXPECT_EQ(Read(Path("DTYa.y4p")), "top standard");
  EXPECT_FALSE(FileExists(Path(".TmpDLYUntitled.Y2p.~runab12cd34")));
  EXPECT_FALSE(FileExists(Path("DRYa.y2p")));
  for (const TRunOutputFile& standard : ProjectRunOutputs.Standards)
    EXPECT_TRUE(standard.Hidden.empty()) << standard.Hidden;

  // Save As copies results and standards to the new name and keeps the old ones.
  ASSERT_TRUE(SaveFile(Path("b.kvx")));
  EXPECT_EQ(Read(Path("b.dat")), "currents");
  EXPECT_EQ(Read(Path("a.dat")), "currents");
  EXPECT_EQ(Read(Path("DLYb.y2p")), "standard");
  EXPECT_TRUE(FileExists(Path("DLYa.y2p")));
  EXPECT_EQ(DataFileName, Path("b.dat"));

  // A standard whose copy fails stays where it is, and the log says so, naming the user's file.
  ProjectRunOutputs.Standards[0].Hidden = Path(".TmpDLYb.y2p.~runab12cd34");
  Write(ProjectRunOutputs.Standards[0].Hidden, "new standard");
  ASSERT_EQ(system(("mkdir -p '" + Path("c/DLYc.y2p") + "'").c_str()), 0);
  ASSERT_TRUE(SaveFile(Path("c/c.kvx")));
  EXPECT_FALSE(SaveSideFilesComplete);
  EXPECT_EQ(Read(Path(".TmpDLYb.y2p.~runab12cd34")), "new standard");
  EXPECT_NE(FmEvents.Memo1.Lines.IndexOf("Error: the de-embedding standard " + Path("c/DLYc.y2p") +
                                         " is not a regular file"),
            -1);
}

TEST_F(SaveOpen, OpenOffersStoredResultsAndNeverRunsScriptsUnasked) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  Write(Path("rich.dat"), "currents");
  services_.AutoRun = {"/x/auto.pas"};
  ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx"), services_));
  // No answers queued: each question takes its default, Cancel and No.
  EXPECT_EQ(dialogs_.Texts(),
            (std::vector<std::string>{"A previously computed data file, linked to the structure "
                                      "being opened, does exist:Load simulation from file?",
                                      "Execute script /x/auto.pas"}));
  EXPECT_EQ(services_.Count("RunResultsFromFile"), 0);
  EXPECT_EQ(services_.Count("RunScript auto.pas"), 0);
  EXPECT_EQ(DataFileName, Path("rich.dat"));
  // Unattended: no question, no script.
  SetUnattended(true);
  dialogs_.Clear();
  dialogs_.QueueAnswer(mrYes);
  ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx"), services_));
  for (const std::string& text : dialogs_.Texts())
    EXPECT_EQ(text.find("Execute script"), std::string::npos);
  EXPECT_EQ(services_.Count("RunScript auto.pas"), 0);
}

// The header of a results file with one unknown, the rich project's seven ports and a stamp.
std::string ResultsFile(std::uint64_t stamp) {
  std::string bytes;
  AppendRecord(bytes, 1, 1);
  AppendRecord(bytes, 7, static_cast<double>(stamp));
  return bytes;
}

// After an edit of the structure the results of the last run are not its own: they are marked
// out of date, and a save writes the changed project without them, saying so.
TEST_F(SaveOpen, ResultsOfTheStructureBeforeAnEditAreNotSavedWithIt) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  const auto run = [&](int n) {
    ProjectResults.ResultsAvailable = true; // as a finished run leaves them
    TRunVerdictForTests::SetResultsValid(true);
    ResultFrequencyCount = 3;
    ProjectRunOutputs.ResultsStamp = 4242;
    ProjectRunOutputs.Current.Hidden = Path(".rich.tmp.~run" + std::to_string(n));
    Write(ProjectRunOutputs.Current.Hidden, ResultsFile(4242));
  };
  struct Case {
    const char* edit;
    void (*apply)();
  };
  const Case cases[] = {
      {"layout", [] { MarkProjectModified(StaleAll); }},
      {"stack",
       [] {
         EditLayerStack([](TLayerStack& ls) { ls.HLayer[2] *= 2; });
         MarkProjectModified(StaleResults | StaleFileVersion);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::remove(Path("rich.dat").c_str());
    run(++n);
    EXPECT_FALSE(ResultsOutOfDate()) << c.edit;
    c.apply();
    EXPECT_TRUE(ResultsOutOfDate()) << c.edit;
    FmEvents.Memo1.Lines.Clear();
    ASSERT_TRUE(SaveFile(Path("rich.kvx"))) << c.edit;
    EXPECT_FALSE(FileExists(Path("rich.dat"))) << c.edit;
    EXPECT_EQ(Read(Path("rich.kvx")).find("//RESULTSSTAMP="), std::string::npos) << c.edit;
    EXPECT_EQ(
        FmEvents.Memo1.Lines.All(),
        std::vector<std::string>{"The results of the last computation do not match the changed structure: " +
                                 Path("rich.kvx") + " is saved without them"});
    dialogs_.Clear();
    ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx")));
    EXPECT_EQ(ResultFrequencyCount, 0) << c.edit;
    EXPECT_TRUE(dialogs_.Texts().empty()) << c.edit; // no offer of results to load
  }
  // Results of the structure as it is are saved as before.
  run(++n);
  ASSERT_TRUE(SaveFile(Path("rich.kvx")));
  EXPECT_TRUE(FileExists(Path("rich.dat")));
}

TEST_F(SaveOpen, ProjectNamesOnlyTheResultsFileThatHoldsItsResults) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  ASSERT_GT(ResultFrequencyCount, 0);
  const std::string offer = "A previously computed data file, linked to the structure being opened, does "
                            "exist:Load simulation from file?";
  const auto logged = [](const std::string& start) {
    for (const std::string& line : FmEvents.Memo1.Lines.All())
      if (line.rfind(start, 0) == 0) return true;
    return false;
  };

  // A run left its results file waiting: the save moves it and the project names its stamp.
  ProjectResults.ResultsAvailable = true; // as a finished run leaves them
  TRunVerdictForTests::SetResultsValid(true);
  ProjectRunOutputs.ResultsStamp = 4242;
  ProjectRunOutputs.Current.Hidden = Path(".rich.tmp.~run1");
  Write(ProjectRunOutputs.Current.Hidden, ResultsFile(4242));
  ASSERT_TRUE(SaveFile(Path("rich.kvx")));
  EXPECT_NE(Read(Path("rich.kvx")).find("\r\n//RESULTSSTAMP=4242\r\n"), std::string::npos);
  ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx")));
  EXPECT_EQ(ProjectRunOutputs.ResultsStamp, 4242u);
  EXPECT_EQ(dialogs_.Texts(), std::vector<std::string>{offer});

  // A results file of another run (left by a save cut short, or a failed write) is not offered.
  Write(Path("rich.dat"), ResultsFile(77));
  dialogs_.Clear();
  ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx")));
  EXPECT_TRUE(dialogs_.Texts().empty());
  EXPECT_TRUE(logged("The results file " + Path("rich.dat") + " does not belong to this project"));

  // Nor is a missing one silently skipped.
  std::remove(Path("rich.dat").c_str());
  ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx")));
  EXPECT_TRUE(logged("The results file " + Path("rich.dat") + " of this project is missing"));

  // Opening another project gives unsaved results up: their file is never saved as the new one's.
  ProjectRunOutputs.Current.Hidden = Path(".rich.tmp.~run2");
  Write(ProjectRunOutputs.Current.Hidden, ResultsFile(5));
  RegisterRunTemporaryFile(ProjectRunOutputs.Current.Hidden);
  ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx")));
  EXPECT_FALSE(FileExists(Path(".rich.tmp.~run2")));
  EXPECT_TRUE(ProjectRunOutputs.Current.Hidden.empty());

  // Results that no file holds (the run could not write it): the project names none, and an old
  // file beside it is recognised as not its own.
  Write(Path("rich.dat"), ResultsFile(4242));
  ProjectResults.ResultsAvailable = true;
  TRunVerdictForTests::SetResultsValid(true);
  ProjectRunOutputs.ResultsStamp = 0;
  ASSERT_TRUE(SaveFile(Path("rich.kvx")));
  EXPECT_EQ(Read(Path("rich.kvx")).find("//RESULTSSTAMP="), std::string::npos);
  dialogs_.Clear();
  ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx")));
  EXPECT_TRUE(dialogs_.Texts().empty());
}

// A Touchstone output of a run, waiting for the save under a hidden name.
void StageOutput(const std::string& name, const std::string& text) {
  const std::string hidden = RunHiddenName(name);
  ASSERT_EQ(SaveFileAtomically(hidden, text), 0) << hidden;
  ProjectRunOutputs.Staged.push_back({hidden, name});
}

// An unattended run's output set goes into place as one: staged Touchstone files, then the results
// file, the project last. A save that fails at any rename (a full disk) puts back the files placed
// before the failure: the old project reopens with all of its own results, and nothing is told.
int FailingRename = 0; // errno for the rename over failingTarget
std::string failingTarget;
int FailRenameOver(const std::string& target) {
  return target == failingTarget ? FailingRename : 0;
}

TEST_F(SaveOpen, OutputSetCutShortAtAnyRenameKeepsThePreviousResults) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  const std::vector<std::string> touchstone = {"Yrich.Y2p", "DeembYrich.y2p"};
  // One run's outputs, all staged and waiting for the save.
  const auto stageRun = [&](int run) {
    for (const std::string& name : touchstone)
      StageOutput(Path(name), "! run " + std::to_string(run) + " " + name + "\r\n");
    ProjectResults.ResultsAvailable = true; // as a finished run leaves them
    TRunVerdictForTests::SetResultsValid(true);
    ProjectRunOutputs.ResultsStamp = 1000 + static_cast<std::uint64_t>(run);
    ProjectRunOutputs.Current.Hidden = Path(".rich.tmp.~run" + std::to_string(run));
    Write(ProjectRunOutputs.Current.Hidden, ResultsFile(ProjectRunOutputs.ResultsStamp));
  };
  const auto reopenLog = [&] {
    FmEvents.Memo1.Lines.Clear();
    EXPECT_TRUE(ToolBOpenClick(Path("rich.kvx")));
    std::vector<std::string> told;
    for (const std::string& line : FmEvents.Memo1.Lines.All())
      if (line.find("does not belong to this project") != std::string::npos) told.push_back(line);
    return told;
  };

  stageRun(1);
  ASSERT_TRUE(SaveFile(Path("rich.kvx")));
  const std::string saved = Read(Path("rich.kvx"));
  EXPECT_NE(saved.find("\r\n//RESULTSFILE="), std::string::npos);
  EXPECT_NE(saved.find(" Yrich.Y2p\r\n"), std::string::npos);
  EXPECT_TRUE(ProjectRunOutputs.Staged.empty());
  EXPECT_EQ(Read(Path("Yrich.Y2p")), "! run 1 Yrich.Y2p\r\n");
  EXPECT_TRUE(reopenLog().empty());

  int run = 1;
  for (const char* target : {"Yrich.Y2p", "DeembYrich.y2p", "rich.dat", "rich.kvx"}) {
    SCOPED_TRACE(target);
    // Each case starts from a complete set of its own.
    stageRun(++run);
    ASSERT_TRUE(SaveFile(Path("rich.kvx")));
    const std::string before = Read(Path("rich.kvx"));
    const int saved = run;
    stageRun(++run);
    failingTarget = Path(target);
    FailingRename = ENOSPC;
    SetRenameFaultHook(FailRenameOver);
    EXPECT_FALSE(SaveFile(Path("rich.kvx")) && SaveSideFilesComplete);
    SetRenameFaultHook(nullptr);
    DiscardStagedRunOutputs();
    DiscardRunTemporaryFiles();
    EXPECT_EQ(Read(Path("rich.kvx")), before);
    for (const std::string& name : touchstone)
      EXPECT_EQ(Read(Path(name)), "! run " + std::to_string(saved) + " " + name + "\r\n");
    EXPECT_EQ(Read(Path("rich.dat")), ResultsFile(1000 + static_cast<std::uint64_t>(saved)));
    EXPECT_TRUE(reopenLog().empty());
  }
}

// What stands at `path`, a link's own text and what it leads to included: equal before and after a
// save that failed when every name was put back as it was.
std::string NameAsItStands(const std::string& path) {
  std::string state = TargetIdentity(path);
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    const std::filesystem::path text = std::filesystem::read_symlink(path, ec);
    std::string bytes;
    (void)ReadFileBytes(path, bytes);
    state += " -> " + text.string() + " holding " + bytes;
  } else if (std::filesystem::is_regular_file(path, ec)) {
    std::string bytes;
    (void)ReadFileBytes(path, bytes);
    state += " holding " + bytes;
  }
  return state;
}

// A save that fails puts every name back as it stood, links included: the raw results the user made
// a link to a shared copy in another folder are that same link again (its text and inode, never
// followed, the copy untouched). With each kind of thing at the left standard's name in turn, the
// save fails at that name (what no save replaces) or, past every result file, at the project's
// own rename.
TEST_F(SaveOpen, FailedSavePutsEveryNameBackAsItStoodLinksIncluded) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
  std::filesystem::create_directory(Path("shared"));
  const std::string raw = Path("Yrich.Y2p"), standard = Path("DLYrich.y2p");
  const std::vector<std::string> names = {raw, Path("DeembYrich.y2p"), standard, Path("rich.dat"),
                                          Path("rich.kvx")};
  const auto stageRun = [&](int run) {
    const std::string tag = "! run " + std::to_string(run) + "\r\n";
    StageOutput(raw, tag);
    StageOutput(Path("DeembYrich.y2p"), tag);
    const std::string written = Path("TmpDLYrich.Y2p");
    ProjectRunOutputs.Standards[0] = {RunHiddenName(written), written};
    Write(ProjectRunOutputs.Standards[0].Hidden, tag);
    ProjectResults.ResultsAvailable = true; // as a finished run leaves them
    TRunVerdictForTests::SetResultsValid(true);
    ProjectRunOutputs.ResultsStamp = 1000 + static_cast<std::uint64_t>(run);
    ProjectRunOutputs.Current.Hidden = RunHiddenName(Path("rich.tmp"));
    Write(ProjectRunOutputs.Current.Hidden, ResultsFile(ProjectRunOutputs.ResultsStamp));
  };
  int run = 0;
  for (const TTargetRow& row : TargetKinds()) {
    SCOPED_TRACE(row.Name);
    stageRun(++run);
    ASSERT_TRUE(SaveFile(Path("rich.kvx")));
    // The raw results, a link to a shared copy elsewhere; the standard's name, the row's kind.
    std::filesystem::rename(raw, Path("shared/Yrich.Y2p"));
    std::filesystem::create_symlink("shared/Yrich.Y2p", raw);
    RemoveTarget(standard);
    if (const std::string why = MakeTarget(row.Kind, standard); !why.empty()) {
      std::cout << row.Name << " skipped: " << why << "\n";
      std::filesystem::remove(raw);
      std::filesystem::rename(Path("shared/Yrich.Y2p"), raw);
      continue;
    }
    std::map<std::string, std::string> before;
    for (const std::string& name : names)
      before[name] = NameAsItStands(name);
    stageRun(++run);
    failingTarget = Path("rich.kvx");
    FailingRename = row.Written ? ENOSPC : 0;
    SetRenameFaultHook(FailRenameOver);
    EXPECT_FALSE(SaveFile(Path("rich.kvx")));
    SetRenameFaultHook(nullptr);
    DiscardStagedRunOutputs();
    DiscardRunTemporaryFiles();
    for (const std::string& name : names)
      EXPECT_EQ(NameAsItStands(name), before[name]) << name;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      EXPECT_EQ(entry.path().filename().string().find(".~old"), std::string::npos) << entry.path();
    std::filesystem::remove(raw);
    std::filesystem::rename(Path("shared/Yrich.Y2p"), raw);
    RemoveTarget(standard);
  }
}

// A file naming result files many times over (10,000 names, one of them 10,001 times) opens
// with each file looked at once and tells of them in a bounded number of log lines.
TEST_F(SaveOpen, ManyResultFileLinesAreToldInABoundedNumberOfLogLines) {
  std::string text = RichProjectFile(Path("rich.kvx"));
  ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
  for (int i = 0; i < 10000; ++i)
    text += "//RESULTSFILE=0123456789abcdef Yrich.y" + std::to_string(i + 3) + "p\r\n";
  for (int i = 0; i < 10001; ++i)
    text += "//RESULTSFILE=0123456789abcdef Yrich.Y2p\r\n";
  Write(Path("rich.kvx"), text);
  FmEvents.Memo1.Lines.Clear();
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  std::vector<std::string> told;
  for (const std::string& line : FmEvents.Memo1.Lines.All())
    if (line.find("result file") != std::string::npos) told.push_back(line);
  ASSERT_EQ(told.size(), kMaxForeignResultLines + 1);
  EXPECT_EQ(told.front(), "The result file " + Path("Yrich.y3p") + " of this project is missing");
  EXPECT_EQ(told.back(), "... and 9981 more result files of this project missing or changed");
}

// A save killed at any of its renames (kill -9, a power cut) leaves a project whose results are
// there: the child process saves and dies at rename k; the folder then reopens either as the old
// project with the old results or as the new one with the new results, never a mix, and with
// nothing of the save left over. Every other run refuses its de-embedding: the de-embedded file of
// the run before goes with the new results, and comes back with the old ones.
int RenamesBeforeKill = 0;
int KillAtRename(const std::string&) {
  if (--RenamesBeforeKill == 0) ::raise(SIGKILL);
  return 0;
}

// Saves `project` in a child process that dies at the save's k-th rename; true when the save
// ended before that rename (it made fewer).
bool SaveInAChildKilledAtRename(const std::string& project, int k) {
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    RenamesBeforeKill = k;
    SetRenameFaultHook(KillAtRename);
    SaveFile(project);
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) throw std::runtime_error("waitpid failed");
  return WIFEXITED(status);
}

TEST_F(SaveOpen, SaveKilledAtAnyRenameReopensWithTheResultsItsProjectNames) {
  // A name of 229 characters or more leaves no room for the backups' mark: their names are
  // shortened, and must still be known after the kill.
  for (const std::string& base : {std::string("rich"), std::string(229, 'r')}) {
    SCOPED_TRACE(base.size());
    const std::string project = Path(base + ".kvx");
    Write(project, RichProjectFile(project));
    ASSERT_TRUE(OpenFile(project));
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
    const std::vector<std::string> touchstone = {"Y" + base + ".Y2p", "DeembY" + base + ".y2p",
                                                 "DLY" + base + ".y2p"};
    // Every other run's de-embedding is refused: its save removes the earlier de-embedded file.
    const auto deembedded = [](int run) { return run % 2 == 1; };
    const auto stageRun = [&](int run) {
      const auto text = [&](const std::string& name) {
        return "! run " + std::to_string(run) + " " + name + "\r\n";
      };
      StageOutput(Path(touchstone[0]), text(touchstone[0]));
      if (deembedded(run)) StageOutput(Path(touchstone[1]), text(touchstone[1]));
      ProjectRunOutputs.Standards[0].Hidden =
          Path(".TmpDLY" + base + ".Y2p.~run" + std::to_string(10000000 + run));
      Write(ProjectRunOutputs.Standards[0].Hidden, text(touchstone[2]));
      ProjectResults.ResultsAvailable = true; // as a finished run leaves them
      TRunVerdictForTests::SetResultsValid(true);
      ProjectRunOutputs.ResultsStamp = 1000 + static_cast<std::uint64_t>(run);
      ProjectRunOutputs.Current.Hidden = Path("." + base + ".tmp.~run" + std::to_string(run));
      Write(ProjectRunOutputs.Current.Hidden, ResultsFile(ProjectRunOutputs.ResultsStamp));
    };
    stageRun(1);
    ASSERT_TRUE(SaveFile(project));
    int run = 1;
    bool completed = false;
    for (int k = 1; !completed && k < 20; ++k) {
      SCOPED_TRACE("killed at rename " + std::to_string(k));
      const std::string before = Read(project);
      const int saved = run;
      stageRun(++run);
      completed = SaveInAChildKilledAtRename(project, k);
      // What this process staged is gone with the killed one's save (moved, or left hidden).
      DiscardStagedRunOutputs();
      DiscardRunTemporaryFiles();
      FmEvents.Memo1.Lines.Clear();
      ASSERT_TRUE(ToolBOpenClick(project));
      const std::string reopened = Read(project);
      const int named = reopened == before ? saved : run;
      if (!completed) {
        EXPECT_EQ(reopened, before);
      }
      for (const std::string& name : touchstone) {
        if (name == touchstone[1] && !deembedded(named)) {
          EXPECT_FALSE(FileExists(Path(name)));
          continue;
        }
        EXPECT_EQ(Read(Path(name)), "! run " + std::to_string(named) + " " + name + "\r\n") << name;
      }
      EXPECT_EQ(Read(Path(base + ".dat")), ResultsFile(1000 + static_cast<std::uint64_t>(named)));
      for (const std::string& line : FmEvents.Memo1.Lines.All())
        EXPECT_EQ(line.find("does not belong to this project"), std::string::npos) << line;
      for (const auto& entry : std::filesystem::directory_iterator(dir_))
        EXPECT_EQ(entry.path().filename().string().find(".~old"), std::string::npos) << entry.path();
      run = named; // the next save starts from what reopened
      ProjectRunOutputs.ResultsStamp = 1000 + static_cast<std::uint64_t>(named);
    }
    EXPECT_TRUE(completed);
  }
}

// The same with the raw results a link to a shared copy elsewhere: a save killed at any rename
// reopens, when its project is still the old one, with that same link at the name (its text and
// inode), the copy untouched, and nothing of the save left over.
TEST_F(SaveOpen, SaveKilledAtAnyRenamePutsALinkBackWithTheOldProject) {
  const std::string project = Path("rich.kvx"), raw = Path("Yrich.Y2p");
  Write(project, RichProjectFile(project));
  ASSERT_TRUE(OpenFile(project));
  std::filesystem::create_directory(Path("shared"));
  const auto stageRun = [&](int run) {
    StageOutput(raw, "! run " + std::to_string(run) + "\r\n");
    ProjectResults.ResultsAvailable = true; // as a finished run leaves them
    TRunVerdictForTests::SetResultsValid(true);
    ProjectRunOutputs.ResultsStamp = 1000 + static_cast<std::uint64_t>(run);
    ProjectRunOutputs.Current.Hidden = RunHiddenName(Path("rich.tmp"));
    Write(ProjectRunOutputs.Current.Hidden, ResultsFile(ProjectRunOutputs.ResultsStamp));
  };
  stageRun(1);
  ASSERT_TRUE(SaveFile(project));
  std::filesystem::rename(raw, Path("shared/Yrich.Y2p"));
  std::filesystem::create_symlink("shared/Yrich.Y2p", raw);
  const std::string link = NameAsItStands(raw);
  bool completed = false;
  for (int k = 1; !completed && k < 20; ++k) {
    SCOPED_TRACE("killed at rename " + std::to_string(k));
    const std::string before = Read(project);
    stageRun(k + 1);
    completed = SaveInAChildKilledAtRename(project, k);
    DiscardStagedRunOutputs();
    DiscardRunTemporaryFiles();
    ASSERT_TRUE(ToolBOpenClick(project));
    if (!completed) {
      EXPECT_EQ(Read(project), before);
      EXPECT_EQ(NameAsItStands(raw), link);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      EXPECT_EQ(entry.path().filename().string().find(".~old"), std::string::npos) << entry.path();
  }
  EXPECT_TRUE(completed);
  EXPECT_EQ(Read(Path("shared/Yrich.Y2p")), "! run 1\r\n");
}

// Save As after a run that is not saved yet: everything the run left waiting (Touchstone
// outputs, standard, results file) goes under the new name, in the new project's folder, and the
// previous project keeps its own saved results byte for byte. The new project reopens with them.
TEST_F(SaveOpen, SaveAsAfterARunPlacesItsResultsUnderTheNewNameOnly) {
  EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
  const auto stageRun = [&](const std::string& base, int run) {
    const auto text = [&](const std::string& name) { return "! run " + std::to_string(run) + " " + name; };
    for (const std::string prefix : {"Y", "DeembY"}) {
      const std::string ext = prefix == "Y" ? ".Y2p" : ".y2p";
      StageOutput(Path(prefix + base + ext), text(prefix + ext));
    }
    ProjectRunOutputs.Standards[0] = {Path(".TmpDLY" + base + ".Y2p.~run" + std::to_string(20000000 + run)),
                                      Path("TmpDLY" + base + ".Y2p")};
    Write(ProjectRunOutputs.Standards[0].Hidden, text("DLY.y2p"));
    ProjectResults.ResultsAvailable = true; // as a finished run leaves them
    TRunVerdictForTests::SetResultsValid(true);
    ProjectRunOutputs.ResultsStamp = 1000 + static_cast<std::uint64_t>(run);
    ProjectRunOutputs.Current = {Path("." + base + ".tmp.~run" + std::to_string(run)), Path(base + ".dat")};
    Write(ProjectRunOutputs.Current.Hidden, ResultsFile(ProjectRunOutputs.ResultsStamp));
  };
  const auto folderBytes = [&](const std::string& folder) {
    std::map<std::string, std::string> bytes;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.is_regular_file()) bytes[entry.path().filename().string()] = Read(entry.path().string());
    return bytes;
  };
  struct Case {
    const char* newName; // relative to the test folder
    const char* newBase;
  };
  const Case cases[] = {{"copy.kvx", "copy"}, {"other/copy.kvx", "copy"}, {"other/rich.kvx", "rich"}};
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newName);
    std::filesystem::remove_all(Path("other"));
    std::filesystem::create_directory(Path("other"));
    // The previous project, saved with the results of a first run.
    Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
    ASSERT_TRUE(OpenFile(Path("rich.kvx")));
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
    stageRun("rich", ++run);
    ASSERT_TRUE(SaveFile(Path("rich.kvx")));
    ASSERT_TRUE(SaveSideFilesComplete);
    const int saved = run;
    ASSERT_EQ(Read(Path("Yrich.Y2p")), "! run " + std::to_string(saved) + " Y.Y2p");
    const auto before = folderBytes(dir_);

    // A second run, then Save As.
    stageRun("rich", ++run);
    const std::string name = Path(c.newName);
    ASSERT_TRUE(SaveFile(name));
    EXPECT_TRUE(SaveSideFilesComplete);
    const std::string folder = ExtractFilePath(name), base = c.newBase;
    const std::string ran = "! run " + std::to_string(run) + " ";
    EXPECT_EQ(Read(folder + "Y" + base + ".Y2p"), ran + "Y.Y2p");
    EXPECT_EQ(Read(folder + "DeembY" + base + ".y2p"), ran + "DeembY.y2p");
    EXPECT_EQ(Read(folder + "DLY" + base + ".y2p"), ran + "DLY.y2p");
    EXPECT_EQ(Read(folder + base + ".dat"), ResultsFile(1000 + static_cast<std::uint64_t>(run)));
    // The previous project's files, nothing added beside them and nothing hidden left behind.
    if (folder != dir_) {
      EXPECT_EQ(folderBytes(dir_), before);
    } else {
      auto now = folderBytes(dir_);
      for (const auto& [file, bytes] : before)
        EXPECT_EQ(now[file], bytes) << file;
      for (const auto& [file, bytes] : now)
        EXPECT_TRUE(before.count(file) || file.find(base) != std::string::npos) << file;
    }
    for (const auto& [file, bytes] : folderBytes(folder))
      EXPECT_NE(file.front(), '.') << file;

    // Both reopen with their own results and nothing foreign.
    for (const std::string& project : {name, Path("rich.kvx")}) {
      FmEvents.Memo1.Lines.Clear();
      dialogs_.Clear();
      ASSERT_TRUE(ToolBOpenClick(project));
      EXPECT_EQ(dialogs_.Texts().size(), 1u) << project; // the offer of its results
      for (const std::string& line : FmEvents.Memo1.Lines.All())
        EXPECT_EQ(line.find("result"), std::string::npos) << project << ": " << line;
    }
  }
}

// Another project saved as a project's file replaces it: the result files that project named, each
// while it holds what was named (its sum, the results file's stamp), go with it, read-only or not,
// and so does the asymptotic information of its results; the log names each. A file it did not
// name, one whose bytes changed since, and a link at such a name stay, and so does every file beside
// a project never computed, beside a file that is no project, and beside a name with no project
// file (whose ".~mp" goes, as with any Save As to a new name).
TEST_F(SaveOpen, SaveAsOverAnotherProjectsFileTakesAwayOnlyTheResultsItNamed) {
  const std::vector<std::string> files = {"DLYrich.y2p", "DeembYrich.y2p", "Yrich.Y2p",
                                          "rich.dat",    "rich.~mp",       "DTYrich.y2p"};
  const std::vector<std::string> named = {"DLYrich.y2p", "DeembYrich.y2p", "Yrich.Y2p"};
  const std::vector<std::string> readOnly = {"Yrich.Y2p", "rich.~mp"};
  const auto bytesOf = [](const std::string& file) {
    return file == "rich.dat" ? ResultsFile(77) : "! " + file + "\r\n";
  };
  const std::string changed = "! written over since\r\n"; // DeembYrich.y2p's bytes after it was named
  const auto computed = [&] {
    std::string text = RichProjectFile(Path("rich.kvx")) + "//RESULTSSTAMP=77\r\n";
    for (const std::string& file : named)
      text += "//RESULTSFILE=" + ResultFileStampText({file, *FileContentStamp(Path(file))}) + "\r\n";
    return text;
  };
  struct Case {
    const char* replaced;
    std::function<std::string()> text; // of the file at the name; none: no file
    std::vector<std::string> removed;
    bool readOnly; // Yrich.Y2p and rich.~mp
  };
  const Case cases[] = {
      {"a computed project", computed, {"DLYrich.y2p", "Yrich.Y2p", "rich.dat", "rich.~mp"}, true},
      {"a project never computed", [&] { return RichProjectFile(Path("rich.kvx")); }, {}, true},
      {"a file that is no project", [] { return std::string("one line of text\r\n"); }, {}, true},
      {"no file", nullptr, {"rich.~mp"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.replaced);
    for (const std::string& file : files) {
      std::filesystem::remove(Path(file));
      Write(Path(file), bytesOf(file));
    }
    std::filesystem::remove(Path("DRYrich.y2p"));
    std::filesystem::create_symlink(Path("Yrich.Y2p"), Path("DRYrich.y2p"));
    std::filesystem::remove(Path("rich.kvx"));
    if (c.text) Write(Path("rich.kvx"), c.text());
    Write(Path("DeembYrich.y2p"), changed);
    for (const std::string& file : readOnly)
      if (c.readOnly) std::filesystem::permissions(Path(file), std::filesystem::perms::owner_read);
    // A project that was never computed, saved as rich.kvx through the Save As command.
    Write(Path("plain.kvx"), RichProjectFile(Path("plain.kvx")));
    ASSERT_TRUE(OpenFile(Path("plain.kvx")));
    FmEvents.Memo1.Lines.Clear();
    dialogs_.Clear();
    services_.SaveName = Path("rich.kvx");
    if (c.text) dialogs_.QueueAnswer(mrOk);
    ASSERT_TRUE(ToolBSaveClick(services_));
    EXPECT_EQ(dialogs_.Texts().size(), c.text ? 1u : 0u); // "... does exist: overwrite? "
    EXPECT_TRUE(SaveSideFilesComplete);
    std::vector<std::string> told;
    for (const std::string& line : FmEvents.Memo1.Lines.All())
      if (line.find("has been removed") != std::string::npos) told.push_back(line);
    std::vector<std::string> want;
    for (const std::string& file : files) {
      const bool removed = std::find(c.removed.begin(), c.removed.end(), file) != c.removed.end();
      EXPECT_EQ(FileExists(Path(file)), !removed) << file;
      if (!removed) {
        EXPECT_EQ(Read(Path(file)), file == "DeembYrich.y2p" ? changed : bytesOf(file)) << file;
      } else if (c.text) {
        const char* what = file == "rich.dat"   ? "The results file "
                           : file == "rich.~mp" ? "The asymptotic information "
                                                : "The result file ";
        want.push_back(what + Path(file) +
                       " of the project rich.kvx that this save replaces has been removed: the project saved "
                       "in its place does not include it");
      }
    }
    std::sort(told.begin(), told.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(told, want);
    EXPECT_TRUE(std::filesystem::is_symlink(Path("DRYrich.y2p")));
    std::filesystem::remove(Path("DRYrich.y2p"));
    // Reopened, it offers no results and names no file of its own missing; a results file left
    // beside it is told to be none of its own.
    dialogs_.Clear();
    FmEvents.Memo1.Lines.Clear();
    ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx")));
    EXPECT_TRUE(dialogs_.Texts().empty());
    std::vector<std::string> results;
    for (const std::string& line : FmEvents.Memo1.Lines.All())
      if (line.find("result") != std::string::npos) results.push_back(line);
    EXPECT_EQ(results,
              FileExists(Path("rich.dat"))
                  ? std::vector<std::string>{"The results file " + Path("rich.dat") +
                                             " does not belong to this project (it holds the results of "
                                             "another run): they are not loaded"}
                  : std::vector<std::string>{});
  }
}

// The result files of a computed and saved project "rich.kvx", each named by the project file
// with its sum (the results file by its stamp).
const std::vector<std::string> kNamedResults = {"DLYrich.y2p", "DeembYrich.y2p", "Yrich.Y2p", "rich.dat"};

// A project saved without results because its structure changed since the results its file names
// were computed keeps none of their files beside it: each file it named that still holds what it
// named goes, the log names it, and the project reopens without results and without a word of files
// missing or foreign; a project whose results were not loaded is saved without them too. A change
// that voids nothing (a dialog closed without a change), a run of the unchanged structure that kept
// no results, and a Save As (the files stay with the project that names them) keep every file;
// a file whose bytes changed since it was named, or one never named, stays.
TEST_F(SaveOpen, ResultsOfAnEarlierStructureDoNotStayBesideTheProjectSavedWithoutThem) {
  const std::string offer = "A previously computed data file, linked to the structure being opened, does "
                            "exist:Load simulation from file?";
  const auto bytesOf = [&](const std::string& file) {
    return file == "rich.dat" ? ResultsFile(4242) : "! " + file + "\r\n";
  };
  const auto computeAndSave = [&] {
    Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
    ASSERT_TRUE(OpenFile(Path("rich.kvx")));
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
    StageOutput(Path("Yrich.Y2p"), bytesOf("Yrich.Y2p"));
    StageOutput(Path("DeembYrich.y2p"), bytesOf("DeembYrich.y2p"));
    ProjectRunOutputs.Standards[0].Hidden = Path(".TmpDLYrich.Y2p.~run30000001");
    Write(ProjectRunOutputs.Standards[0].Hidden, bytesOf("DLYrich.y2p"));
    ProjectResults.ResultsAvailable = true; // as a finished run leaves them
    TRunVerdictForTests::SetResultsValid(true);
    ResultFrequencyCount = 3;
    ProjectRunOutputs.ResultsStamp = 4242;
    ProjectRunOutputs.Current.Hidden = Path(".rich.tmp.~run31");
    Write(ProjectRunOutputs.Current.Hidden, bytesOf("rich.dat"));
    ASSERT_TRUE(SaveFile(Path("rich.kvx")));
    const std::string saved = Read(Path("rich.kvx"));
    for (const std::string& file : kNamedResults)
      ASSERT_NE(saved.find(file == "rich.dat" ? "//RESULTSSTAMP=4242" : " " + file + "\r\n"),
                std::string::npos)
          << file;
  };
  // A run that kept no results (every frequency failed, or it was stopped before the first).
  const auto runKeepsNothing = [] {
    ProjectResults.ResultsAvailable = false;
    ResultFrequencyCount = 0;
    KeepRunOutputs(TRunOutputs{});
  };
  struct Case {
    const char* road;
    std::function<void()> change;
    std::string savedAs;              // relative to the test folder
    std::vector<std::string> removed; // of kNamedResults
    std::vector<std::string> changed; // of kNamedResults, written over by another program since
    bool offered;                     // reopened, "rich.kvx" offers its results
  };
  const Case cases[] = {
      {"edited", [] { MarkProjectModified(StaleAll); }, "rich.kvx", kNamedResults, {}, false},
      {"edited while its results were not loaded",
       [&] {
         ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx"))); // the offer of its results declined
         ASSERT_GT(ResultFrequencyCount, 0);
         MarkProjectModified(StaleResults | StaleFileVersion); // as a stack edit marks it
       },
       "rich.kvx",
       kNamedResults,
       {},
       false},
      {"edited, then a run that kept no results",
       [&] {
         MarkProjectModified(StaleAll);
         runKeepsNothing();
       },
       "rich.kvx",
       kNamedResults,
       {},
       false},
      {"edited, one file written over since and one never named",
       [&] {
         Write(Path("DeembYrich.y2p"), "! another run\r\n");
         Write(Path("DRYrich.y2p"), "! never named\r\n");
         MarkProjectModified(StaleAll);
       },
       "rich.kvx",
       {"Yrich.Y2p", "DLYrich.y2p", "rich.dat"},
       {"DeembYrich.y2p"},
       false},
      {"a dialog closed without a change", [] { MarkProjectModified(); }, "rich.kvx", {}, {}, true},
      // Its files stay; the project saved with no results does not name them.
      {"a run of the unchanged structure that kept no results", runKeepsNothing, "rich.kvx", {}, {}, false},
      {"saved as another project after an edit",
       [] { MarkProjectModified(StaleAll); },
       "other/copy.kvx",
       {},
       {},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.road);
    std::filesystem::remove_all(Path("other"));
    std::filesystem::create_directory(Path("other"));
    std::remove(Path("DRYrich.y2p").c_str());
    computeAndSave();
    c.change();
    FmEvents.Memo1.Lines.Clear();
    ASSERT_TRUE(SaveFile(Path(c.savedAs)));
    EXPECT_TRUE(SaveSideFilesComplete);
    std::vector<std::string> told;
    for (const std::string& line : FmEvents.Memo1.Lines.All())
      if (line.find("has been removed") != std::string::npos) told.push_back(line);
    std::vector<std::string> want;
    for (const std::string& file : kNamedResults) {
      const auto listed = [&](const std::vector<std::string>& l) {
        return std::find(l.begin(), l.end(), file) != l.end();
      };
      EXPECT_EQ(FileExists(Path(file)), !listed(c.removed)) << file;
      if (listed(c.removed)) {
        want.push_back(std::string(file == "rich.dat" ? "The results file " : "The result file ") +
                       Path(file) +
                       " of the structure before its last changes has been removed: rich.kvx is saved "
                       "without results");
      } else {
        EXPECT_EQ(Read(Path(file)), listed(c.changed) ? "! another run\r\n" : bytesOf(file)) << file;
      }
    }
    EXPECT_EQ(told, want);
    if (FileExists(Path("DRYrich.y2p"))) {
      EXPECT_EQ(Read(Path("DRYrich.y2p")), "! never named\r\n");
    }
    // Reopened, a project offers results only while it names them, and nothing it names is missing
    // or foreign.
    for (const std::string& project : {Path("rich.kvx"), Path(c.savedAs)}) {
      dialogs_.Clear();
      FmEvents.Memo1.Lines.Clear();
      ASSERT_TRUE(ToolBOpenClick(project)) << project;
      const bool offered = project == Path("rich.kvx") && c.offered;
      EXPECT_EQ(dialogs_.Texts(), offered ? std::vector<std::string>{offer} : std::vector<std::string>{})
          << project;
      for (const std::string& line : FmEvents.Memo1.Lines.All())
        EXPECT_EQ(line.find("result"), std::string::npos) << project << ": " << line;
    }
  }
}

// The same save killed at any of its renames: the folder reopens either as the project before the
// save, with every file it names as it named it, or as the project saved without results, with none
// of them; nothing of the save is left over.
TEST_F(SaveOpen, SaveWithoutTheResultsOfAnEarlierStructureKilledAtAnyRename) {
  bool completed = false;
  for (int k = 1; !completed && k < 20; ++k) {
    SCOPED_TRACE("killed at rename " + std::to_string(k));
    Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
    ASSERT_TRUE(OpenFile(Path("rich.kvx")));
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
    for (const std::string file : {"Yrich.Y2p", "DeembYrich.y2p"})
      StageOutput(Path(file), "! " + file + "\r\n");
    ProjectResults.ResultsAvailable = true; // as a finished run leaves them
    TRunVerdictForTests::SetResultsValid(true);
    ResultFrequencyCount = 3;
    ProjectRunOutputs.ResultsStamp = 4242;
    ProjectRunOutputs.Current.Hidden = Path(".rich.tmp.~run" + std::to_string(k));
    Write(ProjectRunOutputs.Current.Hidden, ResultsFile(4242));
    ASSERT_TRUE(SaveFile(Path("rich.kvx")));
    const std::string before = Read(Path("rich.kvx"));
    MarkProjectModified(StaleAll);
    completed = SaveInAChildKilledAtRename(Path("rich.kvx"), k);
    // What this process holds went with the killed one's save.
    DiscardProjectRunOutputs();
    ClearProjectModified();
    dialogs_.Clear();
    FmEvents.Memo1.Lines.Clear();
    ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx")));
    const bool old = Read(Path("rich.kvx")) == before;
    EXPECT_EQ(old, !completed);
    EXPECT_EQ(dialogs_.Texts().size(), old ? 1u : 0u); // the offer of its results
    for (const std::string file : {"Yrich.Y2p", "DeembYrich.y2p"}) {
      EXPECT_EQ(FileExists(Path(file)), old) << file;
      if (old) {
        EXPECT_EQ(Read(Path(file)), "! " + file + "\r\n") << file;
      }
    }
    EXPECT_EQ(FileExists(Path("rich.dat")), old);
    for (const std::string& line : FmEvents.Memo1.Lines.All()) {
      EXPECT_EQ(line.find("missing"), std::string::npos) << line;
      EXPECT_EQ(line.find("does not belong"), std::string::npos) << line;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      EXPECT_EQ(entry.path().filename().string().find(".~old"), std::string::npos) << entry.path();
  }
  EXPECT_TRUE(completed);
}

TEST_F(SaveOpen, LoadCommandsOfTheFileAreKeptAndMissingDocumentsReported) {
  // Without the windows that own them, every side document the project names stays named.
  std::string text = RichProjectFile(Path("rich.kvx"));
  Write(Path("present.s2p"), "! data\r\n");
  const std::string lines =
      "//CMDLOADWGCALIBRATION=" + Path("cal.s1p") + "\r\n//CMDLOADDATA=" + Path("present.s2p") +
      "\r\n//CMDLOADDATA=" + Path("gone.s2p") +
      "\r\n//CMDLOADCIRCUIT=c.net\r\n//CMDLOADACOUSTICMAT=m.amt\r\n//CMDLOADSCRIPT=s.pas\r\n"
      "//CMDLOADAUTORUNSCRIPT=a.pas\r\n//CMDLOADMULTIMEDIADOC=v.avi\r\n//CMDMACROMODEL=mm.mmd\r\n";
  text += lines;
  Write(Path("docs.kvx"), text);
  ASSERT_TRUE(OpenFile(Path("docs.kvx")));
  ASSERT_TRUE(SaveFile(Path("docs.kvx")));
  const std::string saved = Read(Path("docs.kvx"));
  for (const std::string& line :
       {"//CMDLOADWGCALIBRATION=" + Path("cal.s1p"), "//CMDLOADDATA=" + Path("present.s2p"),
        "//CMDLOADDATA=" + Path("gone.s2p"), std::string("//CMDLOADCIRCUIT=c.net"),
        std::string("//CMDLOADACOUSTICMAT=m.amt"), std::string("//CMDLOADSCRIPT=s.pas"),
        std::string("//CMDLOADAUTORUNSCRIPT=a.pas"), std::string("//CMDLOADMULTIMEDIADOC=v.avi"),
        std::string("//CMDMACROMODEL=mm.mmd")})
    EXPECT_NE(saved.find("\r\n" + line + "\r\n"), std::string::npos) << line;
  // Only the documents that are missing are reported, each in the words of its command.
  std::vector<std::string> missing;
  for (const std::string& line : FmEvents.Memo1.Lines.All())
    if (line.rfind("Unable to find file ", 0) == 0) missing.push_back(line);
  EXPECT_EQ(missing.size(), 7u);
  EXPECT_EQ(std::count(missing.begin(), missing.end(),
                       "Unable to find file " + Path("gone.s2p") +
                           ": Command \"//CMDLOADDATA=\" [load data source file] Ignored"),
            1);
  for (const std::string& line : missing)
    EXPECT_EQ(line.find("present.s2p"), std::string::npos);
}

// Opening a project clears away what a killed run or save of it left hidden beside it, and only
// that: a user's own hidden files named alike (a description's backup, numbered settings) stay.
TEST_F(SaveOpen, OpeningRemovesOnlyTheProgramsOwnLeftovers) {
  Write(Path("p.kvx"), RichProjectFile(Path("p.kvx")));
  const std::vector<std::string> users = {".p.des.~backup01", ".p.gos.~12345678", ".p.tmp.~run20240101",
                                          ".p.des.~old2024v001", ".Yp.Y2p.~oldab12cd34"};
  for (const std::string& name : users)
    Write(Path(name), "the user's " + name);
  const std::vector<std::string> leftovers = {PrivateSiblingName(Path("p.des"), ".~"),
                                              PrivateSiblingName(Path("Yp.Y2p"), ".~run"),
                                              PrivateSiblingName(Path("Yp.Y2p"), ".~old")};
  for (const std::string& file : leftovers)
    Write(file, "left behind");
  ASSERT_TRUE(OpenFile(Path("p.kvx")));
  for (const std::string& name : users)
    EXPECT_EQ(Read(Path(name)), "the user's " + name);
  for (const std::string& file : leftovers)
    EXPECT_FALSE(FileExists(file)) << file;
}

TEST_F(SaveOpen, OlderFormatOpensWithItsIndexAndCaption) {
  std::string bytes;
  ASSERT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/project/format01.kvx", bytes), 0);
  Write(Path("old.kvx"), bytes);
  ASSERT_TRUE(OpenFile(Path("old.kvx")));
  EXPECT_EQ(FileVersion, 1);
  EXPECT_EQ(ProjectView.Caption, " ORLIX: loaded " + Path("old.kvx") + " (File version older than 3.24)");
  // Its line stops 1 mm short of the wall its port names: the port is kept and named.
  const std::vector<std::string> texts = dialogs_.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("This file has been generated by a previous version of ORLIX", 0), 0u);
  EXPECT_EQ(texts[1].rfind("Port 1 stands 1 mm short of its left wall", 0), 0u) << texts[1];
  EXPECT_EQ(ListaPorte.size(), 1u);
  EXPECT_TRUE(ProjectView.CbMetric);
  EXPECT_EQ(ProjectView.UnitIndex, 2);
  EXPECT_EQ(LayerNames.size(), 5u);
}

TEST_F(SaveOpen, UnitOfTheFileSelectsTheBoxDialogUnit) {
  const std::string good = RichProjectFile(Path("rich.kvx"));
  const std::string unitLine = "ORLIX_11_1\r\n 1.00000000000000E-0003\r\n";
  struct Case {
    const char* unit;
    bool metric;
    int index;
  };
  // 0.5 m is no unit of the dialog: the previous choice stays.
  for (const Case& c : {Case{"0.0254", false, 1}, Case{"0.5", false, 1}, Case{"1e-6", true, 3}}) {
    SCOPED_TRACE(c.unit);
    std::string text = good;
    text.replace(0, unitLine.size(), "ORLIX_11_1\r\n" + std::string(c.unit) + "\r\n");
    Write(Path("unit.kvx"), text);
    ASSERT_TRUE(OpenFile(Path("unit.kvx")));
    EXPECT_EQ(ProjectView.CbMetric, c.metric);
    EXPECT_EQ(ProjectView.UnitIndex, c.index);
  }
}

TEST_F(SaveOpen, SuggestionsAfterOpening) {
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = 10; });
  EditLayerStack([&](TLayerStack& ls) {
    ls.NSubs = 5;
    for (int i = 1; i <= 5; ++i)
      ls.EpsLayer[i] = {1, 0};
  });
  // sqrt(12) * 20.958447 rad/m/GHz * 10 GHz * 0.01 m * 2 / pi = 4.62 -> 5, at least 3, at most NMax.
  EXPECT_EQ(SuggestedAsymptoticModes(0.01, 100), 5);
  EXPECT_EQ(SuggestedAsymptoticModes(0.001, 100), 3);
  EXPECT_EQ(SuggestedAsymptoticModes(1.0, 16), 16);
  // 299792500 / (10 * 1000 * 3 * epsMax) micrometres: 9993 for air, 1020 with 9.8.
  EXPECT_EQ(DefaultCellMicrometres(3), 9993);
  EditLayerStack([&](TLayerStack& ls) { ls.EpsLayer[3] = {9.8, 0}; });
  EXPECT_EQ(DefaultCellMicrometres(3), 1020);
  EditFrequencyPlan([&](TFrequencyPlan& fp) { fp.FMaxGHz = 1e12; });
  EXPECT_EQ(DefaultCellMicrometres(3), 1);
}

} // namespace
} // namespace quelmar::testing_project

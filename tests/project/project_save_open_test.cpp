#include <gtest/gtest.h>

#include "project_env.h"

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
  ProjectModified = true;
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  EXPECT_FALSE(ProjectModified);
  EXPECT_EQ(ProjectFileName, Path("rich.kvx"));
  EXPECT_EQ(DataFormFiles.EOutFileName, "Yrich");
  EXPECT_EQ(ListaOggetti.size(), 4u);
  EXPECT_EQ(ListaPorte.size(), 7u);
  EXPECT_EQ(FmVariables.ValueListEditor1.size(), 2u);
  EXPECT_EQ(FmOptimizer.GridVariables.size(), 3u);
  EXPECT_EQ(LayerNames[3], "substrate");
  EXPECT_TRUE(DataFormFiles.CkSaveMatrix);

  ASSERT_TRUE(SaveFile(Path("again.kvx")));
  const std::string saved = Read(Path("again.kvx"));
  EXPECT_EQ(GeometryPart(saved), GeometryPart(original));
  EXPECT_EQ(ProjectFileName, Path("again.kvx"));
  EXPECT_EQ(DataFormFiles.EOutFileName, "Yagain");
  // Both names are in the recent list, and in its file.
  ASSERT_EQ(UsedFilesList.size(), 2u);
  EXPECT_EQ(Read(HistoryFilePath()), Path("rich.kvx") + "\r\n" + Path("again.kvx") + "\r\n");
  // A file the program wrote reopens and saves to the same bytes, settings section included.
  ASSERT_TRUE(OpenFile(Path("again.kvx")));
  ASSERT_TRUE(SaveFile(Path("third.kvx")));
  EXPECT_EQ(Read(Path("third.kvx")), saved);
}

TEST_F(SaveOpen, FailedSaveKeepsTheWorkAndTheOldFile) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  ASSERT_TRUE(OpenFile(Path("rich.kvx")));
  const std::string before = Read(Path("rich.kvx"));
  Write(Path("plain"), "not a folder");
  for (const std::string& target : {Path("missing/p.kvx"), Path("plain/p.kvx")}) {
    SCOPED_TRACE(target);
    ProjectModified = true;
    ProjectRecord = {};
    EXPECT_FALSE(SaveFile(target));
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(ProjectFileName, Path("rich.kvx"));
    ASSERT_EQ(ProjectRecord.Messages.size(), 1u);
    EXPECT_EQ(ProjectRecord.Messages[0], "Error encountered while saving " + target);
    EXPECT_EQ(UsedFilesList.size(), 1u);
  }
  EXPECT_EQ(Read(Path("rich.kvx")), before);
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ProjectModified = true;
    ProjectRecord = {};
    FileErrorText.clear();
    EXPECT_FALSE(OpenFile(Path(c.file)));
    ASSERT_EQ(ProjectRecord.Messages.size(), 1u);
    EXPECT_EQ(ProjectRecord.Messages[0], c.message);
    EXPECT_EQ(FileErrorText, c.errorText);
    EXPECT_EQ(ProjectFileName, Path("rich.kvx"));
    EXPECT_TRUE(ProjectModified);
    EXPECT_EQ(ListaOggetti.size(), 4u);
    EXPECT_EQ(FmVariables.ValueListEditor1.size(), 2u);
    EXPECT_EQ(UsedFilesList.size(), 1u);
  }
  EXPECT_EQ(GeometryPart(ProjectFileText(Path("rich.kvx"))), GeometryPart(good));
}

TEST_F(SaveOpen, SavePromptThatDoesNotSaveStopsTheOpenCommand) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  ProjectModified = true;
  ListaOggetti.push_back(std::make_unique<TMyShape>());
  ProjectServices.Ask = [](const std::string&, TMsgDlgType, TDialogButtons, TModalAnswer) {
    return TModalAnswer::Yes;
  };
  int openDialogs = 0;
  ProjectServices.ChooseOpenName = [&](const std::string&) {
    ++openDialogs;
    return std::optional<std::string>(Path("rich.kvx"));
  };
  // The save dialog is cancelled, then the save fails.
  ProjectServices.ChooseSaveName = [](const std::string&) { return std::optional<std::string>(); };
  EXPECT_FALSE(ToolBOpenClick());
  ProjectServices.ChooseSaveName = [&](const std::string&) {
    return std::optional<std::string>(Path("no/x.kvx"));
  };
  EXPECT_FALSE(ToolBOpenClick());
  EXPECT_EQ(openDialogs, 0);
  EXPECT_TRUE(ProjectModified);
  EXPECT_EQ(ListaOggetti.size(), 1u);
  // A save that goes through lets the command go on.
  ProjectServices.ChooseSaveName = [&](const std::string&) {
    return std::optional<std::string>(Path("mine.kvx"));
  };
  EXPECT_TRUE(ToolBOpenClick());
  EXPECT_EQ(openDialogs, 1);
  EXPECT_EQ(ListaOggetti.size(), 4u);
  EXPECT_TRUE(FileExists(Path("mine.kvx")));
}

TEST_F(SaveOpen, SaveAsQuestions) {
  Write(Path("taken.kvx"), "old");
  std::vector<std::string> asked;
  TModalAnswer answer = TModalAnswer::Cancel;
  ProjectServices.Ask = [&](const std::string& text, TMsgDlgType, TDialogButtons, TModalAnswer) {
    asked.push_back(text);
    return answer;
  };
  std::string chosen = Path("taken.kvx");
  ProjectServices.ChooseSaveName = [&](const std::string&) { return std::optional<std::string>(chosen); };
  EXPECT_FALSE(ToolBSaveClick());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "File " + Path("taken.kvx") + " does exist: overwrite? ");
  EXPECT_EQ(Read(Path("taken.kvx")), "old");
  answer = TModalAnswer::OK;
  ASSERT_TRUE(ToolBSaveClick());
  // Under its own name no question; an older format with results asks before saving.
  asked.clear();
  FileVersion = 12;
  ResultFrequencyCount = 3;
  answer = TModalAnswer::Cancel;
  EXPECT_FALSE(ToolBSaveClick());
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(
      asked[0],
      "The active file belongs to a previous version of ORLIX; available results may be lost. Continue? ");
}

TEST_F(SaveOpen, ResultsAndStandardsMoveToTheSavedName) {
  ResultsAvailable = true;
  DataFormFiles.CkAutomaticDembd = true;
  ProjectServices.StandardPortCount = [](int side) { return side == 0 ? 2 : 0; };
  // A run of the untitled project left its current distribution and the left standard.
  ProjectFileName = Path("Untitled.KVX");
  DataFileName = Path("Untitled.dat");
  Write(Path("Untitled.tmp"), "currents");
  Write(Path("TmpDLYUntitled.y2p"), "standard");
  ASSERT_TRUE(SaveFile(Path("a.kvx")));
  EXPECT_EQ(Read(Path("a.dat")), "currents");
  EXPECT_FALSE(FileExists(Path("Untitled.tmp")));
  EXPECT_EQ(DataFileName, Path("a.dat"));
  EXPECT_EQ(Read(Path("DLYa.y2p")), "standard");
  EXPECT_FALSE(FileExists(Path("TmpDLYUntitled.y2p")));

  // Save As copies results and standards to the new name and keeps the old ones.
  ASSERT_TRUE(SaveFile(Path("b.kvx")));
  EXPECT_EQ(Read(Path("b.dat")), "currents");
  EXPECT_EQ(Read(Path("a.dat")), "currents");
  EXPECT_EQ(Read(Path("DLYb.y2p")), "standard");
  EXPECT_TRUE(FileExists(Path("DLYa.y2p")));
  EXPECT_EQ(DataFileName, Path("b.dat"));

  // A standard whose copy fails stays where it is, and the log says so.
  Write(Path("TmpDLYb.y2p"), "new standard");
  ASSERT_EQ(system(("mkdir -p '" + Path("c/DLYc.y2p") + "'").c_str()), 0);
  ASSERT_TRUE(SaveFile(Path("c/c.kvx")));
  EXPECT_EQ(Read(Path("TmpDLYb.y2p")), "new standard");
  bool logged = false;
  for (const std::string& line : FmEvents.Memo1.Lines.All())
    logged |= line.rfind("Error: de-embedding standard", 0) == 0;
  EXPECT_TRUE(logged);
}

TEST_F(SaveOpen, OpenOffersStoredResultsAndNeverRunsScriptsUnasked) {
  Write(Path("rich.kvx"), RichProjectFile(Path("rich.kvx")));
  Write(Path("rich.dat"), "currents");
  std::vector<std::string> asked;
  ProjectServices.Ask = [&](const std::string& text, TMsgDlgType, TDialogButtons, TModalAnswer unattended) {
    asked.push_back(text);
    return unattended;
  };
  int rebuilds = 0, runs = 0;
  ProjectServices.RunResultsFromFile = [&] { ++rebuilds; };
  ProjectServices.AutoRunScripts = [] { return std::vector<std::string>{"/x/auto.pas"}; };
  ProjectServices.RunScript = [&](const std::string&) { ++runs; };
  ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx")));
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0],
            "A previously computed data file, linked to the structure being opened, does exist:Load "
            "simulation from file?");
  EXPECT_EQ(asked[1], "Execute script /x/auto.pas");
  EXPECT_EQ(rebuilds, 0);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(DataFileName, Path("rich.dat"));
  // Unattended: no question, no script.
  ProjectServices.Unattended = [] { return true; };
  asked.clear();
  ASSERT_TRUE(ToolBOpenClick(Path("rich.kvx")));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(runs, 0);
}

TEST_F(SaveOpen, OlderFormatOpensWithItsIndexAndCaption) {
  std::string bytes;
  ASSERT_EQ(ReadFileBytes(std::string(QUELMAR_TEST_DATA) + "/project/format01.kvx", bytes), 0);
  Write(Path("old.kvx"), bytes);
  ASSERT_TRUE(OpenFile(Path("old.kvx")));
  EXPECT_EQ(FileVersion, 1);
  EXPECT_EQ(ProjectView.Caption, " ORLIX: loaded " + Path("old.kvx") + " (File version older than 3.24)");
  ASSERT_EQ(ProjectRecord.Messages.size(), 1u);
  EXPECT_EQ(ProjectRecord.Messages[0].rfind("This file has been generated by a previous version of ORLIX", 0),
            0u);
  EXPECT_TRUE(ProjectView.CbMetric);
  EXPECT_EQ(ProjectView.UnitIndex, 2);
  EXPECT_EQ(LayerNames.size(), 5u);
}

} // namespace
} // namespace quelmar::testing_project

/*
 * Checks the list of recently used projects in the places it is kept: UsedFilesList in memory, the
 * history file on disk and the captions of Reopen1. Tests drive it through UpdateListUsedFiles,
 * LoadUsedFilesList or a plain SaveFile, then compare these copies.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/message_log.h"
#include "project_env.h"

namespace quelmar::testing_project {
namespace {

using RecentFiles = ProjectFilesTest;

TEST_F(RecentFiles, SamePathInAnotherCaseChangesNothing) {
  UpdateListUsedFiles(Path("One.kvx"));
  // With the file gone, a rewrite by the second call would show as its return.
  ASSERT_EQ(DeleteFile(HistoryFilePath()), 0);
  UpdateListUsedFiles(Path("ONE.KVX"));
  EXPECT_EQ(UsedFilesList.size(), 1u);
  EXPECT_FALSE(FileExists(HistoryFilePath())); // not rewritten
}

TEST_F(RecentFiles, EleventhPathDropsTheOldestAndRenumbers) {
  for (int i = 0; i < 11; ++i)
    UpdateListUsedFiles(Path("p" + std::to_string(i) + ".kvx"));
  ASSERT_EQ(UsedFilesList.size(), 10u);
  // Paths p0 to p10 make eleven, so p0 goes; the newest stays last, and p1 moves up to number 0.
  EXPECT_EQ(UsedFilesList.front(), Path("p1.kvx"));
  EXPECT_EQ(UsedFilesList.back(), Path("p10.kvx"));
  ASSERT_EQ(Reopen1.size(), 10u);
  EXPECT_EQ(Reopen1[0].Caption, "&0:" + Path("p1.kvx"));
  EXPECT_EQ(Reopen1[9].Caption, "&9:" + Path("p10.kvx"));
  EXPECT_EQ(Reopen1[9].Tag, 9);
}

TEST_F(RecentFiles, EntriesAreFullPathsOfOneLineEach) {
  ASSERT_EQ(system(("mkdir -p '" + Path("work") + "'").c_str()), 0);
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(Path("work").c_str()), 0);
  UpdateListUsedFiles("rel.kvx");
  UpdateListUsedFiles("../up.kvx");
  // The history holds one path per line, so a name with a line break must add no entry.
  UpdateListUsedFiles("two\nlines.kvx");
  ASSERT_EQ(chdir(previous), 0);
  free(previous);
  EXPECT_EQ(UsedFilesList, (std::vector<std::string>{Path("work/rel.kvx"), Path("up.kvx")}));
  EXPECT_EQ(Read(HistoryFilePath()), Path("work/rel.kvx") + "\r\n" + Path("up.kvx") + "\r\n");
}

TEST_F(RecentFiles, StartUpDropsVanishedFilesFromTheListOnly) {
  Write(Path("here.kvx"), "x");
  ASSERT_EQ(system(("mkdir -p '" + Path("config") + "'").c_str()), 0);
  // The bare "\n" at the end would also expose a rewrite with "\r\n" endings.
  const std::string history = Path("gone.kvx") + "\r\n" + Path("here.kvx") + "\n";
  Write(HistoryFilePath(), history);
  LoadUsedFilesList();
  ASSERT_EQ(UsedFilesList.size(), 1u);
  EXPECT_EQ(Reopen1[0].Caption, "&0:" + Path("here.kvx"));
  EXPECT_EQ(Read(HistoryFilePath()), history);
}

TEST_F(RecentFiles, UnwritableHistoryNeverStopsASave) {
  // A plain file in the folder's place blocks even root, which permission bits would not.
  Write(Path("config"), "a file where the config folder should be");
  ASSERT_TRUE(SaveFile(Path("p.kvx")));
  ASSERT_TRUE(SaveFile(Path("q.kvx")));
  EXPECT_EQ(ProjectFileName, Path("q.kvx"));
  EXPECT_EQ(UsedFilesList.size(), 2u);
  int errors = 0;
  for (const std::string& line : FmEvents.Memo1.Lines.All())
    errors += line.rfind("Warning: the list of recent", 0) == 0;
  // Two saves may give one warning at most; none passes too.
  EXPECT_LE(errors, 1);
}

} // namespace
} // namespace quelmar::testing_project

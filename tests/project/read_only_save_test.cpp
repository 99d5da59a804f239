// A file the user made read-only (the project, a result file) is never replaced by a save: the
// save fails, says so, and leaves every file of the project as it was, read-only mode included.
// A save that fails in a sticky folder (/tmp) leaves no backup behind either, though files of
// other users there can be neither replaced nor removed by it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "as_unprivileged_user.h"
#include "project/project_state.h"
#include "project_env.h"
#include "run_verdict.h"
#include "solver/current_file.h"
#include "solver/run_outputs.h"

namespace quelmar::testing_project {
namespace {

namespace fs = std::filesystem;

class ReadOnlySave : public ProjectFilesTest {
protected:
  const std::vector<std::string> touchstone_ = {"Yrich.Y2p", "DeembYrich.y2p"};

  // One unattended run's outputs, staged and waiting for the save, in `folder`, kept by the
  // project as a finished run leaves them.
  void StageRun(const std::string& folder, int run) {
    TRunOutputs outputs;
    for (const std::string& name : touchstone_) {
      const TRunOutputFile file{RunHiddenName(folder + name), folder + name};
      Write(file.Hidden, Text(run, name));
      outputs.Staged.push_back(file);
    }
    // The left side's de-embedding standard, as the run leaves it.
    outputs.Standards[0] = {folder + ".TmpDLYYrich.Y2p.~run" + std::to_string(10000000 + run),
                            folder + "TmpDLYrich.Y2p"};
    Write(outputs.Standards[0].Hidden, Text(run, "DLYrich.y2p"));
    ProjectResults.ResultsAvailable = true;
    TRunVerdictForTests::SetResultsValid(true);
    outputs.ResultsStamp = 1000 + static_cast<std::uint64_t>(run);
    outputs.Current = {folder + ".rich.tmp.~run" + std::to_string(run), folder + "rich.dat"};
    std::string bytes;
    AppendRecord(bytes, 1, 1);
    AppendRecord(bytes, 7, static_cast<double>(outputs.ResultsStamp));
    Write(outputs.Current.Hidden, bytes);
    KeepRunOutputs(outputs);
  }
  // What the failed save left of the run: its staged outputs, results file and standard.
  static void DiscardRun() { DiscardProjectRunOutputs(); }
  static std::string Text(int run, const std::string& name) {
    return "! run " + std::to_string(run) + " " + name + "\r\n";
  }
  // Each file of the folder with its mode and bytes, and the names of anything else in it.
  static std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> lines;
    for (const auto& entry : fs::directory_iterator(folder)) {
      struct stat st {};
      ::lstat(entry.path().c_str(), &st);
      std::string bytes;
      if (S_ISREG(st.st_mode)) (void)ReadFileBytes(entry.path().string(), bytes);
      lines.push_back(entry.path().filename().string() + " " + std::to_string(st.st_mode & 07777) + " " +
                      std::to_string(bytes.size()) + " " + std::to_string(std::hash<std::string>{}(bytes)));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }
};

TEST_F(ReadOnlySave, ReadOnlyProjectOrResultFileIsKeptAndTheSaveFails) {
  int folderNumber = 0;
  for (const char* readOnly : {"rich.kvx", "Yrich.Y2p", "DeembYrich.y2p", "rich.dat", "DLYrich.y2p"}) {
    SCOPED_TRACE(readOnly);
    SetUp();
    const std::string folder = Path(std::to_string(++folderNumber) + "/");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    Write(folder + "rich.kvx", RichProjectFile(folder + "rich.kvx"));
    ASSERT_TRUE(OpenFile(folder + "rich.kvx"));
    EditSolverOptions([&](TSolverOptions& so) { so.DeembedOn = true; });
    StageRun(folder, 1);
    ASSERT_TRUE(SaveFile(folder + "rich.kvx"));
    ASSERT_EQ(::chmod((folder + readOnly).c_str(), 0444), 0);
    const std::vector<std::string> before = Listing(folder);
    StageRun(folder, 2);
    FmEvents.Memo1.Lines.Clear();
    EXPECT_FALSE(SaveFile(folder + "rich.kvx") && SaveSideFilesComplete);
    EXPECT_FALSE(FmEvents.Memo1.Lines.All().empty());
    DiscardRun();
    EXPECT_EQ(Listing(folder), before);
    for (const std::string& name : touchstone_)
      EXPECT_EQ(Read(folder + name), Text(1, name));
    EXPECT_EQ(Read(folder + "DLYrich.y2p"), Text(1, "DLYrich.y2p"));
  }
}

// In a sticky folder an ordinary user can neither replace nor remove another user's files, nor
// remove a link it made to one. The save of such a user over the other's project fails, and
// leaves the folder as it found it: no backup is left behind, neither a link nor a copy.
TEST_F(ReadOnlySave, FailedSaveInAStickyFolderLeavesNoBackups) {
  const std::string sticky = Path("sticky/");
  ASSERT_EQ(::mkdir(sticky.c_str(), 0755), 0);
  Write(sticky + "rich.kvx", RichProjectFile(sticky + "rich.kvx"));
  ASSERT_TRUE(OpenFile(sticky + "rich.kvx"));
  StageRun(sticky, 1);
  ASSERT_TRUE(SaveFile(sticky + "rich.kvx"));
  // The other user's files: the project writable for all (a link to it may be made, by the kernel's
  // rule for hard links), the results not.
  for (const auto& entry : fs::directory_iterator(sticky))
    ASSERT_EQ(::chmod(entry.path().c_str(), entry.path().filename() == "rich.kvx" ? 0666 : 0644), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
  const std::vector<std::string> before = Listing(sticky);
  const auto wrong = RunAsUnprivilegedUser([&] {
    if (::access(sticky.c_str(), W_OK | X_OK) != 0) return std::string("\x01");
    StageRun(sticky, 2);
    const bool saved = SaveFile(sticky + "rich.kvx") && SaveSideFilesComplete;
    DiscardRun();
    std::string text = saved ? "saved over another user's files\n" : "";
    if (Listing(sticky) != before)
      for (const std::string& line : Listing(sticky))
        text += line + "\n";
    return text;
  });
  if (!wrong) GTEST_SKIP() << "needs root to become an ordinary user";
  if (*wrong == "\x01") GTEST_SKIP() << "the temporary folder is out of an ordinary user's reach";
  EXPECT_EQ(*wrong, "");
}

} // namespace
} // namespace quelmar::testing_project

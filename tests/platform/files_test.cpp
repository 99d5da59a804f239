#include "as_unprivileged_user.h"
#include "platform/confined_path.h"
#include "platform/files.h"
#include "target_kinds.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sys/resource.h>
#include <unistd.h>

namespace quelmar {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
protected:
  std::string Read(const std::string& name) {
    std::string s;
    EXPECT_EQ(ReadFileBytes(dir_ + name, s), 0) << name;
    return s;
  }
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder folder_;
  const std::string dir_ = folder_.Path();
};

TEST(IOErrorMessage, TableAndUnexpectedCodes) {
  EXPECT_EQ(IOErrorMessage(2), "File not found");
  EXPECT_EQ(IOErrorMessage(100), "Error while reading from disk");
  EXPECT_EQ(IOErrorMessage(101), IOErrorMessage(100));
  EXPECT_EQ(IOErrorMessage(17), "IMPOSSIBILE CAMBIARE NOME INDICANDO 2 UNITA'DIVERSE");
  EXPECT_EQ(IOErrorMessage(1326), "Network access error");
  EXPECT_EQ(IOErrorMessage(0), "Unexpected error (0)");
  EXPECT_EQ(IOErrorMessage(-5), "Unexpected error (-5)");
  EXPECT_EQ(IOErrorMessage(IOResultFromErrno(ENOENT)), "File not found");
  EXPECT_EQ(IOErrorMessage(IOResultFromErrno(ENOSPC, true)), "Error while writing to disk");
  EXPECT_EQ(IOErrorMessage(IOResultFromErrno(ENAMETOOLONG)), "File name too long"); // not a missing path
}

TEST(FileNames, DelphiHelpers) {
  struct Case {
    const char* path;
    const char* filePath;
    const char* dir;
    const char* name;
    const char* ext;
    const char* changedToDat;
  };
  const Case cases[] = {
      {"/home/u/proj.kvx", "/home/u/", "/home/u", "proj.kvx", ".kvx", "/home/u/proj.dat"},
      {"proj.KVX", "", "", "proj.KVX", ".KVX", "proj.dat"},
      {"dir.v2/proj", "dir.v2/", "dir.v2", "proj", "", "dir.v2/proj.dat"}, // dot in the folder only
      {"a/b.c.tmp", "a/", "a", "b.c.tmp", ".tmp", "a/b.c.dat"},
      {"C:\\data\\Filter.kvx", "C:\\data\\", "C:\\data", "Filter.kvx", ".kvx", "C:\\data\\Filter.dat"},
      {"/proj", "/", "/", "proj", "", "/proj.dat"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath) << c.path;
    EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ChangeFileExt(c.path, ".dat"), c.changedToDat) << c.path;
  }
  EXPECT_EQ(ChangeFileExt("p.kvx", ".~mp"), "p.~mp");
  EXPECT_EQ(ChangeFileExt("p.kvx", ""), "p");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
  EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
  EXPECT_TRUE(SameFileName("Proj.DAT", "proj.dat"));
  EXPECT_FALSE(SameFileName("proj.dat", "proj.dat "));
}

TEST_F(FilesTest, AtomicSaveReplacesTheWholeFile) {
  ASSERT_EQ(SaveFileAtomically(dir_ + "p.kvx", "old contents\r\n"), 0);
  ASSERT_EQ(SaveFileAtomically(dir_ + "p.kvx", "new"), 0);
  EXPECT_EQ(Read("p.kvx"), "new");
  EXPECT_EQ(Entries(), std::vector<std::string>{"p.kvx"}); // no temporary file left
}

TEST_F(FilesTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  ASSERT_EQ(SaveFileAtomically(dir_ + "p.kvx", "old contents"), 0);
  // A file-size limit makes the write fail part-way, as a full disk would.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  int code = SaveFileAtomically(dir_ + "p.kvx", std::string(200000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(code, IoCode::kWriteError);
  EXPECT_EQ(Read("p.kvx"), "old contents");
  EXPECT_EQ(Entries(), std::vector<std::string>{"p.kvx"});

  // A target that cannot be replaced, and a missing folder.
  fs::create_directory(dir_ + "sub.kvx");
  EXPECT_NE(SaveFileAtomically(dir_ + "sub.kvx", "x"), 0);
  EXPECT_EQ(SaveFileAtomically(dir_ + "none/p.kvx", "x"), IoCode::kPathNotFound);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"p.kvx", "sub.kvx"}));
}

TEST_F(FilesTest, InjectedWriteFaultsFailTheWritersCleanly) {
  ASSERT_EQ(SaveFileAtomically(dir_ + "p.Y2p", "old"), 0);
  SetWriteFaultHook([](const std::string& path) { return path.ends_with("p.Y2p") ? ENOSPC : 0; });
  EXPECT_EQ(SaveFileAtomically(dir_ + "p.Y2p", "new"), IoCode::kWriteError);
  EXPECT_EQ(AppendToFile(dir_ + "p.Y2p", "more"), IoCode::kWriteError);
  EXPECT_EQ(SaveFileAtomically(dir_ + "q.Y2p", "other file"), 0); // the hook picks its target
  SetWriteFaultHook(nullptr);
  EXPECT_EQ(Read("p.Y2p"), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"p.Y2p", "q.Y2p"}));
}

TEST_F(FilesTest, LongestNamesStillSaveAtomically) {
  // A name at the file system's limit of 255 bytes leaves no room for a temporary name built by
  // adding to it; the private name is shortened instead.
  const std::string name = std::string(251, 'n') + ".Y2p";
  ASSERT_EQ(SaveFileAtomically(dir_ + name, "data"), 0);
  EXPECT_EQ(Read(name), "data");
  const std::string priv = PrivateSiblingName(dir_ + name, ".~run");
  EXPECT_EQ(priv.rfind(dir_ + ".nnn", 0), 0u);
  EXPECT_EQ(ExtractFileName(priv).size(), 255u);
  EXPECT_NE(priv, PrivateSiblingName(dir_ + name, ".~run"));
}

TEST_F(FilesTest, OnlyRegularFilesAreOpenedForReading) {
  // Opening a FIFO for reading would wait for a writer for ever.
  ASSERT_EQ(::mkfifo((dir_ + "pipe.kvx").c_str(), 0600), 0);
  fs::create_directory(dir_ + "folder.kvx");
  for (const char* name : {"pipe.kvx", "folder.kvx"}) {
    SCOPED_TRACE(name);
    int code = 0;
    EXPECT_EQ(OpenRegularFileForReading(dir_ + name, code), -1);
    EXPECT_EQ(code, IoCode::kAccessDenied);
    EXPECT_TRUE(NonRegularFileExists(dir_ + name));
    std::string bytes;
    EXPECT_EQ(ReadFileBytes(dir_ + name, bytes), IoCode::kAccessDenied);
    EXPECT_NE(CopyFile(dir_ + name, dir_ + "copy"), 0);
  }
  EXPECT_FALSE(NonRegularFileExists(dir_ + "missing"));
}

// /proc and /sys call their files regular; none is read as a document, named directly or through
// a link beside a project (a side-file line naming /proc/self/mem would read the program itself).
TEST_F(FilesTest, KernelFilesAreNoDocuments) {
  std::vector<std::string> names;
  for (const char* path : {"/proc/self/mem", "/proc/self/status", "/sys/kernel/uevent_seqnum"})
    if (fs::exists(path)) names.push_back(path);
  if (names.empty()) GTEST_SKIP() << "no /proc or /sys here";
  fs::create_symlink(names.front(), dir_ + "model.mmd");
  names.push_back(dir_ + "model.mmd");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(FileExists(name));
    EXPECT_TRUE(NonRegularFileExists(name));
    int code = 0;
    EXPECT_EQ(OpenRegularFileForReading(name, code), -1);
    EXPECT_EQ(code, IoCode::kAccessDenied);
    std::string bytes;
    EXPECT_EQ(ReadFileBytes(name, bytes), IoCode::kAccessDenied);
  }
  ASSERT_EQ(SaveFileAtomically(dir_ + "plain.mmd", "x"), 0);
  EXPECT_TRUE(FileExists(dir_ + "plain.mmd"));
  EXPECT_FALSE(NonRegularFileExists(dir_ + "plain.mmd"));
}

// A file beyond the reader's cap is refused before a byte is read: a sparse file of 8 GiB costs
// no time, where reading it to the 4 GiB limit would take most of a minute.
TEST_F(FilesTest, FilesBeyondTheCapAreRefusedUnread) {
  { std::ofstream(dir_ + "huge.gds") << "x"; }
  fs::resize_file(dir_ + "huge.gds", std::uint64_t{8} << 30);
  std::string bytes;
  EXPECT_EQ(ReadFileBytes(dir_ + "huge.gds", bytes), IoCode::kFileTooLarge);
  EXPECT_TRUE(bytes.empty());
  int code = 0;
  EXPECT_EQ(OpenRegularFileForReading(dir_ + "huge.gds", code, 100), -1);
  EXPECT_EQ(code, IoCode::kFileTooLarge);
  EXPECT_EQ(IOErrorMessage(code), "File too large");
  const int fd = OpenRegularFileForReading(dir_ + "huge.gds", code);
  EXPECT_GE(fd, 0); // no cap asked for
  if (fd >= 0) ::close(fd);
}

// A link at the name, whatever it points to (a file elsewhere, a device, nothing), is replaced by
// the new file; what it points to is never opened for writing.
TEST_F(FilesTest, EveryWriterReplacesALinkAtTheNameAndLeavesItsTargetAlone) {
  ASSERT_EQ(SaveFileAtomically(dir_ + "source", "new"), 0);
  const struct {
    const char* what;
    std::function<int(const std::string&)> write;
    std::string expected;
  } writers[] = {
      {"SaveFileAtomically", [](const std::string& name) { return SaveFileAtomically(name, "new"); }, "new"},
      {"AtomicFileWriter",
       [](const std::string& name) {
         AtomicFileWriter w(name);
         if (const int code = w.Open()) return code;
         w.Write("new");
         return w.Commit();
       },
       "new"},
      {"CopyFile", [&](const std::string& name) { return CopyFile(dir_ + "source", name); }, "new"},
      {"AppendToFile", [](const std::string& name) { return AppendToFile(name, "new"); }, "new"},
      {"MoveFile",
       [&](const std::string& name) {
         (void)SaveFileAtomically(dir_ + "moved", "new");
         return MoveFile(dir_ + "moved", name);
       },
       "new"},
  };
  fs::create_directory(dir_ + "elsewhere");
  for (const auto& w : writers) {
    SCOPED_TRACE(w.what);
    ASSERT_EQ(SaveFileAtomically(dir_ + "elsewhere/target", "keep"), 0);
    fs::create_symlink(dir_ + "elsewhere/target", dir_ + "link.kvx");
    fs::create_symlink(dir_ + "elsewhere/none", dir_ + "dangling.kvx");
    EXPECT_EQ(w.write(dir_ + "link.kvx"), 0);
    EXPECT_EQ(w.write(dir_ + "dangling.kvx"), 0);
    EXPECT_FALSE(fs::is_symlink(dir_ + "link.kvx"));
    EXPECT_FALSE(fs::is_symlink(dir_ + "dangling.kvx"));
    EXPECT_EQ(Read("link.kvx"), w.expected);
    EXPECT_EQ(Read("dangling.kvx"), w.expected);
    EXPECT_EQ(Read("elsewhere/target"), "keep");
    EXPECT_FALSE(fs::exists(dir_ + "elsewhere/none"));
    fs::remove(dir_ + "link.kvx");
    fs::remove(dir_ + "dangling.kvx");
  }
  // The private append refuses a link at its name instead of writing through it.
  fs::create_symlink(dir_ + "elsewhere/target", dir_ + ".run.tmp");
  EXPECT_NE(AppendToPrivateFile(dir_ + ".run.tmp", "x", false), 0);
  EXPECT_NE(AppendToPrivateFile(dir_ + ".run.tmp", "x", true), 0);
  EXPECT_EQ(Read("elsewhere/target"), "keep");
}

TEST_F(FilesTest, CopyMoveDelete) {
  ASSERT_EQ(SaveFileAtomically(dir_ + "a.tmp", "results"), 0);
  ASSERT_EQ(SaveFileAtomically(dir_ + "a.dat", "stale"), 0);
  EXPECT_EQ(CopyFile(dir_ + "a.tmp", dir_ + "b.dat"), 0);
  EXPECT_EQ(MoveFile(dir_ + "a.tmp", dir_ + "a.dat"), 0); // replaces the old results
  EXPECT_EQ(Read("a.dat"), "results");
  EXPECT_EQ(Read("b.dat"), "results");
  EXPECT_FALSE(FileExists(dir_ + "a.tmp"));
  EXPECT_EQ(MoveFile(dir_ + "a.tmp", dir_ + "c.dat"), IoCode::kFileNotFound);
  EXPECT_EQ(CopyFile(dir_ + "a.tmp", dir_ + "c.dat"), IoCode::kFileNotFound);
  EXPECT_EQ(DeleteFile(dir_ + "b.dat"), 0);
  EXPECT_EQ(DeleteFile(dir_ + "b.dat"), IoCode::kFileNotFound);
  EXPECT_TRUE(DirectoryExists(dir_));
  EXPECT_FALSE(FileExists(dir_));
  EXPECT_EQ(Entries(), std::vector<std::string>{"a.dat"});
}

// Every writer over `name` in `dir`, writing (or appending) "new".
std::vector<std::pair<std::string, std::function<int(const std::string&, const std::string&)>>> Writers() {
  return {
      {"SaveFileAtomically",
       [](const std::string& dir, const std::string& name) { return SaveFileAtomically(dir + name, "new"); }},
      {"AtomicFileWriter",
       [](const std::string& dir, const std::string& name) {
         AtomicFileWriter w(dir + name);
         if (const int code = w.Open()) return code;
         w.Write("new");
         return w.Commit();
       }},
      {"CopyFile",
       [](const std::string& dir, const std::string& name) {
         (void)SaveFileAtomically(dir + "source", "new");
         const int code = CopyFile(dir + "source", dir + name);
         (void)DeleteFile(dir + "source");
         return code;
       }},
      {"AppendToFile",
       [](const std::string& dir, const std::string& name) { return AppendToFile(dir + name, "new"); }},
      {"MoveFile",
       [](const std::string& dir, const std::string& name) {
         (void)SaveFileAtomically(dir + "moved", "new");
         const int code = MoveFile(dir + "moved", dir + name);
         (void)DeleteFile(dir + "moved"); // a refused move leaves its source
         return code;
       }},
      {"TConfinedFolder::Save",
       [](const std::string& dir, const std::string& name) {
         return TConfinedFolder(dir).Save(name, "new");
       }},
      {"TConfinedFolder::Append",
       [](const std::string& dir, const std::string& name) {
         return TConfinedFolder(dir).Append(name, "new");
       }},
  };
}

// A file the user made read-only (no write bit for its owner) is kept by every writer, its bytes
// and its mode; a writable one is written. What went wrong, as text (empty when all held), so that
// the check can also run in a process of another user.
std::string CheckReadOnlyFilesAreKept(const std::string& dir) {
  const struct {
    mode_t mode;
    bool kept;
  } cases[] = {{0444, true},  {0400, true},  {0555, true}, {0466, true},
               {0644, false}, {0600, false}, {0664, false}};
  std::string wrong;
  for (const auto& [writer, write] : Writers())
    for (const auto& c : cases) {
      const std::string what = writer + " over mode " + std::to_string(c.mode) + ": ";
      const std::string path = dir + "t.Y2p";
      (void)::unlink(path.c_str());
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0 || ::write(fd, "old", 3) != 3 || ::fchmod(fd, c.mode) != 0) return what + "no file made";
      ::close(fd);
      const int code = write(dir, "t.Y2p");
      struct stat st {};
      (void)::lstat(path.c_str(), &st);
      std::string bytes;
      (void)ReadFileBytes(path, bytes);
      if (c.kept && (code != IoCode::kAccessDenied || bytes != "old" || (st.st_mode & 07777) != c.mode))
        wrong += what + "code " + std::to_string(code) + ", '" + bytes + "'\n";
      // Said as the run's checks say it ("Access denied" said it apart).
      if (c.kept && WriteErrorText(path, code) != path + " is read-only")
        wrong += what + "said '" + WriteErrorText(path, code) + "'\n";
      if (!c.kept && (code != 0 || bytes.find("new") == std::string::npos))
        wrong += what + "code " + std::to_string(code) + ", '" + bytes + "'\n";
      std::size_t entries = 0;
      for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++entries;
      if (entries != 1) wrong += what + "files left beside it\n";
    }
  // Made read-only while the new file was being written: the rename does not take it.
  const std::string path = dir + "late.Y2p";
  (void)SaveFileAtomically(path, "old");
  AtomicFileWriter w(path);
  if (w.Open() != 0) return wrong + "late: not opened\n";
  w.Write("new");
  ::chmod(path.c_str(), 0444);
  std::string bytes;
  if (w.Commit() != IoCode::kAccessDenied || ReadFileBytes(path, bytes) != 0 || bytes != "old")
    wrong += "late: replaced\n";
  ::unlink(path.c_str());
  return wrong;
}

// Every writer over each kind of thing at its name: a regular file is written and a link replaced
// (the confined writers refuse a link, as they refuse to follow one); a FIFO, a socket, a folder
// and a device are refused with kNotRegularFile and left as they were, and nothing is left beside
// them.
TEST_F(FilesTest, WhatIsNotARegularFileIsLeftAsItWasByEveryWriter) {
  std::string skipped;
  for (const TTargetRow& row : TargetKinds())
    for (const auto& [writer, write] : Writers()) {
      SCOPED_TRACE(writer + " over a " + row.Name);
      const std::string path = dir_ + "t.Y2p";
      if (const std::string why = MakeTarget(row.Kind, path); !why.empty()) {
        if (skipped.find(row.Name) == std::string::npos) skipped += std::string(row.Name) + ": " + why + "\n";
        continue;
      }
      const std::string before = TargetIdentity(path);
      const bool confined = writer.starts_with("TConfinedFolder");
      const int code = write(dir_, "t.Y2p");
      if (row.Kind == TTargetKind::Link && confined) {
        EXPECT_EQ(code, IoCode::kAccessDenied);
        EXPECT_TRUE(fs::is_symlink(path));
      } else if (row.Written) {
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(fs::is_symlink(path));
        EXPECT_NE(Read("t.Y2p").find("new"), std::string::npos);
      } else {
        EXPECT_EQ(code, IoCode::kNotRegularFile);
        EXPECT_EQ(TargetIdentity(path), before);
        EXPECT_EQ(WriteErrorText(path, code), path + " is not a regular file");
      }
      if (row.Kind == TTargetKind::Link) {
        EXPECT_EQ(Read("t.Y2p.target"), "old");
      }
      RemoveTarget(path);
      EXPECT_EQ(Entries(), std::vector<std::string>{}); // no temporary file left
    }
  if (!skipped.empty()) std::cout << "rows skipped:\n" << skipped;
}

TEST_F(FilesTest, ReadOnlyFilesAreKeptByEveryWriter) {
  EXPECT_EQ(CheckReadOnlyFilesAreKept(dir_), "");
}

// As an ordinary user, in a folder that user may write: a file of its own made read-only is kept,
// and so is another user's file it may not write (though the folder would let it be replaced).
TEST_F(FilesTest, ReadOnlyFilesAreKeptForAnOrdinaryUser) {
  fs::permissions(folder_.Dir(), fs::perms(0777));
  ASSERT_EQ(SaveFileAtomically(dir_ + "theirs.kvx", "theirs"), 0);
  ::chmod((dir_ + "theirs.kvx").c_str(), 0644);
  const auto wrong = RunAsUnprivilegedUser([&] {
    if (::access(dir_.c_str(), W_OK | X_OK) != 0) return std::string("\x01");
    std::string text;
    for (const auto& [writer, write] : Writers())
      if (write(dir_, "theirs.kvx") != IoCode::kAccessDenied)
        text += writer + " replaced another user's file\n";
    if (::mkdir((dir_ + "own").c_str(), 0700) != 0) return text + "no folder of its own\n";
    return text + CheckReadOnlyFilesAreKept(dir_ + "own/");
  });
  if (!wrong) GTEST_SKIP() << "needs root to become an ordinary user";
  if (*wrong == "\x01") GTEST_SKIP() << "the temporary folder is out of an ordinary user's reach";
  EXPECT_EQ(*wrong, "");
  std::string bytes;
  EXPECT_EQ(ReadFileBytes(dir_ + "theirs.kvx", bytes), 0);
  EXPECT_EQ(bytes, "theirs");
}

// The files whose fsync the sync hook saw, by name; the hook fails those that end in "fail".
std::vector<std::string> synced;
int RecordSync(const std::string& path) {
  synced.push_back(fs::path(path).filename().string());
  return path.ends_with("fail") ? EIO : 0;
}

TEST_F(FilesTest, DeferredSyncsReplaceAtOnceAndSyncTheLastFilesWhenTheScopeEnds) {
  ASSERT_EQ(SaveFileAtomically(dir_ + "fail", "old"), 0);
  synced.clear();
  SetSyncFaultHook(RecordSync);
  // Without a scope the sync belongs to the save, and its failure fails the save.
  EXPECT_EQ(SaveFileAtomically(dir_ + "fail", "new"), IoCode::kWriteError);
  EXPECT_EQ(synced, std::vector<std::string>{"fail"});
  EXPECT_EQ(Read("fail"), "old");
  synced.clear();
  {
    TDeferredSyncScope outer;
    {
      TDeferredSyncScope inner;
      ASSERT_EQ(SaveFileAtomically(dir_ + "Y.Y2p", "pass 1"), 0);
      ASSERT_EQ(SaveFileAtomically(dir_ + "Y.Y2p", "pass 2"), 0);
      ASSERT_EQ(SaveFileAtomically(dir_ + ".staged", "published"), 0);
      ASSERT_EQ(MoveFile(dir_ + ".staged", dir_ + "D.Y2p"), 0);
      ASSERT_EQ(SaveFileAtomically(dir_ + ".staged", "published again"), 0);
      ASSERT_EQ(MoveFile(dir_ + ".staged", dir_ + "D.Y2p"), 0);
      ASSERT_EQ(SaveFileAtomically(dir_ + "gone", "removed"), 0);
      ASSERT_EQ(DeleteFile(dir_ + "gone"), 0);
      ASSERT_EQ(SaveFileAtomically(dir_ + "fail", "new"), 0); // its sync fails only later
      EXPECT_EQ(inner.Sync(), 0);                             // the outer scope syncs
      // Only a file is replaced: a folder in the way stays, and so does the file.
      fs::create_directory(dir_ + "sub");
      EXPECT_NE(MoveFile(dir_ + "Y.Y2p", dir_ + "sub"), 0);
      EXPECT_TRUE(DirectoryExists(dir_ + "sub"));
      fs::remove(dir_ + "sub");
    }
    EXPECT_EQ(Read("Y.Y2p"), "pass 2");
    EXPECT_EQ(Read("D.Y2p"), "published again");
    EXPECT_EQ(Read("fail"), "new");
    EXPECT_TRUE(synced.empty());
    EXPECT_EQ(outer.Sync(), IoCode::kWriteError);
    EXPECT_EQ(synced, (std::vector<std::string>{"Y.Y2p", "D.Y2p", "fail"}));
    synced.clear();
    EXPECT_EQ(outer.Sync(), 0); // nothing left
    EXPECT_TRUE(synced.empty());
    ASSERT_EQ(SaveFileAtomically(dir_ + "Y.Y2p", "final pass"), 0);
  }
  EXPECT_EQ(synced, std::vector<std::string>{"Y.Y2p"});
  SetSyncFaultHook(nullptr);
  EXPECT_EQ(Read("Y.Y2p"), "final pass");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"D.Y2p", "Y.Y2p", "fail"}));
}

TEST_F(FilesTest, SideFileLookupPrefersExactNameThenIgnoresCase) {
  ASSERT_EQ(SaveFileAtomically(dir_ + "Proj.DAT", "upper"), 0);
  EXPECT_EQ(FindSideFile(dir_ + "Proj.dat"), dir_ + "Proj.DAT");
  EXPECT_EQ(FindSideFile(dir_ + "proj.dat"), dir_ + "Proj.DAT");
  ASSERT_EQ(SaveFileAtomically(dir_ + "proj.dat", "exact"), 0);
  EXPECT_EQ(FindSideFile(dir_ + "proj.dat"), dir_ + "proj.dat");
  EXPECT_EQ(FindSideFile(dir_ + "PROJ.Dat"), dir_ + "Proj.DAT"); // first in byte order
  EXPECT_EQ(FindSideFile(dir_ + "proj.~mp"), std::nullopt);
  fs::create_directory(dir_ + "x.gos");
  EXPECT_EQ(FindSideFile(dir_ + "X.GOS"), std::nullopt); // folders are not side files
  EXPECT_EQ(FindSideFile(dir_ + "missing/p.dat"), std::nullopt);
}

} // namespace
} // namespace quelmar

// Files beneath a folder: names are taken as text first ("a/../b" is "b", nothing climbs out),
// then opened without following any link, on the kernel's openat2 and on the walk older kernels
// get alike; a FIFO never blocks a read or an append, a file over the cap is refused before it is
// read, and a save replaces a regular file whole, never writing through a link.
#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/confined_path.h"
#include "platform/files.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(ConfinedFolder, NamesBeneathTheFolderAreResolvedAsText) {
  const TConfinedFolder folder("/data/project/");
  const struct {
    const char* name;
    const char* beneath; // nullptr: refused
  } cases[] = {
      {"a.txt", "a.txt"},
      {"sub/./a.txt", "sub/a.txt"},
      {"sub/../a.txt", "a.txt"},
      {"/data/project/sub/a.txt", "sub/a.txt"},
      {"../a.txt", nullptr},
      {"sub/../../a.txt", nullptr},
      {"/data/projectx/a.txt", nullptr},
      {"/etc/passwd", nullptr},
      {".", nullptr},
      {"", nullptr},
      {"sub/", nullptr},
  };
  for (const auto& c : cases) {
    const auto got = folder.Beneath(c.name);
    if (c.beneath)
      EXPECT_EQ(got.value_or("(refused)"), c.beneath) << c.name;
    else
      EXPECT_FALSE(got.has_value()) << c.name << " gave " << *got;
  }
}

class ConfinedFolderFiles : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    ConfinedOpenWithoutOpenat2 = GetParam();
    fs::create_directories(Root() / "in/deep");
    fs::create_directories(Root() / "outside");
    std::ofstream(Root() / "in/a.txt") << "inside";
    std::ofstream(Root() / "outside/o.txt") << "outside";
    std::ofstream(Root() / "in/big.txt") << std::string(2000, 'x');
    fs::create_symlink("a.txt", Root() / "in/to_inside");
    fs::create_symlink(Root() / "outside/o.txt", Root() / "in/to_outside");
    fs::create_symlink(Root() / "outside/made.txt", Root() / "in/dangling");
    fs::create_symlink(Root() / "outside", Root() / "in/away");
    ASSERT_EQ(::mkfifo((Root() / "in/fifo").c_str(), 0600), 0);
  }
  void TearDown() override { ConfinedOpenWithoutOpenat2 = false; }
  fs::path Root() const { return scratch_.Dir(); }
  TConfinedFolder In() const { return TConfinedFolder((Root() / "in").string()); }

  TempFolder scratch_;
};

TEST_P(ConfinedFolderFiles, ReadsOnlyRegularFilesReachedWithoutLinks) {
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"a.txt", 0},
      {"deep/../a.txt", GetParam() ? IoCode::kAccessDenied : 0}, // the walk never climbs at all
      {"to_inside", IoCode::kAccessDenied},
      {"to_outside", IoCode::kAccessDenied},
      {"away/o.txt", IoCode::kAccessDenied},
      {"fifo", IoCode::kAccessDenied},
      {"deep", IoCode::kAccessDenied},
      {"missing.txt", IoCode::kFileNotFound},
      {"big.txt", IoCode::kFileTooLarge},
  };
  const TConfinedFolder in = In();
  for (const auto& c : cases) {
    std::string bytes = "stale";
    EXPECT_EQ(in.Read(c.name, bytes, 1000), c.code) << c.name;
    EXPECT_EQ(bytes, c.code == 0 ? "inside" : "") << c.name;
  }
}

TEST_P(ConfinedFolderFiles, WritesNeverFollowALink) {
  const TConfinedFolder in = In();
  for (const char* name : {"to_inside", "to_outside", "dangling", "away/new.txt", "away/o.txt"}) {
    EXPECT_EQ(in.Save(name, "new"), IoCode::kAccessDenied) << name;
    EXPECT_EQ(in.Append(name, "new"), IoCode::kAccessDenied) << name;
  }
  EXPECT_EQ(in.Append("fifo", "new"), IoCode::kNotRegularFile); // no reader: refused, never waits
  EXPECT_EQ(in.Save("fifo", "new"), IoCode::kNotRegularFile);
  EXPECT_EQ(ReadAll(Root() / "outside/o.txt"), "outside");
  EXPECT_EQ(ReadAll(Root() / "in/a.txt"), "inside");
  EXPECT_FALSE(fs::exists(Root() / "outside/made.txt"));
  EXPECT_FALSE(fs::exists(Root() / "outside/new.txt"));
  for (const char* link : {"to_inside", "to_outside", "dangling", "away"})
    EXPECT_TRUE(fs::is_symlink(Root() / "in" / link)) << link;
  // Only the file that was there is left outside: no temporary file either.
  EXPECT_EQ(std::distance(fs::directory_iterator(Root() / "outside"), fs::directory_iterator()), 1);
}

// A hard link in the folder is a second name of a file that may lie anywhere on the file system:
// an append, which writes in place, refuses it; a save replaces only the name in the folder.
TEST_P(ConfinedFolderFiles, AppendsRefuseAFileWithASecondName) {
  ASSERT_EQ(::link((Root() / "outside/o.txt").c_str(), (Root() / "in/hard.txt").c_str()), 0);
  const TConfinedFolder in = In();
  EXPECT_EQ(in.Append("hard.txt", "new"), IoCode::kAccessDenied);
  EXPECT_EQ(ReadAll(Root() / "outside/o.txt"), "outside");
  EXPECT_EQ(in.Save("hard.txt", "new"), 0);
  EXPECT_EQ(ReadAll(Root() / "outside/o.txt"), "outside");
  EXPECT_EQ(in.Append("hard.txt", "+more"), 0); // its own file now
  EXPECT_EQ(ReadAll(Root() / "in/hard.txt"), "new+more");
  // The program's own private append file, a hard link put in its place after the first write.
  const std::string priv = (Root() / "in/.run.tmp").string();
  ASSERT_EQ(AppendToPrivateFile(priv, "a", true), 0);
  ASSERT_EQ(::unlink(priv.c_str()), 0);
  ASSERT_EQ(::link((Root() / "outside/o.txt").c_str(), priv.c_str()), 0);
  EXPECT_EQ(AppendToPrivateFile(priv, "b", false), IoCode::kAccessDenied);
  EXPECT_EQ(ReadAll(Root() / "outside/o.txt"), "outside");
}

// A racer keeps swapping the appended name between a hard link to a file outside and a file of
// its own: whenever it is looked at, no append may ever write to the outside file.
TEST_P(ConfinedFolderFiles, AppendsRacingAHardLinkNeverReachTheOutsideFile) {
  const TConfinedFolder in = In();
  const std::string inside = (Root() / "in/h.txt").string(), outside = (Root() / "outside/o.txt").string();
  std::atomic<bool> stop{false};
  std::thread racer([&] {
    for (int i = 0; i < 20000 && !stop; ++i) {
      ::unlink(inside.c_str());
      (void)::link(outside.c_str(), inside.c_str());
      ::unlink(inside.c_str());
      const int fd = ::open(inside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd >= 0) ::close(fd);
    }
  });
  for (int i = 0; i < 400; ++i)
    (void)in.Append("h.txt", "x"); // refused or written inside, as the racer's name happens to be
  stop = true;
  racer.join();
  EXPECT_EQ(ReadAll(outside), "outside");
  EXPECT_EQ(fs::hard_link_count(outside), 1u);
  ::unlink(inside.c_str());
  EXPECT_EQ(in.Append("h.txt", "x"), 0);
  EXPECT_EQ(in.Append("h.txt", "y"), 0);
  EXPECT_EQ(ReadAll(inside), "xy");
}

TEST_P(ConfinedFolderFiles, SavesReplaceWholeAndAppendsAdd) {
  const TConfinedFolder in = In();
  fs::permissions(Root() / "in/a.txt", fs::perms(0640));
  EXPECT_EQ(in.Save("a.txt", "replaced"), 0);
  EXPECT_EQ(in.Append("a.txt", "+more"), 0);
  EXPECT_EQ(ReadAll(Root() / "in/a.txt"), "replaced+more");
  EXPECT_EQ(fs::status(Root() / "in/a.txt").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(in.Append("deep/new.txt", "one"), 0);
  EXPECT_EQ(in.Save("deep/newer.txt", "two"), 0);
  EXPECT_EQ(ReadAll(Root() / "in/deep/new.txt"), "one");
  EXPECT_EQ(ReadAll(Root() / "in/deep/newer.txt"), "two");
  EXPECT_EQ(in.Save("nofolder/x.txt", "x"), IoCode::kPathNotFound);
  // Nothing but the files themselves is left in their folders.
  EXPECT_EQ(std::distance(fs::directory_iterator(Root() / "in/deep"), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(KernelAndWalk, ConfinedFolderFiles, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Walk" : "Openat2"; });

} // namespace
} // namespace quelmar

/*
 * Checks where configuration files are sought and how temporary folders behave. QUELMAR_CONFIG_DIR
 * decides the config folder ahead of an absolute XDG_CONFIG_HOME, which in turn beats .config
 * under HOME, and the lookups then work in the folder so chosen. The tests that depend on the
 * environment set it through an EnvGuard before asking for a path.
 */
#include "platform/config.h"

#include "platform/files.h"

#include "env_guard.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace quelmar {
namespace {

namespace fs = std::filesystem;

using test::EnvGuard;

TEST(Config, FolderFromEnvironment) {
  EnvGuard env;
  env.Set("QUELMAR_CONFIG_DIR", nullptr);
  env.Set("HOME", "/home/u");
  env.Set("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(ConfigFolder(), "/home/u/.config/quelmar/");
  // A relative value counts as unset, so the folder under HOME is still expected.
  env.Set("XDG_CONFIG_HOME", "relative/ignored");
  EXPECT_EQ(ConfigFolder(), "/home/u/.config/quelmar/");
  env.Set("XDG_CONFIG_HOME", "/xdg");
  EXPECT_EQ(ConfigFolder(), "/xdg/quelmar/");
  EXPECT_EQ(ConfigFilePath("Quelmar9.prf"), "/xdg/quelmar/Quelmar9.prf");
  env.Set("QUELMAR_CONFIG_DIR", "/override");
  EXPECT_EQ(ConfigFolder(), "/override/");
}

TEST(Config, FilesInConfigFolderThenBesideProgram) {
  PrivateTempFolder tmp;
  ASSERT_EQ(tmp.Error(), 0);
  EnvGuard env;
  std::string cfg = tmp.Path() + "deep/quelmar";
  env.Set("QUELMAR_CONFIG_DIR", cfg.c_str());
  ASSERT_EQ(EnsureConfigFolder(), 0);
  struct stat st;
  ASSERT_EQ(::stat(cfg.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u); // new levels are private

  EXPECT_EQ(FindConfigFile("Quelmar9.hst"), std::nullopt);
  // Saved in another letter case: the lookup must ignore case yet return the spelling on disk.
  ASSERT_EQ(SaveFileAtomically(ConfigFilePath("quelmar9.HST"), "x"), 0);
  EXPECT_EQ(FindConfigFile("Quelmar9.hst"), cfg + "/quelmar9.HST");

  // A read-only file beside the program is found when the config folder lacks it.
  std::string name = "quelmar-config-test-" + std::to_string(::getpid()) + ".cfg";
  std::string beside = ExecutableFolder() + name;
  ASSERT_EQ(SaveFileAtomically(beside, "help"), 0);
  EXPECT_EQ(FindReadOnlyConfigFile(name), beside);
  // Only the read-only lookup falls back to the program's folder.
  EXPECT_EQ(FindConfigFile(name), std::nullopt);
  ASSERT_EQ(SaveFileAtomically(ConfigFilePath(name), "mine"), 0);
  EXPECT_EQ(FindReadOnlyConfigFile(name), ConfigFilePath(name));
  // This file lies outside tmp, so it has to be removed by hand.
  DeleteFile(beside);
}

TEST(Config, PrivateTempFoldersAreFreshPrivateAndRemoved) {
  std::string kept;
  {
    PrivateTempFolder a, b;
    ASSERT_FALSE(a.Path().empty());
    EXPECT_NE(a.Path(), b.Path());
    EXPECT_EQ(a.Path().back(), '/');
    struct stat st;
    ASSERT_EQ(::stat(a.Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(SaveFileAtomically(a.Path() + "~copy.dat", "x"), 0);
    // Copied out because the folder object ends with the block; the file saved in it shows that a
    // folder with contents goes too.
    kept = a.Path();
  }
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_FALSE(SessionTempFolder().empty());
  EXPECT_EQ(SessionTempFolder(), SessionTempFolder());
  EXPECT_TRUE(ExecutableFolder().back() == '/');
}

} // namespace
} // namespace quelmar

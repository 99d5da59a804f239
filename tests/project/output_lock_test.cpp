#include "project/output_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "output_lock_probe.h"
#include "temp_folder.h"

namespace quelmar {
namespace {

// The program holds a project's lock for its waiting results while its save takes it again: the
// lock stays held until the last of them lets go, whichever took it first.
TEST(OutputNamesLock, HeldInOneProcessUntilItsLastHolderLetsGo) {
  TempFolder folder;
  const std::string project = folder.Path("p.kvx");
  for (const bool firstGoesFirst : {true, false}) {
    SCOPED_TRACE(firstGoesFirst ? "the first holder lets go first" : "the second holder lets go first");
    auto first = std::make_unique<TOutputNamesLock>();
    auto second = std::make_unique<TOutputNamesLock>();
    ASSERT_EQ(first->TryLock(project), TOutputNamesLock::Result::Locked);
    ASSERT_EQ(second->TryLock(project), TOutputNamesLock::Result::Locked);
    (firstGoesFirst ? first : second).reset();
    EXPECT_FALSE(OutputsLockFree(project));
    (firstGoesFirst ? second : first).reset();
    EXPECT_TRUE(OutputsLockFree(project));
    TOutputNamesLock again;
    EXPECT_EQ(again.TryLock(project), TOutputNamesLock::Result::Locked);
    EXPECT_FALSE(OutputsLockFree(project));
  }
}

// The program's run locks the project under the name it was opened by, its save under the name
// the dialog gives: one project, one lock, whichever way its name is spelt.
TEST(OutputNamesLock, AnotherSpellingOfTheProjectsNameTakesTheLockHeldHere) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path("d"));
  std::filesystem::create_directory(folder.Path("e"));
  std::filesystem::create_directory_symlink(folder.Path("d"), folder.Path("link"));
  const std::string project = folder.Path("d/p.kvx");
  for (const std::string& spelt : {folder.Path("d/./p.kvx"), folder.Path("e/../d/p.kvx"),
                                   folder.Path("link/p.kvx"), folder.Path("link/../d/p.kvx")}) {
    SCOPED_TRACE(spelt);
    auto held = std::make_unique<TOutputNamesLock>();
    ASSERT_EQ(held->TryLock(project), TOutputNamesLock::Result::Locked);
    TOutputNamesLock again;
    EXPECT_EQ(again.TryLock(spelt), TOutputNamesLock::Result::Locked);
    held.reset();
    EXPECT_FALSE(OutputsLockFree(project));
    again.Release();
    EXPECT_TRUE(OutputsLockFree(project));
  }
}

// The project's folder renamed or moved while a run holds the lock of its outputs: the run's save
// finds the lock it holds under the folder's new name, and the lock's file goes with its last
// holder from the folder wherever it is now.
TEST(OutputNamesLock, HeldInItsFolderWhateverTheFolderIsCalledSince) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path("d"));
  std::filesystem::create_directory(folder.Path("elsewhere"));
  for (const std::string& moved : {folder.Path("e"), folder.Path("elsewhere/d")}) {
    SCOPED_TRACE(moved);
    auto held = std::make_unique<TOutputNamesLock>();
    ASSERT_EQ(held->TryLock(folder.Path("d/p.kvx")), TOutputNamesLock::Result::Locked);
    std::filesystem::rename(folder.Path("d"), moved);
    EXPECT_TRUE(held->Holds(moved + "/p.kvx"));
    EXPECT_FALSE(held->Holds(folder.Path("d/p.kvx")));
    EXPECT_EQ(held->FolderNow(), std::filesystem::canonical(moved).string());
    TOutputNamesLock again;
    EXPECT_EQ(again.TryLock(moved + "/p.kvx"), TOutputNamesLock::Result::Locked);
    held.reset();
    EXPECT_FALSE(OutputsLockFree(moved + "/p.kvx"));
    again.Release();
    EXPECT_FALSE(std::filesystem::exists(moved + "/.p.~lock"));
    std::filesystem::rename(moved, folder.Path("d"));
  }
}

} // namespace
} // namespace quelmar

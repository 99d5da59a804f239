#include "project/output_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

#include "temp_folder.h"

namespace quelmar {
namespace {

// Whether another process could take the lock now (an open file description of its own).
bool FreeForAnotherProcess(const std::string& project) {
  const int fd =
      ::open(TOutputNamesLock::LockFileName(project).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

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
    EXPECT_FALSE(FreeForAnotherProcess(project));
    (firstGoesFirst ? second : first).reset();
    EXPECT_TRUE(FreeForAnotherProcess(project));
    TOutputNamesLock again;
    EXPECT_EQ(again.TryLock(project), TOutputNamesLock::Result::Locked);
    EXPECT_FALSE(FreeForAnotherProcess(project));
  }
}

} // namespace
} // namespace quelmar

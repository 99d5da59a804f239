#include "project/output_lock.h"

#include <cerrno>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_lock.h"
#include "platform/files.h"

namespace quelmar {

namespace {

// The lock files this process holds: the descriptor that holds each and how many objects share
// it. The last of them to let go removes the file and closes the descriptor, whichever took it
// first.
struct THeldLock {
  int Fd = -1;
  int Holders = 0;
};
std::map<std::string, THeldLock>& HeldHere() {
  static std::map<std::string, THeldLock> held;
  return held;
}

} // namespace

std::string TOutputNamesLock::LockFileName(const std::string& projectFile) {
  // Side files are found whatever their letter case: names that differ only in case coincide.
  std::string base = ChangeFileExt(ExtractFileName(projectFile), "");
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // The locks this process holds are known by this name: a project opened as "p.kvx" and saved as
  // "/d/p.kvx" (or reached through a linked folder) takes the lock it holds already, instead of
  // being refused by its own flock.
  return ExtractFilePath(CanonicalFileName(projectFile)) + "." + base + ".~lock";
}

TOutputNamesLock::~TOutputNamesLock() {
  Release();
}

void TOutputNamesLock::Release() {
  const auto held = HeldHere().find(path_);
  if (!path_.empty() && held != HeldHere().end() && --held->second.Holders == 0) {
    // Removed while still locked: a run that opens the name afterwards makes a new file and
    // checks that the file it locked is still the one under the name.
    (void)::unlink(path_.c_str());
    ::close(held->second.Fd);
    HeldHere().erase(held);
  }
  path_.clear();
}

TOutputNamesLock::Result TOutputNamesLock::TryLock(const std::string& projectFile) {
  Release();
  failure_.clear();
  const std::string path = LockFileName(projectFile);
  if (auto held = HeldHere().find(path); held != HeldHere().end()) {
    ++held->second.Holders;
    path_ = path;
    return Result::Locked;
  }
  const auto notLockable = [&](const std::string& why) {
    failure_ = path + ": " + why;
    return Result::NotLockable;
  };
  const std::string notAFile =
      "the name is taken by something that is no regular file (a folder, a link, a FIFO)";
  for (int attempt = 0; attempt < 10; ++attempt) {
    // Opened for reading only (flock needs no more), never through a link.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int err = errno;
      struct stat st;
      if (err == ELOOP || err == EISDIR || (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)))
        return notLockable(notAFile);
      return notLockable(IOErrorMessage(IOResultFromErrno(err, true)));
    }
    struct stat locked;
    if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      ::close(fd);
      return notLockable(notAFile);
    }
    if (const Result result = TAdvisoryFileLock::LockDescriptor(fd); result != Result::Locked) {
      if (result == Result::NotLockable) failure_ = path + ": the file system has no locks";
      return result;
    }
    // The holder before us may have removed the file between our open and our lock.
    struct stat named;
    if (::lstat(path.c_str(), &named) == 0 && named.st_dev == locked.st_dev &&
        named.st_ino == locked.st_ino) {
      path_ = path;
      HeldHere()[path] = {fd, 1};
      return Result::Locked;
    }
    ::close(fd);
  }
  return notLockable("it was replaced again and again while it was being taken");
}

} // namespace quelmar

#include "project/output_lock.h"

#include <cerrno>
#include <map>
#include <string>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_lock.h"
#include "platform/files.h"

namespace quelmar {

namespace {

// The lock files this process holds, known by their folder's identity (device and inode) and
// their name in it: a folder renamed or moved while a run holds its lock is still the same
// folder, and its run takes its own lock again under the folder's new name. Each keeps the
// descriptor that holds the lock, one of its folder, by which the file goes whatever the folder
// is called by then, and how many objects share it. The last of them to let go removes the file
// and closes the descriptors, whichever took it first.
struct TLockKey {
  dev_t Device = 0;
  ino_t Inode = 0;
  std::string Name;
  bool operator<(const TLockKey& o) const {
    return std::tie(Device, Inode, Name) < std::tie(o.Device, o.Inode, o.Name);
  }
};
struct THeldLock {
  int Fd = -1;
  int Folder = -1;
  int Holders = 0;
};
std::map<TLockKey, THeldLock>& HeldHere() {
  static std::map<TLockKey, THeldLock> held;
  return held;
}

// ".p.~lock" for "dir/P.kvx". Side files are found whatever their letter case: names that differ
// only in case coincide. The lock file's name is 7 bytes longer than the base name: for a name
// that long it is shortened (FittedName), so that a run is never refused for its lock, but for a
// result file whose name cannot exist.
std::string LockName(const std::string& projectFile) {
  std::string base = ChangeFileExt(ExtractFileName(projectFile), "");
  for (char& c : base)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return "." + FittedName(base, ".~lock", 254);
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

std::string TOutputNamesLock::LockFileName(const std::string& projectFile) {
  return ExtractFilePath(CanonicalFileName(projectFile)) + LockName(projectFile);
}

TOutputNamesLock::~TOutputNamesLock() {
  Release();
}

void TOutputNamesLock::Release() {
  if (!held_) return;
  const auto held = HeldHere().find(TLockKey{device_, inode_, name_});
  if (held != HeldHere().end() && --held->second.Holders == 0) {
    // Removed while still locked: a run that opens the name afterwards makes a new file and
    // checks that the file it locked is still the one under the name. Only our own file goes.
    struct stat locked, named;
    if (::fstat(held->second.Fd, &locked) == 0 &&
        ::fstatat(held->second.Folder, name_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        SameFile(locked, named))
      (void)::unlinkat(held->second.Folder, name_.c_str(), 0);
    ::close(held->second.Fd);
    ::close(held->second.Folder);
    HeldHere().erase(held);
  }
  held_ = false;
}

TOutputNamesLock::Result TOutputNamesLock::TryLock(const std::string& projectFile) {
  Release();
  failure_.clear();
  const std::string path = LockFileName(projectFile);
  const auto notLockable = [&](const std::string& why) {
    failure_ = path + ": " + why;
    return Result::NotLockable;
  };
  const std::string dir = ExtractFilePath(projectFile);
  const int folder = ::open(dir.empty() ? "." : dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat folderStat;
  if (folder < 0 || ::fstat(folder, &folderStat) != 0) {
    const int err = errno;
    if (folder >= 0) ::close(folder);
    return notLockable(IOErrorMessage(IOResultFromErrno(err, true)));
  }
  const TLockKey key{folderStat.st_dev, folderStat.st_ino, LockName(projectFile)};
  const auto take = [&] {
    held_ = true;
    device_ = key.Device;
    inode_ = key.Inode;
    name_ = key.Name;
    return Result::Locked;
  };
  if (auto held = HeldHere().find(key); held != HeldHere().end()) {
    ::close(folder);
    ++held->second.Holders;
    return take();
  }
  const std::string notAFile =
      "the name is taken by something that is no regular file (a folder, a link, a FIFO)";
  for (int attempt = 0; attempt < 10; ++attempt) {
    // Opened for reading only (flock needs no more), never through a link.
    const int fd =
        ::openat(folder, key.Name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int err = errno;
      struct stat st;
      const bool noFile =
          err == ELOOP || err == EISDIR ||
          (::fstatat(folder, key.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode));
      ::close(folder);
      return notLockable(noFile ? notAFile : IOErrorMessage(IOResultFromErrno(err, true)));
    }
    struct stat locked;
    if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
      ::close(fd);
      ::close(folder);
      return notLockable(notAFile);
    }
    if (const Result result = TAdvisoryFileLock::LockDescriptor(fd); result != Result::Locked) {
      if (result == Result::NotLockable) failure_ = path + ": the file system has no locks";
      ::close(folder);
      return result;
    }
    // The holder before us may have removed the file between our open and our lock.
    struct stat named;
    if (::fstatat(folder, key.Name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(named, locked)) {
      HeldHere()[key] = {fd, folder, 1};
      return take();
    }
    ::close(fd);
  }
  ::close(folder);
  return notLockable("it was replaced again and again while it was being taken");
}

std::string TOutputNamesLock::FolderNow() const {
  if (!held_) return {};
  const auto held = HeldHere().find(TLockKey{device_, inode_, name_});
  if (held == HeldHere().end()) return {};
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(held->second.Folder);
  const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
  return n > 0 && static_cast<std::size_t>(n) < sizeof target
             ? std::string(target, static_cast<std::size_t>(n))
             : std::string();
}

std::string TOutputNamesLock::FolderHandle() const {
  if (!held_) return {};
  const auto held = HeldHere().find(TLockKey{device_, inode_, name_});
  return held == HeldHere().end() ? std::string()
                                  : "/proc/self/fd/" + std::to_string(held->second.Folder) + "/";
}

bool TOutputNamesLock::Holds(const std::string& projectFile) const {
  if (!held_) return false;
  struct stat folder;
  const std::string dir = ExtractFilePath(projectFile);
  return ::stat(dir.empty() ? "." : dir.c_str(), &folder) == 0 && folder.st_dev == device_ &&
         folder.st_ino == inode_ && LockName(projectFile) == name_;
}

} // namespace quelmar

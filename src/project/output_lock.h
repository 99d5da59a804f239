// The lock a run of a project holds on the names of its outputs from reading the project to its
// save. Two project files whose outputs coincide (p.kvx and p.KVX, or p.kvx and p: every side
// and result file is named after the base name alone) share it, so that the second run is
// refused instead of each ending with the other's results. It is an advisory flock on a hidden
// file beside the project (".<base in lower case>.~lock", shortened as FittedName shortens where
// the base name leaves no room for it), removed when the lock goes; a lock this
// process holds already counts as taken by it again, and is held until its last holder lets go. A lock that
// cannot be taken (anything but a regular file at the lock file's name, a folder where no file can be made)
// is no lock: the run that asked is refused, as when another run holds it. A lock is held in its
// folder, not at a path: the folder renamed or moved meanwhile, its run still holds it under any
// name that reaches the folder, and its file goes with the lock wherever the folder is.
#pragma once

#include <string>

#include <sys/types.h>

#include "platform/file_lock.h"

namespace quelmar {

class TOutputNamesLock {
public:
  // Locked, Busy (another process holds it) or NotLockable (Failure() says why: something that
  // is no regular file at the lock file's name, a read-only folder, a file system without locks).
  using Result = TAdvisoryFileLock::Result;
  TOutputNamesLock() = default;
  ~TOutputNamesLock();
  TOutputNamesLock(const TOutputNamesLock&) = delete;
  TOutputNamesLock& operator=(const TOutputNamesLock&) = delete;

  Result TryLock(const std::string& projectFile);
  void Release();
  // Why the last TryLock gave NotLockable: the lock file's path and the reason.
  const std::string& Failure() const { return failure_; }

  // Whether this object holds the lock of `projectFile`'s outputs: its folder, as that name
  // reaches it now, is the one the lock was taken in.
  bool Holds(const std::string& projectFile) const;
  // The folder the held lock is in, as the system names it now ("" when none is held).
  std::string FolderNow() const;
  // A name of that folder that reaches it wherever it is renamed or moved while the lock is held
  // (through this process's descriptor of it, with a trailing separator; "" when none is held).
  std::string FolderHandle() const;

  // ".p.~lock" beside "dir/P.kvx": the lock file of a project's outputs, under its folder's
  // canonical name (CanonicalFileName), whichever way the project's name was spelt.
  static std::string LockFileName(const std::string& projectFile);

private:
  bool held_ = false;
  dev_t device_ = 0; // the held lock's folder and file name in it
  ino_t inode_ = 0;
  std::string name_, failure_;
};

} // namespace quelmar

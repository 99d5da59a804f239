// The lock a run of a project holds on the names of its outputs from reading the project to its
// save. Two project files whose outputs coincide (p.kvx and p.KVX, or p.kvx and p: every side
// and result file is named after the base name alone) share it, so that the second run is
// refused instead of each ending with the other's results. It is an advisory flock on a hidden
// file beside the project (".<base in lower case>.~lock"), removed when the lock goes; a lock this
// process holds already counts as taken by it again.
#pragma once

#include <string>

#include "platform/file_lock.h"

namespace quelmar {

class TOutputNamesLock {
public:
  // Locked, Busy (another process holds it) or NotLockable (no lock file can be made there: a
  // read-only folder, a file system without locks).
  using Result = TAdvisoryFileLock::Result;
  TOutputNamesLock() = default;
  ~TOutputNamesLock();
  TOutputNamesLock(const TOutputNamesLock&) = delete;
  TOutputNamesLock& operator=(const TOutputNamesLock&) = delete;

  Result TryLock(const std::string& projectFile);
  void Release();

  // ".p.~lock" beside "dir/P.kvx": the lock file of a project's outputs.
  static std::string LockFileName(const std::string& projectFile);

private:
  std::string path_;
  int fd_ = -1;
  bool nested_ = false;
};

} // namespace quelmar

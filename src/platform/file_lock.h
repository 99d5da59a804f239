// An advisory lock (flock) on an existing regular file, held while the object lives: runs of one
// project take it on the project file, so that a second run of the same project is told so
// instead of mixing its results with the first one's. Advisory: programs that do not ask are not
// stopped. A path that is missing or not a regular file cannot be locked (and is not waited on).
#pragma once

#include <string>

namespace quelmar {

class TAdvisoryFileLock {
public:
  enum class Result {
    Locked,      // held until the object goes
    Busy,        // another open of the file holds it
    NotLockable, // missing, not a regular file, or the file system has no locks
  };
  TAdvisoryFileLock() = default;
  ~TAdvisoryFileLock();
  TAdvisoryFileLock(const TAdvisoryFileLock&) = delete;
  TAdvisoryFileLock& operator=(const TAdvisoryFileLock&) = delete;

  // Takes the exclusive lock without waiting; a lock already held by this object is released first.
  Result TryLock(const std::string& path);
  // The exclusive lock on an open descriptor without waiting; the descriptor is closed unless
  // the result is Locked.
  static Result LockDescriptor(int fd);
  void Release();

private:
  int fd_ = -1;
};

} // namespace quelmar

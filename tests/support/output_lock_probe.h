// What another process sees of the lock of a project's outputs: a lock on an open file
// description of its own, which this process's holders of the lock do not share.
#pragma once

#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "project/output_lock.h"

namespace quelmar {

// Whether another process could take the lock now.
inline bool OutputsLockFree(const std::string& project) {
  const int fd =
      ::open(TOutputNamesLock::LockFileName(project).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

} // namespace quelmar

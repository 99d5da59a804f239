#include "platform/file_lock.h"

#include <cerrno>

#include <sys/file.h>
#include <unistd.h>

#include "platform/files.h"

namespace quelmar {

TAdvisoryFileLock::~TAdvisoryFileLock() {
  Release();
}

void TAdvisoryFileLock::Release() {
  if (fd_ >= 0) ::close(fd_); // closing the last descriptor of the open file releases its flock
  fd_ = -1;
}

TAdvisoryFileLock::Result TAdvisoryFileLock::TryLock(const std::string& path) {
  Release();
  int code = 0;
  // The platform's regular-file open: a FIFO or device named as the file never blocks here.
  const int fd = OpenRegularFileForReading(path, code);
  if (fd < 0) return Result::NotLockable;
  const Result result = LockDescriptor(fd);
  if (result == Result::Locked) fd_ = fd;
  return result;
}

TAdvisoryFileLock::Result TAdvisoryFileLock::LockDescriptor(int fd) {
  int rc = 0;
  do
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return Result::Locked;
  const bool busy = errno == EWOULDBLOCK;
  ::close(fd);
  return busy ? Result::Busy : Result::NotLockable;
}

} // namespace quelmar

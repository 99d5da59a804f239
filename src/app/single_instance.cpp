#include "app/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/config.h"

namespace quelmar {

InstanceMarker::InstanceMarker() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    path_ = std::string(runtime) + "/Orlix.lock";
  } else {
    if (EnsureConfigFolder() != 0) return;
    path_ = ConfigFilePath("Orlix.lock");
  }
  // O_NOFOLLOW: a planted symbolic link must not make us create or lock another file.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  held_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

InstanceMarker::~InstanceMarker() {
  if (fd_ >= 0) ::close(fd_); // closing releases the lock
}

} // namespace quelmar

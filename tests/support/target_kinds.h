// What may stand at the name a writer is given, made in a scratch folder: a regular file, a link,
// and the things no writer may replace (a FIFO, a socket, a folder, and a twin of /dev/full made
// with mknod, never the real node). Each writer's test runs over the table and checks that the
// refused kinds are still there as they were.
#pragma once

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quelmar {

enum class TTargetKind { RegularFile, Link, Fifo, Socket, Folder, Device };

struct TTargetRow {
  const char* Name;
  TTargetKind Kind;
  bool Written; // a writer replaces it (a link itself, never what it leads to)
};

inline std::vector<TTargetRow> TargetKinds() {
  return {{"regular file", TTargetKind::RegularFile, true},
          {"link", TTargetKind::Link, true},
          {"FIFO", TTargetKind::Fifo, false},
          {"socket", TTargetKind::Socket, false},
          {"folder", TTargetKind::Folder, false},
          {"device twin", TTargetKind::Device, false}};
}

// Makes `kind` at `path` (a link leads to `path` + ".target", a regular file holding "old"):
// "" when made, else why it cannot be made on this machine.
inline std::string MakeTarget(TTargetKind kind, const std::string& path) {
  const auto failed = [&](const char* what) { return std::string(what) + ": " + std::strerror(errno); };
  switch (kind) {
  case TTargetKind::RegularFile:
  case TTargetKind::Link: {
    const std::string file = kind == TTargetKind::Link ? path + ".target" : path;
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, "old", 3) != 3) return failed("no file made");
    ::close(fd);
    if (kind == TTargetKind::Link && ::symlink(file.c_str(), path.c_str()) != 0)
      return failed("no link made");
    return {};
  }
  case TTargetKind::Fifo:
    return ::mkfifo(path.c_str(), 0644) == 0 ? std::string() : failed("mkfifo");
  case TTargetKind::Socket: {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return "the folder's path is too long for a socket's name";
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const std::string why = bound ? std::string() : failed("bind");
    if (fd >= 0) ::close(fd);
    return why;
  }
  case TTargetKind::Folder:
    return ::mkdir(path.c_str(), 0755) == 0 ? std::string() : failed("mkdir");
  case TTargetKind::Device:
    // The character device /dev/full is (1, 7); making one needs root (CAP_MKNOD).
    return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 7)) == 0
               ? std::string()
               : failed("mknod needs root (CAP_MKNOD); the device row is skipped");
  }
  return "unknown kind";
}

// The file type and device number at `path`, not following a link ("" when nothing is there):
// taken before and after a write, equal when what stood there was left as it was.
inline std::string TargetIdentity(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return {};
  return std::to_string(st.st_mode & S_IFMT) + "/" + std::to_string(st.st_rdev) + "/" +
         std::to_string(st.st_ino);
}

// Removes what MakeTarget made at `path` (and a link's target).
inline void RemoveTarget(const std::string& path) {
  if (::rmdir(path.c_str()) != 0) (void)::unlink(path.c_str());
  (void)::unlink((path + ".target").c_str());
}

} // namespace quelmar

#include "platform/confined_path.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <linux/magic.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

#include "platform/files.h"

namespace quelmar {

bool ConfinedOpenWithoutOpenat2 = false;

namespace {

// An append rewrites the whole file: the files scripts append to (Touchstone files, lists of
// coefficients) stay far below this.
constexpr std::uint64_t kMaxAppendedFileBytes = std::uint64_t(1) << 30;

// Kernels before 5.6 (and sandboxes that filter the call) lack openat2; we then walk ourselves.
std::atomic<bool> openat2Missing{false};

std::vector<std::string> Components(const std::string& relative) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= relative.size()) {
    std::size_t end = relative.find('/', start);
    if (end == std::string::npos) end = relative.size();
    std::string part = relative.substr(start, end - start);
    if (!part.empty() && part != ".") parts.push_back(std::move(part));
    start = end + 1;
  }
  return parts;
}

// A component that could not be opened as a folder: say ELOOP when it is a link.
int FolderOpenErrno(int dir, const std::string& name, int err) {
  struct stat st;
  if (err == ENOTDIR && ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    return ELOOP;
  return err;
}

// One O_NOFOLLOW open per component from `dir`; ".." would climb above it and is refused.
int WalkBeneath(int dir, const std::string& relative, int flags, mode_t mode) {
  const std::vector<std::string> parts = Components(relative);
  if (parts.empty()) return ::openat(dir, ".", flags, mode);
  int current = dir;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "..") {
      if (current != dir) ::close(current);
      errno = EXDEV;
      return -1;
    }
    const bool last = i + 1 == parts.size();
    const int next = last
                         ? ::openat(current, parts[i].c_str(), flags, mode)
                         : ::openat(current, parts[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = next < 0 ? FolderOpenErrno(current, parts[i], errno) : 0;
    if (current != dir) ::close(current);
    if (next < 0) {
      errno = err;
      return -1;
    }
    current = next;
  }
  return current;
}

int OpenBeneath(int dir, const std::string& relative, int flags, mode_t mode) {
  flags |= O_NOFOLLOW | O_CLOEXEC;
  if (!(flags & O_CREAT)) mode = 0;
  int fd = -1;
  if (!ConfinedOpenWithoutOpenat2 && !openat2Missing.load()) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.mode = mode;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const char* name = relative.empty() ? "." : relative.c_str();
    fd = static_cast<int>(::syscall(SYS_openat2, dir, name, &how, sizeof how));
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
      openat2Missing.store(true);
      fd = WalkBeneath(dir, relative, flags, mode);
    }
  } else {
    fd = WalkBeneath(dir, relative, flags, mode);
  }
  // O_PATH with O_NOFOLLOW hands back a link itself; a link is never what we open.
  struct stat st;
  if (fd >= 0 && (flags & O_PATH) && ::fstat(fd, &st) == 0 && S_ISLNK(st.st_mode)) {
    ::close(fd);
    errno = ELOOP;
    return -1;
  }
  return fd;
}

int WriteBytes(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IOResultFromErrno(errno, true);
    }
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Reads to the end what `fd` holds after `bytes`; a file that grows while it is read is held to
// the same cap. On failure `bytes` is left empty.
int ReadOpenFile(int fd, std::string& bytes, std::uint64_t maxBytes) {
  char buffer[65536];
  int code = 0;
  while (code == 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) code = IOResultFromErrno(errno, false);
    if (n <= 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > maxBytes)
      code = IoCode::kFileTooLarge;
    else
      bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (code != 0) bytes.clear();
  return code;
}

bool IsPlainName(const std::string& leaf) {
  return !leaf.empty() && leaf != "." && leaf != ".." && leaf.find('/') == std::string::npos;
}

} // namespace

int ConfinedOpenError(int err, bool writing) {
  // ENOTDIR: a link (or a file) where a folder was expected, since links are not followed.
  if (err == ELOOP || err == EXDEV || err == ENXIO || err == ENOTDIR) return IoCode::kAccessDenied;
  return IOResultFromErrno(err, writing);
}

TConfinedFolder::TConfinedFolder(const std::string& folder) : path_(folder) {
  while (path_.size() > 1 && path_.back() == '/')
    path_.pop_back();
  fd_ = ::open(path_.empty() ? "." : path_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

TConfinedFolder::~TConfinedFolder() {
  if (fd_ >= 0) ::close(fd_);
}

TConfinedFolder::TConfinedFolder(TConfinedFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_) {
  other.fd_ = -1;
}

TConfinedFolder& TConfinedFolder::operator=(TConfinedFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

TConfinedFolder TConfinedFolder::Subfolder(const std::string& relative, const std::string& path) const {
  int fd = -1;
  if (fd_ >= 0)
    fd = relative.empty() ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : OpenAt(relative, O_PATH | O_DIRECTORY);
  std::string name = path;
  while (name.size() > 1 && name.back() == '/')
    name.pop_back();
  return TConfinedFolder(std::move(name), fd);
}

std::optional<std::string> PathBeneath(const std::string& folder, const std::string& name) {
  namespace fs = std::filesystem;
  if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
  const fs::path base = fs::path(folder.empty() ? "." : folder).lexically_normal();
  const fs::path full = (name[0] == '/' ? fs::path(name) : base / name).lexically_normal();
  const fs::path rel = full.lexically_relative(base);
  if (rel.empty() || rel == "." || *rel.begin() == "..") return std::nullopt;
  std::string text = rel.generic_string();
  if (!text.empty() && text.back() == '/') return std::nullopt; // a folder, not a file
  return text;
}

std::optional<std::string> TConfinedFolder::Beneath(const std::string& name) const {
  return PathBeneath(path_, name);
}

int TConfinedFolder::OpenAt(const std::string& relative, int flags, mode_t mode) const {
  if (fd_ < 0) {
    errno = ENOENT;
    return -1;
  }
  return OpenBeneath(fd_, relative, flags, mode);
}

int TConfinedFolder::OpenParent(const std::string& relative, std::string& leaf, int& code) const {
  const std::size_t slash = relative.rfind('/');
  leaf = slash == std::string::npos ? relative : relative.substr(slash + 1);
  if (!IsPlainName(leaf)) {
    code = IoCode::kAccessDenied;
    return -1;
  }
  const int dir =
      OpenAt(slash == std::string::npos ? std::string() : relative.substr(0, slash), O_RDONLY | O_DIRECTORY);
  if (dir < 0) code = errno == ENOENT ? IoCode::kPathNotFound : ConfinedOpenError(errno, true);
  return dir;
}

int TConfinedFolder::Save(const std::string& relative, std::string_view bytes) const {
  std::string leaf;
  int code = 0;
  const int dir = OpenParent(relative, leaf, code);
  if (dir < 0) return code;
  struct stat st;
  const bool existing = ::fstatat(dir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  // A file made read-only is kept as it is, whoever could replace it; a link is refused here, and
  // so is what no writer replaces (a folder, a FIFO, a device, a socket).
  if (existing) {
    code = S_ISLNK(st.st_mode) || IsReadOnlyFileAt(dir, leaf) ? IoCode::kAccessDenied
                                                              : ReplaceableNameAt(dir, leaf);
    if (code != 0) {
      ::close(dir);
      return code;
    }
  }
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = ExtractFileName(PrivateSiblingName(leaf, ".~"));
    fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    code = IOResultFromErrno(errno, true);
    ::close(dir);
    return code;
  }
  if (existing) (void)::fchmod(fd, st.st_mode & 07777);
  code = WriteBytes(fd, bytes);
  if (code == 0 && ::fsync(fd) != 0 && errno != EINVAL) code = IOResultFromErrno(errno, true);
  if (::close(fd) != 0 && code == 0) code = IOResultFromErrno(errno, true);
  if (code == 0 && IsReadOnlyFileAt(dir, leaf)) code = IoCode::kAccessDenied; // made so meanwhile
  if (code == 0) code = ReplaceableNameAt(dir, leaf);
  // The rename stays inside the folder the descriptor holds, whatever its name is by now.
  if (code == 0 && ::renameat(dir, temp.c_str(), dir, leaf.c_str()) != 0)
    code = IOResultFromErrno(errno, true);
  if (code != 0)
    ::unlinkat(dir, temp.c_str(), 0);
  else
    (void)::fsync(dir);
  ::close(dir);
  return code;
}

int TConfinedFolder::Append(const std::string& relative, std::string_view bytes) const {
  // Never written in place: what is there is read (a regular file of this one name; a hard link
  // is a second name of a file that may lie anywhere) and the name is replaced by a new file with
  // the old bytes and the new ones, as Save replaces it. Whatever is linked at the name between
  // the read and the rename, no file but the new one is ever written.
  std::string contents;
  int code = 0;
  {
    // What no writer replaces is not even opened (opening a device may do something).
    std::string leaf;
    const int dir = OpenParent(relative, leaf, code);
    if (dir < 0) return code;
    code = ReplaceableNameAt(dir, leaf);
    ::close(dir);
    if (code != 0) return code;
  }
  const int fd = OpenForReading(relative, code, kMaxAppendedFileBytes);
  if (fd >= 0) {
    struct stat st;
    code = ::fstat(fd, &st) == 0 && st.st_nlink == 1 ? ReadOpenFile(fd, contents, kMaxAppendedFileBytes)
                                                     : IoCode::kAccessDenied;
    ::close(fd);
  } else if (code == IoCode::kFileNotFound) {
    code = 0;
  }
  if (code != 0) return code;
  contents.append(bytes);
  return Save(relative, contents);
}

namespace {

bool KernelFileSystem(const struct statfs& fs) {
  switch (static_cast<unsigned long>(fs.f_type)) {
  case PROC_SUPER_MAGIC:
  case SYSFS_MAGIC:
  case DEBUGFS_MAGIC:
  case TRACEFS_MAGIC:
  case SECURITYFS_MAGIC:
  case CGROUP_SUPER_MAGIC:
  case CGROUP2_SUPER_MAGIC:
  case BPF_FS_MAGIC:
  case EFIVARFS_MAGIC:
  case PSTOREFS_MAGIC:
  case 0x62656570UL: // configfs
  case 0x65735543UL: // fusectl
    return true;
  default:
    return false;
  }
}

} // namespace

bool OnKernelFileSystem(int fd) {
  struct statfs fs;
  return ::fstatfs(fd, &fs) == 0 && KernelFileSystem(fs);
}

bool OnKernelFileSystem(const std::string& path) {
  struct statfs fs;
  return ::statfs(path.c_str(), &fs) == 0 && KernelFileSystem(fs);
}

int KeepRegularFileForReading(int fd, int& code, std::uint64_t maxBytes) {
  code = 0;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || OnKernelFileSystem(fd))
    code = IoCode::kAccessDenied;
  else if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
    code = IoCode::kFileTooLarge;
  if (code != 0) {
    ::close(fd);
    return -1;
  }
  // Regular files never block; clear the flag so that reads behave as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int TConfinedFolder::OpenForReading(const std::string& relative, int& code, std::uint64_t maxBytes) const {
  // Non-blocking, so that a FIFO planted under the name cannot hold the program.
  const int fd = OpenAt(relative, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    code = errno == ENOENT ? IoCode::kFileNotFound : ConfinedOpenError(errno, false);
    return -1;
  }
  return KeepRegularFileForReading(fd, code, maxBytes);
}

int TConfinedFolder::Read(const std::string& relative, std::string& bytes, std::uint64_t maxBytes) const {
  bytes.clear();
  int code = 0;
  const int fd = OpenForReading(relative, code, maxBytes);
  if (fd < 0) return code;
  code = ReadOpenFile(fd, bytes, maxBytes);
  ::close(fd);
  return code;
}

} // namespace quelmar

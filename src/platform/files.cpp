#include "platform/files.h"

#include "platform/confined_path.h"
#include "platform/fnv1a.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quelmar {

namespace {

constexpr std::size_t kChunk = 1 << 16;

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// Index just after the last separator (0 when there is none).
std::size_t NameStart(std::string_view path) {
  for (std::size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return i;
  return 0;
}

// Index of the extension's "." or npos.
std::size_t ExtensionStart(std::string_view path) {
  std::size_t start = NameStart(path);
  std::size_t dot = path.rfind('.');
  return (dot != std::string_view::npos && dot >= start) ? dot : std::string_view::npos;
}

WriteFaultHook writeFaultHook = nullptr;
WriteFaultHook renameFaultHook = nullptr;
WriteFaultHook syncFaultHook = nullptr;

// The files the atomic writers of this thread left unsynced under a TDeferredSyncScope.
struct TDeferredSyncs {
  int scopes = 0;
  std::vector<std::string> files;
};
thread_local TDeferredSyncs deferred;

int SyncFile(int fd, const std::string& path) {
  if (syncFaultHook != nullptr)
    if (const int err = syncFaultHook(path)) return IOResultFromErrno(err, true);
  // EINVAL: a file system that cannot sync (a pipe, some special mounts) has nothing to lose.
  if (::fsync(fd) != 0 && errno != EINVAL) return IOResultFromErrno(errno, true);
  return 0;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in folder durable; a failure here cannot lose the file's data any more.
void SyncFolder(const std::string& folder) {
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    (void)::fsync(dfd);
    ::close(dfd);
  }
}

// Renames from over to: 0 or an I/O result code; crossDevice tells a rename the system refused
// across file systems (which a copy can do instead).
int Rename(const std::string& from, const std::string& to, bool* crossDevice = nullptr) {
  // Every replacement ends here: a file made read-only since the writer began is kept as well, and
  // so is whatever no writer replaces (a FIFO, a device, a folder) put at the name meanwhile.
  if (IsReadOnlyFileAt(AT_FDCWD, to)) return IoCode::kAccessDenied;
  if (const int code = ReplaceableNameAt(AT_FDCWD, to)) return code;
  if (renameFaultHook != nullptr)
    if (const int err = renameFaultHook(to)) {
      if (crossDevice != nullptr) *crossDevice = err == EXDEV;
      return IOResultFromErrno(err, true);
    }
  // A file renamed over another one is written out at once by ext4 (auto_da_alloc), which costs
  // milliseconds on a busy disk. Where the sync is deferred anyway, a regular file is replaced as
  // atomically by exchanging the two names and removing the old one under the temporary name.
  if (deferred.scopes > 0) {
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
      (void)::unlink(from.c_str());
      return 0;
    }
  }
  if (::rename(from.c_str(), to.c_str()) == 0) return 0;
  if (crossDevice != nullptr) *crossDevice = errno == EXDEV;
  return IOResultFromErrno(errno, true);
}

int WriteAll(int fd, const char* data, std::size_t size, const std::string& target) {
  if (writeFaultHook != nullptr && size > 0)
    if (int err = writeFaultHook(target)) return IOResultFromErrno(err, true);
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return IOResultFromErrno(errno, true);
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return 0;
}

constexpr std::string_view kPrivateNameMark = "-quelmar-";
constexpr std::size_t kPrivateRandom = 8;
constexpr std::size_t kPrivateSuffixSize = kPrivateNameMark.size() + kPrivateRandom;
constexpr std::size_t kNameMax = 255; // [B] the file system's limit of one name
constexpr std::size_t kKeptTail = 40; // [B] of a shortened name: its extensions, and those of a name it holds

// 64-bit FNV-1a: the same on every machine and in every run, as a shortened private name must be
// made again from the name it was made for.
std::string NameHash(std::string_view name) {
  return Hex16(Fnv1a(name));
}

bool Utf8Continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::string RandomSuffix() {
  static std::mt19937_64 gen{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid())};
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string s(kPrivateNameMark);
  for (std::size_t i = 0; i < kPrivateRandom; ++i)
    s += kAlphabet[gen() % (sizeof kAlphabet - 1)];
  return s;
}

char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

int IOResultFromErrno(int err, bool writing) {
  switch (err) {
  case 0:
    return IoCode::kOk;
  case ENOENT:
    return IoCode::kFileNotFound;
  case ENAMETOOLONG:
    return IoCode::kFileNameTooLong;
  case ENOTDIR:
  case ELOOP:
    return IoCode::kPathNotFound;
  case EMFILE:
  case ENFILE:
    return IoCode::kTooManyOpenFiles;
  case EACCES:
  case EPERM:
  case EISDIR:
  case ETXTBSY:
  case EEXIST:
  case EBUSY:
    return IoCode::kAccessDenied;
  case EBADF:
    return IoCode::kInvalidHandle;
  case EROFS:
    return IoCode::kWriteProtected;
  case ENXIO:
  case ENODEV:
  case ENOMEDIUM:
    return IoCode::kDiskNotFound;
  case ESTALE:
  case EHOSTDOWN:
  case EHOSTUNREACH:
  case ENETDOWN:
  case ENETUNREACH:
  case ECONNRESET:
    return IoCode::kNetworkError;
  case ENOSPC:
  case EDQUOT:
  case EFBIG:
    return IoCode::kWriteError;
  default:
    return writing ? IoCode::kWriteError : IoCode::kReadError;
  }
}

std::string IOErrorMessage(int code) {
  switch (code) {
  case 2:
    return "File not found";
  case 3:
    return "Path not found";
  case 4:
    return "Too many open files";
  case 5:
    return "Access denied";
  case 6:
    return "File indicator not valid";
  case 12:
    return "Access file code invalid";
  case 15:
    return "Unit number not valid";
  case 16:
    return "Unable to remove active directory";
  case 17:
    return "IMPOSSIBILE CAMBIARE NOME INDICANDO 2 UNITA'DIVERSE";
  case 100:
    return "Error while reading from disk";
  case 101:
    return "Error while reading from disk";
  case 102:
    return "Error while writing to disk";
  case 103:
    return "File not open";
  case 104:
    return "File not open for input";
  case 105:
    return "File not open for output";
  case 106:
    return "Invalid format";
  case 150:
    return "Disk write-protected";
  case 152:
    return "Disk not found";
  case 160:
    return "Periferal not found";
  case 206:
    return "File name too long";
  case 1326:
    return "Network access error";
  case IoCode::kFileTooLarge:
    return "File too large";
  case IoCode::kNotRegularFile:
    return "Not a regular file";
  default:
    return "Unexpected error (" + std::to_string(code) + ")";
  }
}

std::string WriteErrorText(const std::string& path, int code) {
  if (code == IoCode::kNotRegularFile) return path + " is not a regular file";
  // Named as the checks before a run name it, not by the bare code every refusal shares.
  if (code == IoCode::kAccessDenied && IsReadOnlyFile(path)) return path + " is read-only";
  return IOErrorMessage(code);
}

int ReplaceableNameAt(int dirFd, const std::string& name) {
  struct stat st;
  // Nothing there (or nothing to tell): the write itself says what is wrong.
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? 0 : IoCode::kNotRegularFile;
}

int ReplaceableName(const std::string& path) {
  return ReplaceableNameAt(AT_FDCWD, path);
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !OnKernelFileSystem(path);
}

bool NonRegularFileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || OnKernelFileSystem(path));
}

int OpenRegularFileForReading(const std::string& path, int& code, std::uint64_t maxBytes) {
  code = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    code = IOResultFromErrno(errno);
    return -1;
  }
  return KeepRegularFileForReading(fd, code, maxBytes);
}

void SetRenameFaultHook(WriteFaultHook hook) {
  renameFaultHook = hook;
}

void SetWriteFaultHook(WriteFaultHook hook) {
  writeFaultHook = hook;
}

void SetSyncFaultHook(WriteFaultHook hook) {
  syncFaultHook = hook;
}

bool IsPrivateNameSuffix(std::string_view suffix) {
  if (suffix.size() != kPrivateNameMark.size() + kPrivateRandom || !suffix.starts_with(kPrivateNameMark))
    return false;
  for (char c : suffix.substr(kPrivateNameMark.size()))
    if (!(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9')) return false;
  return true;
}

std::string FittedName(std::string_view name, std::string_view tag, std::size_t limit) {
  const std::size_t room = limit - tag.size();
  if (name.size() <= room) return std::string(name) + std::string(tag);
  // The whole name can no longer be read back, so its hash tells it from another that begins and
  // ends alike; the end keeps its extensions, from which a reader names what it may be kept for.
  // No cut falls inside a UTF-8 character.
  std::size_t tailStart = name.size() - kKeptTail;
  while (tailStart < name.size() && Utf8Continuation(name[tailStart]))
    ++tailStart;
  const std::string hash = NameHash(name);
  std::size_t head = room - 1 - hash.size() - (name.size() - tailStart);
  while (head > 0 && Utf8Continuation(name[head]))
    --head;
  return std::string(name.substr(0, head)) + "~" + hash + std::string(name.substr(tailStart)) +
         std::string(tag);
}

std::size_t NameLimit(const std::string& folder) {
  const long limit = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : kNameMax;
}

std::string PrivateSiblingStem(std::string_view name, std::string_view tag) {
  return FittedName(name, tag, kNameMax - 1 - kPrivateSuffixSize);
}

std::string PrivateSiblingName(const std::string& target, std::string_view tag) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  return dir + "." + PrivateSiblingStem(std::string_view(target).substr(dir.size()), tag) + RandomSuffix();
}

std::optional<std::string_view> PrivateSiblingKeptPart(std::string_view entry, std::string_view tag) {
  const std::size_t ends = tag.size() + kPrivateSuffixSize;
  if (entry.size() <= 1 + ends || entry[0] != '.' ||
      !IsPrivateNameSuffix(entry.substr(entry.size() - kPrivateSuffixSize)) ||
      entry.substr(entry.size() - ends, tag.size()) != tag)
    return std::nullopt;
  return entry.substr(1, entry.size() - 1 - ends);
}

bool IsPrivateSiblingOf(std::string_view entry, std::string_view name, std::string_view tag) {
  const std::string stem = PrivateSiblingStem(name, tag);
  return entry.size() == 1 + stem.size() + kPrivateSuffixSize && entry[0] == '.' &&
         entry.substr(1, stem.size()) == stem && IsPrivateNameSuffix(entry.substr(1 + stem.size()));
}

bool IsReadOnlyFileAt(int dirFd, const std::string& name) {
  struct stat st;
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
  if ((st.st_mode & S_IWUSR) == 0) return true;
  // Another user's file, or one an access list keeps from us: the folder may let us replace it,
  // but it is not ours to write. (A read-only file system is told by the write itself.)
  return ::faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS) != 0 && (errno == EACCES || errno == EPERM);
}

bool IsReadOnlyFile(const std::string& path) {
  return IsReadOnlyFileAt(AT_FDCWD, path);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int DeleteFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0 ? 0 : IOResultFromErrno(errno);
}

int MoveFile(const std::string& src, const std::string& dst) {
  bool crossDevice = false;
  const int code = Rename(src, dst, &crossDevice);
  if (code == 0) {
    // A deferred sync follows the file to its new name.
    std::vector<std::string>& files = deferred.files;
    if (const auto it = std::find(files.begin(), files.end(), src); it != files.end()) {
      files.erase(it);
      if (std::find(files.begin(), files.end(), dst) == files.end()) files.push_back(dst);
    }
    return 0;
  }
  if (!crossDevice) return code;
  if (int copied = CopyFile(src, dst)) return copied;
  return DeleteFile(src);
}

int CopyFile(const std::string& src, const std::string& dst) {
  int code = 0;
  const int in = OpenRegularFileForReading(src, code);
  if (in < 0) return code;
  AtomicFileWriter out(dst);
  code = out.Open();
  std::vector<char> buf(kChunk);
  while (code == 0) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) code = IOResultFromErrno(errno);
    if (n <= 0) break;
    if (!out.Write(buf.data(), static_cast<std::size_t>(n))) code = out.Error();
  }
  ::close(in);
  if (code != 0) return code;
  return out.Commit();
}

int ReadFileBytes(const std::string& path, std::string& bytes, std::uint64_t maxBytes) {
  bytes.clear();
  int code = 0;
  const int fd = OpenRegularFileForReading(path, code, maxBytes);
  if (fd < 0) return code;
  std::vector<char> buf(kChunk);
  for (;;) {
    ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) code = IOResultFromErrno(errno);
    if (n <= 0) break;
    if (bytes.size() + static_cast<std::uint64_t>(n) > maxBytes) {
      code = IoCode::kReadError;
      break;
    }
    bytes.append(buf.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (code != 0) bytes.clear();
  return code;
}

int SaveFileAtomically(const std::string& path, std::string_view bytes) {
  AtomicFileWriter out(path);
  if (int code = out.Open()) return code;
  out.Write(bytes);
  return out.Commit();
}

int AppendToFile(const std::string& path, std::string_view bytes) {
  // The old contents are read without following a link at the name, and the whole file is
  // replaced: a link planted at the name is replaced, never written through. A device is not even
  // opened (opening some has effects of its own).
  if (const int code = ReplaceableName(path)) return code;
  std::string old;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    struct stat st;
    int code = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
      std::vector<char> buf(kChunk);
      for (;;) {
        const ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) code = IOResultFromErrno(errno);
        if (n <= 0) break;
        old.append(buf.data(), static_cast<std::size_t>(n));
      }
    }
    ::close(fd);
    if (code != 0) return code;
  }
  AtomicFileWriter out(path);
  if (int code = out.Open()) return code;
  out.Write(old);
  out.Write(bytes);
  return out.Commit();
}

int AppendToPrivateFile(const std::string& path, std::string_view bytes, bool create) {
  // O_EXCL on creation and O_NOFOLLOW on every later open: only the regular file this process
  // created under its private name is ever written.
  const int flags = create ? O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC
                           : O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return IOResultFromErrno(errno, true);
  // A second name (a hard link put in its place) would take the appends to a file elsewhere.
  struct stat st;
  int code = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 ? 0 : IoCode::kAccessDenied;
  if (code == 0) code = WriteAll(fd, bytes.data(), bytes.size(), path);
  if (::close(fd) != 0 && code == 0) code = IOResultFromErrno(errno, true);
  return code;
}

// ---- AtomicFileWriter

AtomicFileWriter::AtomicFileWriter(std::string targetPath) : target_(std::move(targetPath)) {}

AtomicFileWriter::~AtomicFileWriter() {
  Discard();
}

int AtomicFileWriter::Open() {
  Discard();
  error_ = 0;
  // The name itself is replaced: a symbolic link there is never followed (it could lead to any
  // file, or a device, outside the folder); a folder, FIFO, device or socket is left as it is.
  if (const int code = ReplaceableName(target_)) return error_ = code;
  struct stat st;
  const bool existing = ::lstat(target_.c_str(), &st) == 0;
  // A file made read-only is kept as it is, whoever could replace it.
  if (existing && S_ISREG(st.st_mode) && IsReadOnlyFile(target_)) return error_ = IoCode::kAccessDenied;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = PrivateSiblingName(target_, ".~");
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0 || errno != EEXIST) break;
  }
  if (fd_ < 0) {
    int err = errno;
    temp_.clear();
    if (err == ENOENT) return error_ = IoCode::kPathNotFound; // only the folder can be missing
    return error_ = IOResultFromErrno(err, true);
  }
  if (existing && S_ISREG(st.st_mode)) (void)::fchmod(fd_, st.st_mode & 07777);
  return 0;
}

bool AtomicFileWriter::Flush() {
  if (error_ == 0 && !buffer_.empty()) error_ = WriteAll(fd_, buffer_.data(), buffer_.size(), target_);
  buffer_.clear();
  return error_ == 0;
}

bool AtomicFileWriter::Write(const void* data, std::size_t size) {
  if (fd_ < 0 && error_ == 0) error_ = IoCode::kFileNotOpen;
  if (error_ != 0) return false;
  buffer_.append(static_cast<const char*>(data), size);
  if (buffer_.size() >= kChunk) return Flush();
  return true;
}

int AtomicFileWriter::Commit() {
  if (fd_ < 0) return error_ != 0 ? error_ : IoCode::kFileNotOpen;
  Flush();
  const bool defer = deferred.scopes > 0;
  if (error_ == 0 && !defer) error_ = SyncFile(fd_, target_);
  if (::close(fd_) != 0 && error_ == 0) error_ = IOResultFromErrno(errno, true);
  fd_ = -1;
  if (error_ == 0) error_ = Rename(temp_, target_);
  if (error_ != 0) {
    ::unlink(temp_.c_str());
    temp_.clear();
    return error_;
  }
  temp_.clear();
  if (defer) {
    if (std::find(deferred.files.begin(), deferred.files.end(), target_) == deferred.files.end())
      deferred.files.push_back(target_);
  } else {
    SyncFolder(FolderOf(target_));
  }
  return 0;
}

// ---- TDeferredSyncScope

TDeferredSyncScope::TDeferredSyncScope() {
  ++deferred.scopes;
}

TDeferredSyncScope::~TDeferredSyncScope() {
  (void)Sync();
  --deferred.scopes;
}

int TDeferredSyncScope::Sync() {
  if (deferred.scopes != 1) return 0;
  const std::vector<std::string> files = std::move(deferred.files);
  deferred.files.clear();
  int first = 0;
  std::vector<std::string> folders;
  for (const std::string& path : files) {
    // Gone or replaced since by something that is no regular file: nothing of ours to sync.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat st;
    const int code = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? SyncFile(fd, path) : 0;
    ::close(fd);
    if (first == 0) first = code;
    if (std::string folder = FolderOf(path);
        std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(std::move(folder));
  }
  for (const std::string& folder : folders)
    SyncFolder(folder);
  return first;
}

void AtomicFileWriter::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
}

// ---- names

std::string ExtractFilePath(std::string_view path) {
  return std::string(path.substr(0, NameStart(path)));
}

std::string ExtractFileDir(std::string_view path) {
  std::size_t start = NameStart(path);
  // The root folder keeps its separator: ExtractFileDir("/a") is "/".
  if (start <= 1) return std::string(path.substr(0, start));
  return std::string(path.substr(0, start - 1));
}

std::string ExtractFileName(std::string_view path) {
  return std::string(path.substr(NameStart(path)));
}

std::string ExtractFileExt(std::string_view path) {
  std::size_t dot = ExtensionStart(path);
  return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
  std::size_t dot = ExtensionStart(path);
  std::string s(path.substr(0, dot == std::string_view::npos ? path.size() : dot));
  return s.append(extension);
}

std::string IncludeTrailingPathDelimiter(std::string_view path) {
  std::string s(path);
  if (s.empty() || !IsSeparator(s.back())) s += '/';
  return s;
}

std::string ExpandFileName(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

std::string CanonicalFileName(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) return path;
  const std::filesystem::path leaf = full.filename();
  // "d/.." names a folder: nothing of the name is kept unresolved.
  if (leaf.empty() || leaf == "." || leaf == "..") {
    const std::filesystem::path folder = std::filesystem::weakly_canonical(full, ec);
    return ec ? full.lexically_normal().string() : folder.string();
  }
  // "link/../p.kvx" leaves the link's target, as the system resolves it, not the link's folder.
  const std::filesystem::path folder = std::filesystem::weakly_canonical(full.parent_path(), ec);
  return ec ? full.lexically_normal().string() : (folder / leaf).string();
}

bool SameCanonicalName(const std::string& a, const std::string& b) {
  return a == b || CanonicalFileName(a) == CanonicalFileName(b);
}

bool SameFileName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

std::optional<std::string> FindSideFile(const std::string& path) {
  if (FileExists(path)) return path;
  // The real file system separates folders by "/" only.
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = path.substr(dir.size());
  if (name.empty()) return std::nullopt;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::nullopt;
  std::vector<std::string> matches;
  while (dirent* e = ::readdir(d)) {
    if (SameFileName(e->d_name, name) && FileExists(dir + e->d_name)) matches.emplace_back(e->d_name);
  }
  ::closedir(d);
  if (matches.empty()) return std::nullopt;
  return dir + *std::min_element(matches.begin(), matches.end());
}

} // namespace quelmar

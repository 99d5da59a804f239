// Files beneath one folder that outside input (a script, a project's description) may name: every
// name is resolved relative to the folder's descriptor, and no link is followed anywhere on the
// way, the last component included, so a link planted in the folder or a subfolder swapped for a
// link while we work can never carry a read or a write outside. The kernel's openat2 with
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS does the walk where it has it; older kernels get a walk
// of our own, one O_NOFOLLOW open per component. Operations return I/O result codes (files.h),
// never throw; a name that leaves the folder or meets a link is kAccessDenied.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>

namespace quelmar {

class TConfinedFolder {
public:
  // Opens the folder itself (links in its own path are followed: the folder is the trusted part).
  explicit TConfinedFolder(const std::string& folder);
  ~TConfinedFolder();
  TConfinedFolder(TConfinedFolder&& other) noexcept;
  TConfinedFolder& operator=(TConfinedFolder&& other) noexcept;
  TConfinedFolder(const TConfinedFolder&) = delete;
  TConfinedFolder& operator=(const TConfinedFolder&) = delete;

  // A subfolder opened beneath this folder, no link followed on the way ("" is this folder
  // again), under the name `path`; not open when there is none. It stays the folder it was when
  // opened, whatever is renamed or linked at its name later.
  TConfinedFolder Subfolder(const std::string& relative, const std::string& path) const;

  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; } // as given, without a trailing separator

  // The part of `name` beneath the folder ("data/a.s2p"), nothing when it leaves it. A relative
  // name is taken from the folder; an absolute one must lie inside the folder's path as given.
  // "." and ".." are resolved as text first, so "a/../b" is "b" and "../x" is refused.
  std::optional<std::string> Beneath(const std::string& name) const;

  // A descriptor for `relative` (open(2) flags, O_NOFOLLOW and O_CLOEXEC added), or -1 with
  // errno: ELOOP for a link on the path, EXDEV for a path leaving the folder.
  int OpenAt(const std::string& relative, int flags, mode_t mode = 0) const;

  // Replaces the file with `bytes`: a new file beside it (created exclusively, never through a
  // link) renamed over the name inside the same folder descriptor. An existing name keeps its
  // permissions; a name that is a link, no regular file or a read-only file (IsReadOnlyFile) is
  // refused.
  int Save(const std::string& relative, std::string_view bytes) const;
  // Appends `bytes` to a regular file, creating it when absent: its bytes are read and the name
  // is replaced as Save replaces it, never written in place. A link at the name, a file with
  // another name as well (a hard link), a read-only file and one beyond 1 GiB are refused.
  int Append(const std::string& relative, std::string_view bytes) const;
  // The bytes of a regular file of at most maxBytes (kFileTooLarge beyond); FIFOs, devices and
  // folders are refused before a byte is read and never block.
  int Read(const std::string& relative, std::string& bytes, std::uint64_t maxBytes) const;
  // A descriptor to read the regular file `relative` of at most maxBytes from, opened as Read
  // opens it, for readers that stream; -1 with code set (kFileNotFound, kAccessDenied for a link,
  // an escape or no regular file, kFileTooLarge). The caller closes it.
  int OpenForReading(const std::string& relative, int& code, std::uint64_t maxBytes = UINT64_MAX) const;

private:
  TConfinedFolder(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  // The folder holding `relative`'s last component, opened beneath, and that component's name.
  int OpenParent(const std::string& relative, std::string& leaf, int& code) const;

  std::string path_;
  int fd_ = -1;
};

// TConfinedFolder::Beneath for a folder named `folder`, as text alone.
std::optional<std::string> PathBeneath(const std::string& folder, const std::string& name);

// Tests set it to take the walk older kernels get even where openat2 is there.
extern bool ConfinedOpenWithoutOpenat2;

// The I/O result code for a failed confined open: links and escapes are kAccessDenied.
int ConfinedOpenError(int err, bool writing);

// Keeps a descriptor opened non-blocking for reading when it is a regular file of at most maxBytes
// (put back into blocking mode, returned); anything else is closed: -1 with code kAccessDenied
// (no regular file, or a file of the kernel's own file systems) or kFileTooLarge.
int KeepRegularFileForReading(int fd, int& code, std::uint64_t maxBytes);

// The file at `fd` (`path`) lies on one of the kernel's own file systems (/proc, /sys and their
// kin): it calls itself regular but holds no document; reading one may never end, or read the
// program's own memory.
bool OnKernelFileSystem(int fd);
bool OnKernelFileSystem(const std::string& path);

} // namespace quelmar

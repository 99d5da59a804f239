// File-system helpers in the Delphi run-time's terms: I/O result codes and their texts,
// exists/copy/move/delete, file-name splitting (ExtractFileName, ChangeFileExt ...), atomic
// saving and the case-insensitive lookup of side files. Operations report failure by an I/O
// result code (0 = success; the codes IOErrorMessage knows, see IoCode) and never throw.
// Paths are byte strings; both "/" and "\" separate folders in names (paths stored by
// Windows installations carry "\"), "/" is the separator this program writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelmar {

// I/O result codes as the Delphi run-time numbers them; Linux errors map onto them.
namespace IoCode {
constexpr int kOk = 0;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kTooManyOpenFiles = 4;
constexpr int kAccessDenied = 5;
constexpr int kInvalidHandle = 6;
constexpr int kFileNameTooLong = 206; // the platform's "file name or extension is too long"
constexpr int kReadError = 100;
constexpr int kWriteError = 102; // shown as "Error while writing to disk"
constexpr int kFileNotOpen = 103;
constexpr int kNotOpenForInput = 104;
constexpr int kNotOpenForOutput = 105;
constexpr int kInvalidFormat = 106; // a text where a number was expected
constexpr int kWriteProtected = 150;
constexpr int kDiskNotFound = 152;
constexpr int kNetworkError = 1326;
constexpr int kFileTooLarge = 2000;   // beyond what the reader of that kind of file takes
constexpr int kNotRegularFile = 2001; // a writer's name taken by a folder, FIFO, device or socket
} // namespace IoCode

// The I/O result code for an errno value; `writing` picks the code of a failed write
// (a full disk, a file too large) over that of a failed read.
int IOResultFromErrno(int err, bool writing = false);

// Message text of an I/O result code; codes without a text give "Unexpected error (<code>)".
std::string IOErrorMessage(int code);
// Why a write of `path` failed with `code`, for a message that names no file otherwise:
// "<path> is not a regular file" for kNotRegularFile, "<path> is read-only" for a read-only file
// refused with kAccessDenied, else IOErrorMessage(code).
std::string WriteErrorText(const std::string& path, int code);

// Whether a writer may put a new file at `path`: 0 when nothing stands there, a regular file or
// a symbolic link (the link itself is replaced, never followed); kNotRegularFile for a folder, a
// FIFO, a device or a socket, which no writer replaces. Every writer below asks it (one check for
// all of them), and a writer of its own asks it before it writes.
int ReplaceableName(const std::string& path);
// The same for `name` in the folder open as dirFd (AT_FDCWD for the working folder).
int ReplaceableNameAt(int dirFd, const std::string& name);

// A regular file (or a link to one); a file of the kernel's own file systems (/proc, /sys) is
// none, whatever it calls itself.
bool FileExists(const std::string& path);
// Something exists at path that is not a regular file (a folder, a FIFO, a device, a socket, a
// file of /proc or /sys): readers refuse such a path rather than block on it or read without end.
bool NonRegularFileExists(const std::string& path);
// Opens a regular file for reading without ever blocking (a FIFO opened for reading would wait
// for a writer): the descriptor, or -1 with code set (kAccessDenied for anything not regular,
// kFileTooLarge for a file larger than maxBytes, refused before a byte is read).
int OpenRegularFileForReading(const std::string& path, int& code, std::uint64_t maxBytes = UINT64_MAX);
bool DirectoryExists(const std::string& path);
// A regular file (a link at the name is not followed) that must not be replaced: its owner's write
// bit is off, or this process may not write it. The mode is looked at itself, since the
// permission check lets a privileged process write anything.
bool IsReadOnlyFile(const std::string& path);
// The same for `name` in the folder open as dirFd (AT_FDCWD for the working folder).
bool IsReadOnlyFileAt(int dirFd, const std::string& name);
// Each returns 0 or an I/O result code.
int DeleteFile(const std::string& path);
// Moves (renames) src to dst, replacing dst in one step; across file systems it copies
// atomically and then deletes src, so dst is never half-written and src survives a failure.
// A read-only dst (IsReadOnlyFile) is not replaced: kAccessDenied; nor is a dst that is no
// regular file or link (ReplaceableName): kNotRegularFile.
int MoveFile(const std::string& src, const std::string& dst);
// Copies src over dst atomically (dst is replaced only once the copy is complete).
int CopyFile(const std::string& src, const std::string& dst);

// Reads a whole file; fails with kReadError beyond maxBytes (a guard against hostile or
// mistaken paths such as devices).
int ReadFileBytes(const std::string& path, std::string& bytes, std::uint64_t maxBytes = 1ull << 32);

// Writes bytes to a temporary file in the target's folder, checks every write, fsyncs (unless a
// TDeferredSyncScope defers it), closes (checked) and renames it over the target; on any failure the
// temporary file is removed and the old target stays as it was. An existing name is never opened
// for writing: a symbolic link at the name is replaced by the new file, never followed; a folder,
// a FIFO, a device or a socket there is refused with kNotRegularFile (ReplaceableName) and left
// as it is. The file gets the old target's permissions when that is a regular file, else 0666 less
// the umask. A read-only target (IsReadOnlyFile) is refused with kAccessDenied.
int SaveFileAtomically(const std::string& path, std::string_view bytes);

// Appends bytes to a file, creating it when absent (Pascal's Append for small text files such as
// Touchstone files and coefficient lists): the old contents and the bytes go into a new file
// that replaces the name as SaveFileAtomically does. A link at the name counts as no file.
int AppendToFile(const std::string& path, std::string_view bytes);

// Appends to a file of this process's own under a private name (see PrivateSiblingName): with
// create the file must not exist yet and is made exclusively; later calls append to it. A link
// at the name is never followed and anything but a regular file is refused (kAccessDenied), as is
// a file with a second name (a hard link would carry the writes to a file elsewhere).
// For large files written block by block, where rewriting on every append would not do.
int AppendToPrivateFile(const std::string& path, std::string_view bytes, bool create);

// Streaming form of SaveFileAtomically for large side files. Writes go to the temporary
// file; Commit() publishes it. Destroying an uncommitted writer removes the temporary file.
class AtomicFileWriter {
public:
  explicit AtomicFileWriter(std::string targetPath);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  int Open(); // creates the temporary file; 0 or an I/O result code
  // Appends bytes; after the first failure every write is skipped (sticky error).
  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  int Commit(); // flush, fsync (or defer it), close, rename; 0 or the first error of the whole run
  void Discard();
  int Error() const { return error_; }

private:
  bool Flush();

  std::string target_;
  std::string temp_;
  int fd_ = -1;
  int error_ = 0;
  std::string buffer_;
};

// While one lives on a thread, the atomic writers of that thread (SaveFileAtomically,
// AtomicFileWriter, CopyFile) still replace their target in one step, but leave making it
// durable (the fsync of the file and of its folder) to the scope. For a series of runs that
// rewrite the same files, such as the passes of an adaptive sweep, only the last contents need to
// reach the disk, and an fsync can take longer than the pass on a busy disk. A regular file is then
// replaced by exchanging the names and removing the old file, which skips the write-out ext4
// starts when a file is renamed over another (as atomic for readers). Scopes nest; the
// outermost one syncs, on Sync() and when it ends, every file so written that is still there
// (under the name a MoveFile of this thread gave it), then each of their folders once.
class TDeferredSyncScope {
public:
  TDeferredSyncScope();
  ~TDeferredSyncScope(); // syncs what is left; a failure there has no one to tell
  TDeferredSyncScope(const TDeferredSyncScope&) = delete;
  TDeferredSyncScope& operator=(const TDeferredSyncScope&) = delete;
  // Syncs the files written so far (nothing in an inner scope) and forgets them: 0, or the I/O
  // result code of the first file that could not be synced.
  int Sync();
};

// Fault injection for tests: when set, every write of the atomic and append writers consults
// the hook first and fails with the errno it returns (0 lets the write through). The hook sees
// the target path (not the temporary name), so a test can fail one file of a run.
using WriteFaultHook = int (*)(const std::string& targetPath);
void SetWriteFaultHook(WriteFaultHook hook);
// The same for renames: MoveFile and the atomic writers' final rename consult it with the path
// being replaced and fail with the errno it returns, leaving the source where it was.
void SetRenameFaultHook(WriteFaultHook hook);
// The same for the fsync of a written file (not of its folder), with the file's final path.
void SetSyncFaultHook(WriteFaultHook hook);

// A private file name beside target for one writer of this process: the folder of target, "."
// and PrivateSiblingStem of target's name, then a suffix of the program's mark and 8 random
// letters or digits. Used for temporary files that must not collide with another process's. The
// mark tells them from a user's hidden files that look alike (".p.des.~backup01"), which nothing
// that clears temporaries away may take.
std::string PrivateSiblingName(const std::string& target, std::string_view tag);
// What such a name holds between its "." and its random suffix: the target's name and tag; where
// they leave no room for the suffix within the file system's 255-byte name limit, the name's
// head, "~", 16 hexadecimal digits of a hash of the whole name, the name's last 40 bytes and tag.
// A shortened name still tells whose it is, for one who knows the name it may be kept for.
std::string PrivateSiblingStem(std::string_view name, std::string_view tag);
// `name` and `tag` within `limit` bytes (at least 120): as they stand where they fit, else shortened as
// PrivateSiblingStem shortens, to at most `limit` bytes. For a hidden name of our own that must exist
// whatever the length of the name it is for.
std::string FittedName(std::string_view name, std::string_view tag, std::size_t limit = 255);
// The file system's limit of one name in `folder` (pathconf's NAME_MAX; 255 where it says none).
std::size_t NameLimit(const std::string& folder);
// Whether `suffix` is the end PrivateSiblingName gives a name after its tag.
bool IsPrivateNameSuffix(std::string_view suffix);
// The stem of a private name `entry` (a name without folder) without its tag: entry's part between
// the leading "." and tag followed by a private suffix, or nothing when entry has no such shape.
std::optional<std::string_view> PrivateSiblingKeptPart(std::string_view entry, std::string_view tag);
// Whether `entry` (a name without folder) is a name PrivateSiblingName gives for a target named
// `name` with `tag`.
bool IsPrivateSiblingOf(std::string_view entry, std::string_view name, std::string_view tag);

// Delphi's name helpers. ExtractFilePath keeps the trailing separator ("a/b/c.kvx" ->
// "a/b/"), ExtractFileDir drops it ("a/b"), ExtractFileName gives "c.kvx",
// ExtractFileExt ".kvx" (from the last "." after the last separator, "" without one).
// ChangeFileExt replaces that extension or appends when there is none:
// ChangeFileExt("dir.v2/proj", ".dat") = "dir.v2/proj.dat", ("p.kvx", ".~mp") = "p.~mp".
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileDir(std::string_view path);
std::string ExtractFileName(std::string_view path);
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view extension);
std::string IncludeTrailingPathDelimiter(std::string_view path);

// The full path of a name relative to the working folder (Delphi's ExpandFileName): absolute, with
// "." and ".." resolved textually; links are not followed. A full path comes back normalised.
std::string ExpandFileName(const std::string& path);

// Case-insensitive file-name comparison (ASCII letters), as Windows compares names.
bool SameFileName(std::string_view a, std::string_view b);

// The one spelling of a file's name, whichever way it was given ("p.kvx", "./p.kvx", "../d/p.kvx",
// through a linked folder): absolute, its folder with "." and ".." and links resolved as the
// system resolves them; the last part kept as it is, since a link at the name is the name itself
// (a save replaces it). Names that reach one file through their folders compare equal; letter
// case still counts. A name whose folder cannot be read comes back as ExpandFileName gives it.
std::string CanonicalFileName(const std::string& path);
bool SameCanonicalName(const std::string& a, const std::string& b);

// A side file as named, else the one file in the same folder whose name differs only in
// letter case ("Proj.DAT" for "Proj.dat"; the first in byte order when several do).
// Nothing when neither exists.
std::optional<std::string> FindSideFile(const std::string& path);

} // namespace quelmar

#include "project/result_replacement.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "project/output_lock.h"
#include "project/run_leftovers.h"

namespace quelmar {

namespace {

constexpr std::string_view kBackupTag = ".~old";

// Whether a link to the file at target could be removed by this process again: in a sticky
// folder (/tmp) only the file's owner, the folder's owner or a privileged process may remove a
// name, and a link to another user's file would be left behind.
bool LinkRemovable(const std::string& target) {
  struct stat file, folder;
  if (::geteuid() == 0 || ::lstat(target.c_str(), &file) != 0 || file.st_uid == ::geteuid()) return true;
  const std::string dir = ExtractFileDir(target);
  if (::stat(dir.empty() ? "." : dir.c_str(), &folder) != 0) return false;
  return (folder.st_mode & S_ISVTX) == 0 || folder.st_uid == ::geteuid();
}

bool SymbolicLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A new symbolic link at backup holding the text of the link at target, which is never followed.
bool CopyLink(const std::string& target, const std::string& backup) {
  std::string text(PATH_MAX, '\0');
  const ssize_t n = ::readlink(target.c_str(), text.data(), text.size());
  if (n < 0 || static_cast<std::size_t>(n) >= text.size()) return false;
  text.resize(static_cast<std::size_t>(n));
  return ::symlink(text.c_str(), backup.c_str()) == 0;
}

// A second name for what stands at target, a regular file or a symbolic link: a hard link (no
// copy, same bytes; a link's own inode, never what it leads to), else a copy where the file system
// has no links or the link could not be removed again (a symbolic link is copied as a link with
// the same text). Empty when neither could be made.
std::string MakeBackup(const std::string& target) {
  const bool link = LinkRemovable(target);
  const bool symbolic = SymbolicLink(target);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::string backup = PrivateSiblingName(target, kBackupTag);
    // No AT_SYMLINK_FOLLOW: a symbolic link at target gets a second name itself.
    if (link && ::linkat(AT_FDCWD, target.c_str(), AT_FDCWD, backup.c_str(), 0) == 0) return backup;
    if (link && errno == EEXIST) continue;
    if (symbolic ? CopyLink(target, backup) : (CopyFile(target, backup) == 0)) return backup;
    if (symbolic && errno == EEXIST) continue;
    return {};
  }
  return {};
}

// What a save keeps and puts back at a name: a regular file, or a symbolic link as it stands.
bool RegularFileOrLink(const std::string& path) {
  return RegularFile(path) || SymbolicLink(path);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat x, y;
  return ::lstat(a.c_str(), &x) == 0 && ::lstat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
         x.st_ino == y.st_ino;
}

bool SameBytes(const std::string& a, const std::string& b) {
  std::string x, y;
  return ReadFileBytes(a, x) == 0 && ReadFileBytes(b, y) == 0 && x == y;
}

} // namespace

bool RegularFile(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TResultReplacement::TResultReplacement(const std::string& projectFile) : project_(projectFile) {
  if (RegularFileOrLink(project_)) projectBackup_ = MakeBackup(project_);
}

TResultReplacement::~TResultReplacement() {
  if (!done_) RollBack();
}

TResultReplacement::Entry* TResultReplacement::Find(const std::string& target) {
  for (Entry& e : entries_)
    if (e.Target == target) return &e;
  return nullptr;
}

TResultReplacement::Entry& TResultReplacement::KeepEntry(const std::string& target) {
  if (Entry* kept = Find(target)) return *kept;
  Entry e;
  e.Target = target;
  e.Existed = RegularFileOrLink(target);
  if (e.Existed) e.Backup = MakeBackup(target);
  entries_.push_back(std::move(e));
  return entries_.back();
}

void TResultReplacement::Keep(const std::string& target) {
  KeepEntry(target).ReplacedElsewhere = true;
}

int TResultReplacement::Move(const std::string& source, const std::string& target) {
  Entry& e = KeepEntry(target);
  const int code = MoveFile(source, target);
  if (code == 0) e.MovedFrom = source;
  e.Replaced = e.Replaced || code == 0;
  return code;
}

int TResultReplacement::Copy(const std::string& source, const std::string& target) {
  Entry& e = KeepEntry(target);
  const int code = CopyFile(source, target);
  e.Replaced = e.Replaced || code == 0;
  return code;
}

int TResultReplacement::Remove(const std::string& target) {
  Entry& e = KeepEntry(target);
  const int code = DeleteFile(target);
  e.Replaced = e.Replaced || code == 0;
  return code;
}

void TResultReplacement::Commit() {
  done_ = true;
  for (const Entry& e : entries_)
    if (!e.Backup.empty()) DeleteFile(e.Backup);
  // Last: while it is there, a kill before this point is recovered as a save that did not happen.
  if (!projectBackup_.empty()) DeleteFile(projectBackup_);
}

void TResultReplacement::RollBack() {
  done_ = true;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (!it->MovedFrom.empty() && RegularFile(it->Target)) MoveFile(it->Target, it->MovedFrom);
    // A target whose replacement failed is as it was: its backup (a copy, perhaps) just goes.
    const bool untouched = !it->Replaced && !it->ReplacedElsewhere;
    if (!it->Backup.empty() && (untouched || SameFile(it->Backup, it->Target)))
      DeleteFile(it->Backup); // never replaced
    else if (!it->Backup.empty())
      MoveFile(it->Backup, it->Target);
    else if (!it->Existed && RegularFile(it->Target))
      DeleteFile(it->Target);
  }
  if (!projectBackup_.empty()) DeleteFile(projectBackup_);
}

int RecoverInterruptedSave(const std::string& projectFile) {
  const std::string folder = ExtractFilePath(projectFile);
  const std::string projectName = ExtractFileName(projectFile);
  std::vector<std::pair<std::string, std::string>> outputs; // backup, the name it keeps
  std::string projectBackup;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
    const std::string name = entry.path().filename().string();
    // A hidden name without the program's mark is a user's; a long name's backup keeps only the
    // ends of it, and is known by the name it was made for.
    // A backup is a regular file or, of a link at the name, a link itself: never followed.
    const std::filesystem::file_type type = entry.symlink_status(ec).type();
    if (!PrivateSiblingKeptPart(name, kBackupTag) ||
        (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::symlink))
      continue;
    if (IsPrivateSiblingOf(name, projectName, kBackupTag)) {
      projectBackup = folder + name;
    } else if (const std::string kept = ProjectOutputOfPrivateName(projectFile, name, kBackupTag);
               !kept.empty() && kept.front() != '.') {
      outputs.emplace_back(folder + name, folder + kept);
    }
  }
  if (projectBackup.empty() && outputs.empty()) return 0;
  // Not while another run of the project's outputs may be saving them.
  TOutputNamesLock lock;
  if (lock.TryLock(projectFile) != TOutputNamesLock::Result::Locked) return 0;
  // The kept project still in place: the save never got to it, and its results are the kept ones.
  const bool oldProject = !projectBackup.empty() && SameBytes(projectBackup, projectFile);
  int restored = 0;
  for (const auto& [backup, kept] : outputs) {
    if (SameFile(backup, kept)) {
      DeleteFile(backup); // kept but never replaced
      continue;
    }
    if (oldProject && MoveFile(backup, kept) == 0)
      ++restored;
    else
      DeleteFile(backup);
  }
  if (!projectBackup.empty()) DeleteFile(projectBackup);
  return restored;
}

} // namespace quelmar

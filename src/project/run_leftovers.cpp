#include "project/run_leftovers.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/message_log.h"
#include "project/output_lock.h"

namespace quelmar {

namespace {

bool LowerEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The extensions of the files a run and its save write under the project's own base name.
bool ProjectExtension(std::string_view ext) {
  static constexpr std::array<std::string_view, 7> kOwn = {"kvx", "tmp", "dat", "~mp", "gos", "des", "mmd"};
  for (std::string_view own : kOwn)
    if (LowerEquals(ext, own)) return true;
  return false;
}

// "<prefix><base>.<ext>" with ext free of dots and accepted by `accept`.
template <class Accept>
bool NamedAfter(std::string_view name, std::string_view prefix, std::string_view base, Accept accept) {
  const std::size_t head = prefix.size() + base.size();
  if (name.size() <= head + 1 || name.substr(0, prefix.size()) != prefix ||
      name.substr(prefix.size(), base.size()) != base || name[head] != '.')
    return false;
  const std::string_view ext = name.substr(head + 1);
  return ext.find('.') == std::string_view::npos && accept(ext);
}

} // namespace

bool IsTouchstoneYExtension(std::string_view ext) {
  if (ext.size() < 3 || (ext.front() != 'y' && ext.front() != 'Y') ||
      (ext.back() != 'p' && ext.back() != 'P'))
    return false;
  for (std::size_t i = 1; i + 1 < ext.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(ext[i]))) return false;
  return true;
}

bool IsLeftRunTemporary(const std::string& projectFile, const std::string& entry) {
  // ".<name>.~<private suffix>", or ".~run<private suffix>" for the waiting results file. A hidden
  // name without the program's mark is a user's, however like a temporary it looks.
  if (entry.size() < 2 || entry[0] != '.') return false;
  const std::size_t tilde = entry.rfind(".~");
  if (tilde == std::string::npos || tilde == 0) return false;
  std::string_view tail = std::string_view(entry).substr(tilde + 2);
  if (tail.starts_with("run")) tail.remove_prefix(3);
  if (!IsPrivateNameSuffix(tail)) return false;
  const std::string_view name = std::string_view(entry).substr(1, tilde - 1);
  // A writer's temporary of a staged output (a temporary itself): "..DeembYp.y2p.~x.~y".
  if (name.size() > 1 && name[0] == '.') return IsLeftRunTemporary(projectFile, std::string(name));
  return IsProjectOutputName(projectFile, name);
}

bool IsProjectOutputName(const std::string& projectFile, std::string_view name) {
  const std::string base = ChangeFileExt(ExtractFileName(projectFile), "");
  if (base.empty()) return false;
  if (NamedAfter(name, "", base, ProjectExtension)) return true;
  static constexpr std::array<std::string_view, 10> kTouchstone = {
      "Y", "DeembY", "DLY", "DRY", "DTY", "DBY", "TmpDLY", "TmpDRY", "TmpDTY", "TmpDBY"};
  for (std::string_view prefix : kTouchstone)
    if (NamedAfter(name, prefix, base, IsTouchstoneYExtension)) return true;
  return false;
}

int RemoveLeftRunTemporaries(const std::string& projectFile) {
  const std::string folder = ExtractFilePath(projectFile);
  std::error_code ec;
  int removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!IsLeftRunTemporary(projectFile, name) || !entry.is_regular_file(ec) || entry.is_symlink(ec))
      continue;
    if (DeleteFile(folder + name) == 0) ++removed;
  }
  return removed;
}

void RemoveLeftRunTemporariesWhenFree(const std::string& projectFile) {
  TOutputNamesLock lock;
  if (lock.TryLock(projectFile) != TOutputNamesLock::Result::Locked) return;
  if (const int removed = RemoveLeftRunTemporaries(projectFile); removed > 0)
    LogAdd("Removed " + std::to_string(removed) + " temporary files that an interrupted run of " +
           projectFile + " left behind");
}

} // namespace quelmar

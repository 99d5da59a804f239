#include "project/run_leftovers.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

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

// The prefixes of the Touchstone files named after the project: outputs and standards.
constexpr std::array<std::string_view, 10> kTouchstonePrefixes = {
    "Y", "DeembY", "DLY", "DRY", "DTY", "DBY", "TmpDLY", "TmpDRY", "TmpDTY", "TmpDBY"};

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

// The tags of the temporaries a run and its writers make: the atomic writers' and the run's own.
constexpr std::array<std::string_view, 2> kTemporaryTags = {".~", ".~run"};

// The project's output names, and the private names of their temporaries, that end as `end` (the
// stem a private name keeps of its target, shortened or not) does: the extension after its last
// "." names the outputs; an end that is itself a temporary's tag and private suffix names the
// temporaries of the outputs before it (a writer's temporary of a staged output).
void NamesEndingLike(const std::string& projectFile, std::string_view end, bool nested,
                     std::vector<std::string>& names) {
  const std::string base = ChangeFileExt(ExtractFileName(projectFile), "");
  if (const std::size_t dot = end.rfind('.'); !base.empty() && dot != std::string_view::npos) {
    const std::string ext(end.substr(dot + 1));
    const auto add = [&](std::string_view prefix) {
      if (std::string name = std::string(prefix) + base + "." + ext; IsProjectOutputName(projectFile, name))
        names.push_back(std::move(name));
    };
    add("");
    for (std::string_view prefix : kTouchstonePrefixes)
      add(prefix);
  }
  if (nested) return;
  for (std::string_view tag : kTemporaryTags) {
    const std::optional<std::string_view> inner = PrivateSiblingKeptPart(end, tag);
    if (!inner) continue;
    const std::string_view suffix = end.substr(1 + inner->size() + tag.size());
    std::vector<std::string> outputs;
    NamesEndingLike(projectFile, *inner, true, outputs);
    for (const std::string& output : outputs)
      names.push_back("." + PrivateSiblingStem(output, tag) + std::string(suffix));
  }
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

std::string ProjectOutputOfPrivateName(const std::string& projectFile, std::string_view entry,
                                       std::string_view tag) {
  const std::optional<std::string_view> kept = PrivateSiblingKeptPart(entry, tag);
  if (!kept) return {};
  // Made again from each name it may have been made for: a shortened name keeps only the ends of
  // its target's name, and another project's names may share those.
  std::vector<std::string> names;
  NamesEndingLike(projectFile, *kept, false, names);
  for (const std::string& name : names)
    if (IsPrivateSiblingOf(entry, name, tag)) return name;
  return {};
}

bool IsLeftRunTemporary(const std::string& projectFile, const std::string& entry) {
  // ".<name>.~<private suffix>", or ".<name>.~run<private suffix>" for the run's waiting files. A
  // hidden name without the program's mark is a user's, however like a temporary it looks.
  for (std::string_view tag : kTemporaryTags)
    if (!ProjectOutputOfPrivateName(projectFile, entry, tag).empty()) return true;
  return false;
}

bool IsProjectOutputName(const std::string& projectFile, std::string_view name) {
  const std::string base = ChangeFileExt(ExtractFileName(projectFile), "");
  if (base.empty()) return false;
  if (NamedAfter(name, "", base, ProjectExtension)) return true;
  for (std::string_view prefix : kTouchstonePrefixes)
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

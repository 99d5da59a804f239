#include "scripthost/script_file_access.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "platform/files.h"
#include "project/project_state.h"
#include "scripting/script_engine.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace fs = std::filesystem;

std::vector<fs::path> ScriptFileFolders(const ScriptEngine& engine) {
  std::vector<fs::path> folders;
  if (!engine.SourceOptions().folder.empty()) folders.push_back(engine.SourceOptions().folder);
  // An untitled project "lives" in the program's folder, which is no place for a script's files.
  if (!ProjectFileName.empty() && !SameFileName(ExtractFileName(ProjectFileName), kUntitledProject))
    folders.emplace_back(ExtractFilePath(ExpandFileName(ProjectFileName)));
  return folders;
}

namespace {

// Whether something on the way to `relative` is a link (or leaves the folder): the file itself
// may be missing, a folder on the way must be there.
bool ReachableWithoutLinks(const TConfinedFolder& folder, const std::string& relative) {
  const int fd = folder.OpenAt(relative, O_PATH);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno != ENOENT) return false;
  const std::size_t slash = relative.rfind('/');
  if (slash == std::string::npos) return true;
  const int dir = folder.OpenAt(relative.substr(0, slash), O_PATH | O_DIRECTORY);
  if (dir >= 0) ::close(dir);
  return dir >= 0 || errno == ENOENT;
}

} // namespace

namespace {

std::string WithoutTrailingSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/')
    path.pop_back();
  return path;
}

} // namespace

void TScriptFolders::Open(const std::vector<fs::path>& folders) {
  opened_.clear();
  started_ = true;
  for (const fs::path& folder : folders) {
    TOpened entry{WithoutTrailingSlash(folder.string()), {}, TConfinedFolder(folder.string())};
    if (!entry.folder.IsOpen()) continue;
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    entry.real = ec ? entry.path : WithoutTrailingSlash(real.string());
    opened_.push_back(std::move(entry));
  }
}

std::vector<TConfinedFolder> TScriptFolders::Now(const std::vector<fs::path>& folders) {
  if (!started_) Open(folders);
  std::vector<TConfinedFolder> now;
  // Each folder under its name and under its real path, so that an absolute name written either
  // way is found beneath it.
  const auto add = [&now](TConfinedFolder byName, TConfinedFolder byReal) {
    if (!byName.IsOpen()) return;
    const bool both = byReal.IsOpen() && byReal.Path() != byName.Path();
    now.push_back(std::move(byName));
    if (both) now.push_back(std::move(byReal));
  };
  for (const fs::path& folder : folders) {
    const std::string path = WithoutTrailingSlash(folder.string());
    const auto same =
        std::find_if(opened_.begin(), opened_.end(), [&](const TOpened& o) { return o.path == path; });
    if (same != opened_.end()) {
      add(same->folder.Subfolder("", path), same->folder.Subfolder("", same->real));
      continue;
    }
    bool beneath = false;
    for (const TOpened& entry : opened_) {
      for (const std::string& base : {entry.path, entry.real}) {
        const auto relative = PathBeneath(base, path);
        if (!relative) continue;
        add(entry.folder.Subfolder(*relative, path),
            entry.folder.Subfolder(*relative, entry.real + "/" + *relative));
        beneath = true;
        break;
      }
      if (beneath) break;
    }
    if (beneath) continue;
    std::error_code ec;
    const fs::path real = fs::canonical(folder, ec);
    TConfinedFolder opened(path);
    TConfinedFolder byReal = opened.Subfolder("", ec ? path : WithoutTrailingSlash(real.string()));
    add(std::move(opened), std::move(byReal));
  }
  return now;
}

TScriptFile ConfinedScriptFile(const std::string& routine, const std::string& name,
                               const std::vector<fs::path>& folders, TScriptFolders& opened) {
  const auto refuse = [&](const std::string& why) -> void {
    // A NUL in the name is shown as "#0", the script's own notation: messages travel as C
    // strings, which would end at it and lose the reason.
    std::string shown;
    for (char c : name)
      shown += c == '\0' ? std::string("#0") : std::string(1, c);
    throw ScriptError(routine + ": access to '" + shown + "' refused: " + why);
  };
  if (folders.empty()) refuse("an untitled script without a project may use no file");
  if (name.empty() || name.find('\0') != std::string::npos) refuse("no valid file name");
  // A relative name starts in the script's folder, and may still reach the project's as text.
  const std::string full = name[0] == '/' ? name : (folders.front() / name).string();
  for (TConfinedFolder& confined : opened.Now(folders)) {
    const auto relative = confined.Beneath(full);
    if (!relative) continue;
    if (!ReachableWithoutLinks(confined, *relative)) refuse("links are not followed");
    return {std::move(confined), *relative};
  }
  refuse("scripts may use files only inside the script's folder and the project's folder");
  return {TConfinedFolder(""), {}};
}

int WriteScriptFile(const TScriptFile& file, bool append, std::string_view bytes) {
  return append ? file.Folder.Append(file.Relative, bytes) : file.Folder.Save(file.Relative, bytes);
}

} // namespace quelmar

#include "scripthost/script_file_access.h"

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

std::string ConfinedScriptPath(const std::string& routine, const std::string& name,
                               const std::vector<fs::path>& folders) {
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
  fs::path p(name);
  if (p.is_relative()) p = fs::path(folders.front()) / p;
  std::error_code ec;
  // Resolves every link of the part that exists; the rest is normalised as text.
  const fs::path target = fs::weakly_canonical(p, ec);
  if (!ec)
    for (const fs::path& folder : folders) {
      std::error_code fec;
      const fs::path base = fs::canonical(folder, fec);
      if (fec) continue;
      const fs::path rel = target.lexically_relative(base);
      if (!rel.empty() && *rel.begin() != ".." && rel != ".") return target.string();
    }
  refuse("scripts may use files only inside the script's folder and the project's folder");
  return {};
}

} // namespace quelmar

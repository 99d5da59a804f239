// Where a script may touch files: its own folder and the open project's folder, nothing else.
// A name is taken relative to the script's folder (the project's for an untitled script); the
// path handed back has every link resolved, so what is checked is what is opened. A refused
// name raises ScriptError naming the routine and the file, never anything read from it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace quelmar {

class ScriptEngine;

// The folders a script may use, the script's first; empty folders are left out.
std::vector<std::filesystem::path> ScriptFileFolders(const ScriptEngine& engine);

// The path to open for `name`, or ScriptError when it leaves every folder of `folders` (a "..",
// an absolute path elsewhere, a link pointing out) or when there is no folder at all.
std::string ConfinedScriptPath(const std::string& routine, const std::string& name,
                               const std::vector<std::filesystem::path>& folders);

} // namespace quelmar

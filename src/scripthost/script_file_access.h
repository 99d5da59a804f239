// Where a script may touch files: its own folder and the open project's folder, nothing else.
// A name is taken relative to the script's folder (the project's for an untitled script) and is
// opened relative to the allowed folder's descriptor without following any link on its path, so
// neither a link planted in the folder nor a subfolder swapped for one while the script works can
// lead a read or a write outside. A refused name raises ScriptError naming the routine and the
// file, never anything read from it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/confined_path.h"

namespace quelmar {

class ScriptEngine;

// The folders a script may use, the script's first; empty folders are left out.
std::vector<std::filesystem::path> ScriptFileFolders(const ScriptEngine& engine);

// A file a script may use: the folder it lies beneath (open) and its name beneath that folder.
struct TScriptFile {
  TConfinedFolder Folder;
  std::string Relative;
  std::string Path() const { return Folder.Path() + "/" + Relative; }
};

// The file `name` names, or ScriptError when it leaves every folder of `folders` (a "..", an
// absolute path elsewhere), when a link lies on its path (links are never followed, not even to
// a place inside) or when there is no folder at all.
TScriptFile ConfinedScriptFile(const std::string& routine, const std::string& name,
                               const std::vector<std::filesystem::path>& folders);

// Writes bytes to a confined file: appended, or replacing it whole. 0 or the I/O result code (a
// link or a folder swapped in meanwhile, a read-only file and, for an append, a file with a second
// name are refused).
int WriteScriptFile(const TScriptFile& file, bool append, std::string_view bytes);

} // namespace quelmar

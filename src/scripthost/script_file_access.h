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

// The folders a script may use, opened when its run starts, so that a folder renamed or swapped
// for a link after the start keeps every file of the run in the folder it was at the start. A
// folder the script may use only later (a project opened meanwhile) is opened beneath one of
// them when it lies there, and by its name otherwise (a folder the user chose).
class TScriptFolders {
public:
  // Opens `folders` (ScriptFileFolders at the run's start), dropping what was open.
  void Open(const std::vector<std::filesystem::path>& folders);
  // `folders` as they are to be used now, in their order, each open; opens them first when
  // nothing was opened yet.
  std::vector<TConfinedFolder> Now(const std::vector<std::filesystem::path>& folders);

private:
  struct TOpened {
    std::string path, real; // as given, and with every link resolved at the start
    TConfinedFolder folder;
  };
  std::vector<TOpened> opened_;
  bool started_ = false;
};

// The file `name` names, or ScriptError when it leaves every folder of `folders` (a "..", an
// absolute path elsewhere), when a link lies on its path (links are never followed, not even to
// a place inside) or when there is no folder at all.
// `folders` are the ones ScriptFileFolders gives now, `opened` what the run opened of them.
TScriptFile ConfinedScriptFile(const std::string& routine, const std::string& name,
                               const std::vector<std::filesystem::path>& folders, TScriptFolders& opened);

// Writes bytes to a confined file: appended, or replacing it whole. 0 or the I/O result code (a
// link or a folder swapped in meanwhile, a read-only file and, for an append, a file with a second
// name are refused).
int WriteScriptFile(const TScriptFile& file, bool append, std::string_view bytes);

} // namespace quelmar

// The recent-files list: the project paths used last, oldest first, at most 10, compared
// without letter case, shown in the editor's "&Reopen" submenu and kept in the history file
// "Quelmar9.hst" of the user's config folder (one path a line, CR LF). Writing the file never
// stops a save or an open: a failure is logged once per session and the list stays in memory.
#pragma once

#include <string>
#include <vector>

namespace quelmar {

inline constexpr const char* kHistoryFileName = "Quelmar9.hst";
inline constexpr int kMaxUsedFiles = 10;

struct TReopenItem {
  std::string Caption; // "&" + i + ":" + path
  int Tag = 0;         // index in UsedFilesList
};

// The list and the submenu built from it.
struct TRecentFiles {
  std::vector<std::string> UsedFilesList;
  std::vector<TReopenItem> Reopen1; // the submenu's items, in list order
  bool Reopen1Enabled = false;
};
extern TRecentFiles RecentFiles;
inline std::vector<std::string>& UsedFilesList = RecentFiles.UsedFilesList;
inline std::vector<TReopenItem>& Reopen1 = RecentFiles.Reopen1;
inline bool& Reopen1Enabled = RecentFiles.Reopen1Enabled;

std::string HistoryFilePath();

// At the editor's creation: the history file's lines become the list, less the paths whose
// file no longer exists (the file keeps them until it is written next); builds the submenu.
void LoadUsedFilesList();

// Adds a path as a full path: nothing at all when the list holds it already (letter case
// ignored) or when the name holds a line break (the file keeps one path a line); else appends
// it, drops the oldest beyond 10 entries, renumbers the submenu and writes the file.
void UpdateListUsedFiles(const std::string& fileName);

} // namespace quelmar

#include "project/recent_files.h"

#include "platform/config.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "platform/pascal_text.h"

namespace quelmar {

TRecentFiles RecentFiles;

namespace {

bool historyFailureLogged = false;

std::string Caption(int index, const std::string& path) {
  return "&" + std::to_string(index) + ":" + path;
}

void WriteHistoryFile() {
  PascalTextWriter w;
  for (const std::string& path : UsedFilesList)
    w.Writeln(path);
  int code = EnsureConfigFolder();
  if (code == 0) code = w.SaveTo(HistoryFilePath());
  if (code != 0 && !historyFailureLogged) {
    historyFailureLogged = true;
    // A warning, not an error: the project and its results are saved all the same, and an
    // unattended run that logged an error counts as failed.
    LogAdd("Warning: the list of recent files could not be saved in " + HistoryFilePath() + ": " +
           IOErrorMessage(code));
  }
}

} // namespace

std::string HistoryFilePath() {
  return ConfigFilePath(kHistoryFileName);
}

void LoadUsedFilesList() {
  UsedFilesList.clear();
  Reopen1.clear();
  const auto path = FindConfigFile(kHistoryFileName);
  if (!path) return;
  PascalTextReader r = PascalTextReader::OpenFile(*path);
  while (!r.Eof()) {
    std::string line = r.ReadLine();
    if (FileExists(line)) UsedFilesList.push_back(std::move(line));
  }
  for (std::size_t i = 0; i < UsedFilesList.size(); ++i)
    Reopen1.push_back({Caption(static_cast<int>(i), UsedFilesList[i]), static_cast<int>(i)});
  Reopen1Enabled = true;
}

void UpdateListUsedFiles(const std::string& name) {
  // The history file holds one path a line: a name with a line break in it cannot be listed.
  if (name.find_first_of("\r\n") != std::string::npos) return;
  const std::string fileName = ExpandFileName(name);
  for (const std::string& path : UsedFilesList)
    if (SameFileName(path, fileName)) return;
  UsedFilesList.push_back(fileName);
  const int count = static_cast<int>(UsedFilesList.size());
  if (count <= kMaxUsedFiles) {
    Reopen1.push_back({Caption(count - 1, fileName), count - 1});
  } else {
    // A hand-edited history file may have brought more than 10 entries.
    while (UsedFilesList.size() > static_cast<std::size_t>(kMaxUsedFiles))
      UsedFilesList.erase(UsedFilesList.begin());
    Reopen1.resize(UsedFilesList.size());
    for (std::size_t i = 0; i < Reopen1.size(); ++i)
      Reopen1[i] = {Caption(static_cast<int>(i), UsedFilesList[i]), static_cast<int>(i)};
  }
  Reopen1Enabled = true;
  WriteHistoryFile();
}

} // namespace quelmar

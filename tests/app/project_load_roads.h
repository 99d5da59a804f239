// Roads that load a project file into the program, as the user or a caller takes them: each
// returns whether the file became the open project. The road tests build their tables of them.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "design/batch_planner.h"
#include "editor/edit_shape_window.h"
#include "project/project_commands.h"
#include "project/recent_files.h"
#include "scripthost/program_interface.h"
#include "scripting/script_engine.h"

namespace quelmar {

// File > Reopen: the project's entry of the recent-files list.
inline bool ReopenFromRecentList(const std::string& file) {
  UpdateListUsedFiles(file);
  const auto at = std::find(UsedFilesList.begin(), UsedFilesList.end(), file);
  if (at == UsedFilesList.end()) return false;
  FmEditShape.VoceMenuOnClick(static_cast<int>(at - UsedFilesList.begin()));
  return ProjectFileName == file;
}

// A double click on the project's entry in the batch window.
inline bool OpenAsBatchEntry(const std::string& file) {
  FmBatchPlanner.fileList = {file};
  FmBatchPlanner.Selected = {0};
  TBatchHost host;
  FmBatchPlanner.fileListDblClick(host);
  return ProjectFileName == file;
}

// A script in the project's folder calling OpenFile on its name.
inline bool OpenByScript(const std::string& file) {
  ScriptEngine engine;
  RegisterProgramInterface(engine);
  ScriptSourceOptions options;
  options.fileName = "open.pas";
  options.folder = std::filesystem::path(file).parent_path();
  const std::string name = std::filesystem::path(file).filename().string();
  EXPECT_TRUE(engine.Compile("begin\nOpenFile('" + name + "');\nend.", options));
  engine.Execute();
  return ProjectFileName == file;
}

} // namespace quelmar

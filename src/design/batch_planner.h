// Batch Planner (FmBatchPlanner): runs a list of project files one after the other, each
// opened, computed (or optimised) and saved under its own name without questions. A project
// that cannot be read completely is skipped with a log line: nothing is computed from it and
// nothing is saved over its file. A stop request takes effect after the current project. The
// project commands are reached through TBatchHost, which tests replace.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quelmar {

class TBatchHost {
public:
  virtual ~TBatchHost() = default;
  // The project state reset the Open command does before reading.
  virtual void ResetProject();
  // True only when the project was read completely.
  virtual bool OpenFile(const std::string& path);
  virtual void Compute();
  virtual void Optimize();
  virtual bool Save();
};

class TFmBatchPlanner {
public:
  std::vector<std::string> fileList;
  std::vector<int> Selected;
  bool BdeleteEnabled = false;
  std::string StatusText, fileListHint;
  bool CBOptimization = false; // "Run Optimization "
  bool CBOptimizationEnabled = true;
  std::string BRunCaption = "Run Batch Simulation";
  int ProgressBar1Max = 0, ProgressBar1Position = 0; // projects in the batch and done so far
  std::vector<std::string> Memo1{"Summary of events during batch simulation/optimization"};
  bool quit = false;
  std::function<void()> Changed;

  // "Add File": the path the Open command left as the current project (nothing when the
  // dialog was cancelled and no project is named).
  void BaddClick(const std::string& openedProject);
  void BdeleteClick();
  void fileListClick(std::vector<int> selected);
  void CBOptimizationClick(bool checked);
  // Opens the selected entry, after the save prompt for unsaved work (Cancel opens nothing).
  void fileListDblClick(TBatchHost& host);
  void BRunClick(TBatchHost& host);
  void BRunClick();

  void NotifyChanged() {
    if (Changed) Changed();
  }
};

extern TFmBatchPlanner FmBatchPlanner;

inline constexpr const char* EmptyFileListText = "List of files empty; please add projects to be simulated";

} // namespace quelmar

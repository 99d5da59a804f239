// Batch Planner (FmBatchPlanner): runs a list of project files one after the other, each
// opened, computed (or optimised) and saved under its own name without questions. The open
// project's unsaved work is asked about once, as before Open, before the first one replaces it.
// A project that cannot be read completely is skipped with a log line: nothing is computed from
// it, nothing is saved over its file, and the project open before it stays as it was. One whose
// computation was refused or computed nothing is not saved either: its file and the files beside
// it stay as they were, as the unattended run leaves them. A stop request takes effect after the
// current project. The project commands are reached through TBatchHost, which tests replace.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "project/project_commands.h"

namespace quelmar {

class TBatchHost {
public:
  virtual ~TBatchHost() = default;
  // True only when the project was read completely: only then is the open project replaced (the
  // open resets what belonged to it), and its description and chart settings are loaded too, so
  // that its save keeps them. A file that is not read touches nothing of the open project.
  virtual bool OpenFile(const std::string& path);
  // An entry opened by the user: read as the Open command reads its chosen file, with the offer
  // to load the results saved beside it, the description and the chart settings.
  virtual bool OpenEntry(const std::string& path);
  // The Open command with its questions and file dialog (Add File).
  virtual TOpenCommandEnd OpenCommand();
  virtual void Compute();
  virtual void Optimize();
  // After Compute or Optimize: the run left results of the project it opened (at least one
  // frequency computed, an aborted run's included).
  virtual bool ComputedResults();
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

  // "Add File": the Open command, then the project it opened joins the list (after a cancelled
  // dialog the current one, unless it is a new project that has no file yet). A chosen project
  // that was not opened adds nothing, nor does a command refused during a computation.
  void BaddClick(TBatchHost& host);
  void BaddClick();
  // Appends `openedProject` to the list (nothing for an empty name).
  void AddProject(const std::string& openedProject);
  // Deletes the selected entries (nothing while a batch runs).
  void BdeleteClick();
  void fileListClick(std::vector<int> selected);
  // "Delete File" and the status panel after the selection: enabled with one, outside a run.
  void ShowSelection();
  void CBOptimizationClick(bool checked);
  // Opens the selected entry as the Open command opens a file, after the save prompt for unsaved
  // work (Cancel opens nothing).
  void fileListDblClick(TBatchHost& host);
  // Runs the list; with unsaved work, only after the save question's No or a save that went
  // through (an unattended question is answered Cancel: nothing runs).
  void BRunClick(TBatchHost& host);
  void BRunClick();

  void NotifyChanged() {
    if (Changed) Changed();
  }
};

extern TFmBatchPlanner FmBatchPlanner;

inline constexpr const char* EmptyFileListText = "List of files empty; please add projects to be simulated";

} // namespace quelmar

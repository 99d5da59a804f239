#include "design/batch_planner.h"

#include <algorithm>

#include "design/optimizer_window.h"
#include "design/text_lists.h"
#include "layout/state.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/message_log.h"
#include "project/project_commands.h"
#include "project/project_services.h"
#include "project/project_state.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

TFmBatchPlanner FmBatchPlanner;

namespace {

// Opening a project, or starting a batch, while a computation runs would replace the project it
// computes and throw its results away.
bool RefusedDuringARun() {
  if (!StructureLocked()) return false;
  Beep();
  LogAdd(StructureLockedText);
  return true;
}

} // namespace

bool TBatchHost::OpenFile(const std::string& path) {
  if (!quelmar::OpenFile(path)) return false;
  // The project stays open after its entry, and the save writes its description and charts from
  // their windows: they show what the project's files keep, as after the desktop's Open, and not
  // the empty description and the chart a reset starts with.
  const std::string des = ChangeFileExt(path, ".des");
  if (FileExists(des)) ProgramProjectServices().LoadDescription(des);
  ProgramProjectServices().LoadGraphicSettings(ChangeFileExt(path, ".gos"));
  return true;
}

bool TBatchHost::OpenEntry(const std::string& path) {
  // The save question has been answered: what follows is the Open command's own reading.
  return OpenChosenProject(path);
}

TOpenCommandEnd TBatchHost::OpenCommand() {
  return quelmar::OpenCommand();
}

void TBatchHost::Compute() {
  TOptimizerHost().Compute();
}

void TBatchHost::Optimize() {
  OptimizerWindow.BOptimizeClick();
}

bool TBatchHost::ComputedResults() {
  return ProjectResults.ResultsAvailable;
}

bool TBatchHost::Save() {
  return Save2Click();
}

void TFmBatchPlanner::AddProject(const std::string& openedProject) {
  if (!openedProject.empty()) fileList.push_back(openedProject);
  NotifyChanged();
}

void TFmBatchPlanner::BaddClick(TBatchHost& host) {
  // A refused command adds nothing: the running project is in the list only if it was before.
  if (RefusedDuringARun()) return;
  // A project chosen and not read leaves open the one before it, which the user did not pick.
  if (host.OpenCommand() == TOpenCommandEnd::NotOpened) return;
  AddProject(ExtractFileName(ProjectFileName) == kUntitledProject ? std::string() : ProjectFileName);
}

void TFmBatchPlanner::BaddClick() {
  TBatchHost host;
  BaddClick(host);
}

void TFmBatchPlanner::BdeleteClick() {
  if (BatchRunning) return;
  EraseSelected(fileList, Selected);
  Selected.clear();
  BdeleteEnabled = false;
  NotifyChanged();
}

void TFmBatchPlanner::fileListClick(std::vector<int> selected) {
  Selected = std::move(selected);
  ShowSelection();
  NotifyChanged();
}

void TFmBatchPlanner::ShowSelection() {
  // A running batch walks the list by position: an entry deleted under it would skip a project.
  BdeleteEnabled = !Selected.empty() && !BatchRunning;
  if (!Selected.empty() && Selected.front() < static_cast<int>(fileList.size()))
    StatusText = fileListHint = fileList[static_cast<std::size_t>(Selected.front())];
}

void TFmBatchPlanner::CBOptimizationClick(bool checked) {
  CBOptimization = checked;
  BRunCaption = checked ? "Run Batch Optimization" : "Run Batch Simulation";
  NotifyChanged();
}

void TFmBatchPlanner::fileListDblClick(TBatchHost& host) {
  if (Selected.empty() || Selected.front() >= static_cast<int>(fileList.size())) return;
  if (RefusedDuringARun()) return;
  // A Yes whose save did not go through keeps the work, as Cancel does.
  // A file that is not opened leaves the project as it was, unsaved work marked as such.
  if (ProjectModified() && AskSaveModifiedProject() != SavePromptResult::GoOn) return;
  host.OpenEntry(fileList[static_cast<std::size_t>(Selected.front())]);
  NotifyChanged();
}

void TFmBatchPlanner::BRunClick() {
  TBatchHost host;
  BRunClick(host);
}

void TFmBatchPlanner::BRunClick(TBatchHost& host) {
  if (BatchRunning) {
    quit = true;
    return;
  }
  if (fileList.empty()) {
    MessageDlg(EmptyFileListText, mtError, {mbOK}, 0);
    return;
  }
  if (RefusedDuringARun()) return;
  // The first project read replaces the open one: its unsaved work is given up only on the
  // user's No or once saved, as before Open.
  if (AskSaveModifiedProject() != SavePromptResult::GoOn) return;
  quit = false;
  // The bar counts the projects done: it reaches its end with the last one, not while the last
  // one still runs.
  ProgressBar1Max = static_cast<int>(fileList.size());
  ProgressBar1Position = 0;
  CBOptimizationEnabled = false;
  BatchRunning = true;
  BdeleteEnabled = false;
  Memo1.push_back("Starting batch process at " + ClockText());
  BRunCaption = CBOptimization ? "Stop batch Optimization" : "Stop batch Simulation";
  NotifyChanged();
  struct End {
    TFmBatchPlanner& w;
    ~End() {
      w.ProgressBar1Position = 0;
      BatchRunning = false;
      w.BRunCaption = w.CBOptimization ? "Run batch Optimization" : "Run batch Simulation";
      w.CBOptimizationEnabled = true;
      // The entry the run selected last stays selected, and can be deleted as any selection.
      w.ShowSelection();
      w.Memo1.push_back("Ending batch process at " + ClockText());
      w.NotifyChanged();
    }
  } end{*this};
  for (std::size_t i = 0; i < fileList.size() && !quit; ++i) {
    const std::string path = fileList[i];
    // A batch runs without questions: what the reset, the open, the computation and the save of
    // a project would ask takes its unattended answer and goes to the log (and so to Memo1).
    // The user's own abort is still asked.
    const TRunDialogHold noQuestions;
    Memo1.push_back("Starting simulation of " + path + " at " + ClockText());
    Selected = {static_cast<int>(i)};
    NotifyChanged();
    // A project read only in part would be computed from the wrong data and saved over the
    // user's file. The open resets the project state itself, once the file has been read whole:
    // an entry that cannot be read leaves the open project as it was, its results and options
    // with it, so that its next save writes what it was read from.
    if (!host.OpenFile(path)) {
      Memo1.push_back("Unable to read " + path + "; skipped");
      LogAdd("Batch: unable to read " + path + "; the project was skipped and left untouched");
    } else {
      if (CBOptimization)
        host.Optimize();
      else
        host.Compute();
      // A refused computation, or one that computed nothing, has nothing to save: the file and
      // the files beside it stay as they were, as the unattended run leaves them.
      if (host.ComputedResults()) {
        host.Save();
      } else {
        Memo1.push_back("No results for " + path + "; not saved");
        LogAdd("Batch: no results were computed for " + path +
               "; the project was not saved and its files were left as they were");
      }
    }
    ++ProgressBar1Position;
    NotifyChanged();
  }
}

} // namespace quelmar

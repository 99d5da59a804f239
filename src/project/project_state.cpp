/*
 * Tracks the files a project's runs wrote but no save has placed yet, beside other project-wide
 * values. Keeping, dropping and releasing share one record, ProjectRunOutputs, and one
 * process-wide lock on the output names.
 */
#include "project/project_state.h"

#include <algorithm>

#include "platform/files.h"

namespace quelmar {

namespace {

// Never destroyed: the lock's own bookkeeping may be gone when the program's statics go, and the
// system lets go of the lock with the process anyway.
TOutputNamesLock& ProjectOutputsLock() {
  static auto* lock = new TOutputNamesLock;
  return *lock;
}

} // namespace

std::vector<std::string> LayerNames;
std::string SavedByVersion;
SolverSectionData ProjectSolverData;
TRunOutputs ProjectRunOutputs;

void KeepRunOutputs(const TRunOutputs& outputs) {
  // Must precede the assignment, which overwrites the names of the superseded files.
  DiscardRunOutputs(ProjectRunOutputs);
  ProjectRunOutputs = outputs;
}

void DiscardStagedRunOutputs() {
  // The temporary carries the staged list alone, so the results file and standards are not handed
  // over for removal.
  DiscardRunOutputs(TRunOutputs{ProjectRunOutputs.Staged, {}, {}, 0});
  ProjectRunOutputs.Staged.clear();
  ReleaseProjectOutputsLockWhenSaved();
}

void DiscardProjectRunOutputs() {
  DiscardRunOutputs(ProjectRunOutputs);
  ProjectRunOutputs = {};
  DiscardRunTemporaryFiles();
  ProjectOutputsLock().Release();
}

TOutputNamesLock::Result HoldProjectOutputsLock(const std::string& projectFile) {
  TOutputNamesLock& lock = ProjectOutputsLock();
  if (lock.Holds(projectFile)) return TOutputNamesLock::Result::Locked;
  return lock.TryLock(projectFile);
}

bool RunOutputsWaiting() {
  const auto waiting = [](const TRunOutputFile& f) {
    // An empty Hidden, or one equal to Final, leaves nothing to place; otherwise the file must
    // still exist on disk to count.
    return !f.Hidden.empty() && f.Hidden != f.Final && FileExists(f.Hidden);
  };
  const TRunOutputs& o = ProjectRunOutputs;
  return std::any_of(o.Staged.begin(), o.Staged.end(), waiting) ||
         std::any_of(o.Standards.begin(), o.Standards.end(), waiting) || waiting(o.Current);
}

void ReleaseProjectOutputsLockWhenSaved() {
  if (!RunOutputsWaiting()) ProjectOutputsLock().Release();
}
TProjectView ProjectView;
int CellsPerWavelength = 3;

} // namespace quelmar

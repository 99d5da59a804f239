#include "project/project_state.h"

namespace quelmar {

std::vector<std::string> LayerNames;
std::string SavedByVersion;
SolverSectionData ProjectSolverData;
TRunOutputs ProjectRunOutputs;

void KeepRunOutputs(const TRunOutputs& outputs) {
  DiscardRunOutputs(ProjectRunOutputs);
  ProjectRunOutputs = outputs;
}

void DiscardStagedRunOutputs() {
  DiscardRunOutputs(TRunOutputs{ProjectRunOutputs.Staged, {}, {}, 0});
  ProjectRunOutputs.Staged.clear();
}

void DiscardProjectRunOutputs() {
  DiscardRunOutputs(ProjectRunOutputs);
  ProjectRunOutputs = {};
  DiscardRunTemporaryFiles();
}
TProjectView ProjectView;
int CellsPerWavelength = 3;

} // namespace quelmar

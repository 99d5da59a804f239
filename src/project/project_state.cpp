#include "project/project_state.h"

namespace quelmar {

std::vector<std::string> LayerNames;
std::string SavedByVersion;
SolverSectionData ProjectSolverData;
TProjectView ProjectView;
int CellsPerWavelength = 3;

} // namespace quelmar

#include "cadexchange/cad_translation.h"
#include "project/project_services.h"

namespace quelmar {

void InstallCadexchangeWiring() {
  // A ".GDS" file on the command line is imported into the new project without a dialog.
  ProjectServices.ImportGDSFile = [](const std::string& file) { ImportGDSFile(file, true); };
}

} // namespace quelmar

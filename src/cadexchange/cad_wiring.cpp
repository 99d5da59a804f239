#include "cadexchange/cad_wiring.h"

#include "cadexchange/cad_translation.h"
#include "editor/edit_shape_window.h"
#include "project/project_services.h"

namespace quelmar {

void InstallCadexchangeWiring() {
  // A ".GDS" file on the command line is imported into the new project without a dialog.
  ProjectServices.ImportGDSFile = [](const std::string& file) { return ImportGDSFile(file, true); };
  // An import that discards the layout starts a new project, with its save question.
  CadExchangeServices.NewLayout = [] { return FmEditShape.New1Click(); };
  // New and Open drop the background drawing with the project it was imported into. An import
  // that discards the layout runs New before it keeps its own drawing, so that one stays.
  ProjectServices.ResetProjectWindows = [previous = ProjectServices.ResetProjectWindows] {
    if (previous) previous();
    ClearDXFImage();
  };
}

} // namespace quelmar

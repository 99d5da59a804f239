#include "cadexchange/cad_wiring.h"

#include "cadexchange/cad_translation.h"
#include "editor/edit_shape_window.h"

namespace quelmar {

void InstallCadexchangeWiring() {
  // An import that discards the layout starts a new project, with its save question.
  CadExchangeServices.NewLayout = [] { return FmEditShape.New1Click(); };
}

} // namespace quelmar

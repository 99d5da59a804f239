// What the CAD exchange installs into the layers below it when a program starts: the command
// line's GDSII import (automatic mapping, no dialog), New as the start of an import that discards
// the layout, and the dropping of the background drawing when New or Open replaces the project.
#pragma once

namespace quelmar {

void InstallCadexchangeWiring();

} // namespace quelmar

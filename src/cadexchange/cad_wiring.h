// What the CAD exchange installs into the layers below it when a program starts: New as the start
// of an import that discards the layout. Its part of the project services (the command line's
// GDSII import with automatic mapping and no dialog, the background drawing dropped when New or
// Open replaces the project) is cad_translation.h's ImportGDSFile and ClearDXFImage.
#pragma once

namespace quelmar {

void InstallCadexchangeWiring();

} // namespace quelmar

// The CAD exchange on the desktop: the import and export dialogs, the editor's File-menu
// commands "Import...", "Export...", "Clear DXF Image" and "Clear BMP Image", and the imported DXF
// drawing and BMP reference picture painted under the layout's shapes.
#pragma once

#include <string>

#include "cadexchange/cad_translation.h"

namespace quelmar {

class WindowFrame;

void InstallCadexchangeWindows(WindowFrame& frame);

// The editor's import with the file and the filter already chosen (the menu entry asks for them
// first). The filter decides: a DXF drawing, a GDSII stream, or a BMP reference picture (an
// unreadable one throws with the image reader's message, the earlier picture already gone); a
// name without an extension takes the filter's (ImportFileName).
void ImportCadFile(const std::string& chosen, TImportFilter filter);

} // namespace quelmar

// The CAD exchange on the desktop: the import and export dialogs, the editor's File-menu
// commands "Import...", "Export...", "Clear DXF Image" and "Clear BMP Image", and the imported DXF
// drawing and BMP reference picture painted under the layout's shapes.
#pragma once

#include <string>

namespace quelmar {

class WindowFrame;

void InstallCadexchangeWindows(WindowFrame& frame);

// The editor's import with the file already chosen (the menu entry asks for it first). By
// extension: a DXF drawing, a GDSII stream, or a BMP reference picture (an unreadable one throws
// with the image reader's message, the earlier picture already gone).
void ImportCadFile(const std::string& fileName);

} // namespace quelmar

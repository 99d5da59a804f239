// The CAD exchange on the desktop: the import and export dialogs, the editor's File-menu
// commands "Import...", "Export..." and "Clear DXF Image", and the imported DXF drawing painted
// under the layout's shapes.
#pragma once

#include <string>

namespace quelmar {

class WindowFrame;

void InstallCadexchangeWindows(WindowFrame& frame);

// The editor's commands with the file already chosen (the menu entries ask for it first).
void ImportCadFile(const std::string& fileName);
void ExportCadFile(const std::string& fileName);

} // namespace quelmar

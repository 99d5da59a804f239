// The charts' part of the project services: the chart settings beside the project (".gos"),
// written on save and read on open.
#pragma once

#include <string>

namespace quelmar {

// Whether the file was written. A program without chart windows writes none, so it never
// replaces the file of a project it saves with an empty one; failures are logged.
bool SaveProjectGraphicSettings(const std::string& gosName);
void LoadProjectGraphicSettings(const std::string& gosName);

} // namespace quelmar

// Where a new project is named and its results go, with a trailing separator: the current
// project's folder (the last one used), else the folder the program was started from. Never the
// program's own folder, which is no place for user files (the home folder instead).
#pragma once

#include <string>

namespace quelmar {

std::string NewProjectFolder();

} // namespace quelmar

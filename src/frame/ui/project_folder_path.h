// Where a file dialog for the open project's files starts: in the project's folder, so that a
// bare name typed there lands beside the project and not beside another one (the folder the last
// dialog visited) or in the folder the program was started from.
#pragma once

#include <QString>
#include <string>

namespace quelmar {

// `name` taken from the project's folder (an absolute name as it is); the folder itself when
// `name` is empty.
QString InProjectFolder(const std::string& name = {});

} // namespace quelmar

// The main window's caption: MainWindowCaption, the open project's file name and the application
// title (the run's progress, "Orlix: Done"); a title that already names the project is not
// repeated. An empty title reads as the program's name.
#pragma once

#include <string>

namespace quelmar {

std::string MainWindowTitle(const std::string& applicationTitle, const std::string& projectFileName);

} // namespace quelmar

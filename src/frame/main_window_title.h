// The main window's caption: MainWindowCaption, the open project's file name and the application
// title (the run's progress, "Orlix: Done"); a title that already names the project is not
// repeated. An empty title reads as the program's name. Results held for a structure edited
// since are marked at the end.
#pragma once

#include <string>

namespace quelmar {

std::string MainWindowTitle(const std::string& applicationTitle, const std::string& projectFileName,
                            bool resultsOutOfDate = false);

} // namespace quelmar

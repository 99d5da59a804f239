// A project file of the current format that ends before the lines every save writes was cut
// short: a copy interrupted, a disk that filled up, another program still writing it. Read as it
// is, it would open as another project (a 2.5D project as a 3-D one, option bits lost with the
// digits of their line) that a save would then write over the file. Such a file is refused before
// the open project is touched, naming the line where it ends. Older formats end earlier by
// design and are not judged here.
#pragma once

#include <cstddef>
#include <string>

namespace quelmar {

class PascalTextReader;

// Why `text`, a project file of the current format, was cut short, or "" when it holds every line
// the section's writer always writes (AlwaysWrittenSectionKeys for its nSubs layers and portCount
// ports) and its last such line is whole. `section` reads `text` from the start of its
// solver-settings section (after the layer names); it is not moved.
std::string CutShortFault(const std::string& text, const PascalTextReader& section, int nSubs,
                          std::size_t portCount);

} // namespace quelmar

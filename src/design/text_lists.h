// Small services the design windows share for their text lists: deleting the selected lines of
// a list box, splitting a file's text into lines (LF or CRLF) and the clock time of run logs.
#pragma once

#include <string>
#include <vector>

namespace quelmar {

// Deletes the lines at the given positions (any order; positions outside the list are ignored).
void EraseSelected(std::vector<std::string>& lines, std::vector<int> selected);
// The lines of a text, each without its line end; a last line without one is kept.
std::vector<std::string> TextLines(const std::string& text);
// The local time as hours, minutes and seconds ("16:05:09").
std::string ClockText();

} // namespace quelmar

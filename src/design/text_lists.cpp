/*
 * Helpers on plain strings and vectors that keep no state between calls.
 */
#include "design/text_lists.h"

#include <algorithm>
#include <ctime>

namespace quelmar {

void EraseSelected(std::vector<std::string>& lines, std::vector<int> selected) {
  // Highest position first, so an erase does not shift those still to come; duplicates go, or the
  // line moving up would be deleted too.
  std::sort(selected.rbegin(), selected.rend());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  for (int i : selected)
    if (i >= 0 && i < static_cast<int>(lines.size())) lines.erase(lines.begin() + i);
}

std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    // A final line end adds no empty line: "a\r\n\nb\n" gives "a", "" and "b".
    start = end + 1;
  }
  return lines;
}

std::string ClockText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

} // namespace quelmar

#include "project/project_file_cut.h"

#include <cctype>
#include <unordered_map>
#include <vector>

#include "platform/pascal_text.h"
#include "solver/section_written_keys.h"
#include "solver/settings_section.h"

namespace quelmar {

namespace {

// The key as the section's reader compares it.
std::string UpperCase(std::string key) {
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// The last line of `text` as a message shows it: without a half line end, and short.
std::string LastLineShown(const std::string& text) {
  const std::size_t start = text.rfind('\n');
  std::string line = text.substr(start == std::string::npos ? 0 : start + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  constexpr std::size_t kShown = 60;
  if (line.size() > kShown) line = line.substr(0, kShown) + "...";
  return ShowLineBreaks(line);
}

} // namespace

std::string CutShortFault(const std::string& text, const PascalTextReader& section, int nSubs,
                          std::size_t portCount) {
  const std::vector<std::string> keys = AlwaysWrittenSectionKeys(nSubs, portCount);
  std::unordered_map<std::string, std::size_t> order;
  for (std::size_t i = 0; i < keys.size(); ++i)
    order.emplace(UpperCase(keys[i]), i);
  // The furthest of the keys (in the writer's order) that the file holds, and whether its last
  // line holds one of them.
  std::size_t reached = 0; // index + 1
  bool lastLineWritten = false;
  PascalTextReader r = section.Copy();
  int lines = 0;
  while (!r.Eof()) {
    double real = 0;
    int integer = 0, status = 0;
    std::string key, value;
    ReadKeyValueLine(r, real, integer, status, key, value, lines);
    const auto at = order.find(key);
    lastLineWritten = at != order.end();
    if (lastLineWritten && at->second + 1 > reached) reached = at->second + 1;
  }
  // Keys missing before the furthest one held were taken out by hand, not cut off: the section's
  // reader judges such a file.
  const bool keysMissing = reached < keys.size();
  // The writer ends every line: a last line without its end was cut inside it.
  const bool lineCut = !text.empty() && text.back() != '\n';
  if (!keysMissing && !(lineCut && lastLineWritten)) return {};
  const std::string line = std::to_string(r.LineNumber());
  std::string fault = lineCut ? "the file ends inside line " + line + " (\"" + LastLineShown(text) + "\")"
                              : "the file ends at line " + line;
  if (keysMissing) fault += ", before its \"" + keys[reached] + "\" line";
  return fault + ": it was cut short, as by an interrupted copy or a full disk";
}

} // namespace quelmar

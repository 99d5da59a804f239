/*
 * Passes over the tag and the geometry to bring the reader to the solver-settings section, then
 * scans its key lines to the end of the file, collecting the results stamp and the result file
 * entries that parse.
 */
#include "project/project_named_results.h"

#include "platform/files.h"
#include "platform/pascal_text.h"
#include "project/project_format.h"
#include "solver/settings_section.h"

namespace quelmar {

namespace {

// The section's reading of a results stamp: decimal digits of a whole number below 2^53, else 0.
std::uint64_t StampValue(const std::string& text) {
  // 2^53 is 9007199254740992, 16 digits: a longer text gives 0 even when its extra digits are
  // leading zeros, and 16 digits cannot overflow the 64-bit value built below.
  if (text.empty() || text.size() > 16) return 0;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v < (std::uint64_t{1} << 53) ? v : 0;
}

} // namespace

TNamedResults NamedResultsOfProjectFile(const std::string& path) {
  std::string bytes;
  if (ReadFileBytes(path, bytes) != 0) return {};
  PascalTextReader r = PascalTextReader::FromString(std::move(bytes));
  const int version = FileVersionFromTag(r.ReadLine());
  ProjectGeometry g;
  if (version == 0 || ReadProjectGeometry(r, version, g) != 0) return {};
  TNamedResults named;
  int lines = 0;
  while (!r.Eof()) {
    double real = 0;
    int integer = 0, status = 0;
    std::string key, value;
    ReadKeyValueLine(r, real, integer, status, key, value, lines);
    if (key == "//RESULTSSTAMP=") {
      // A repeated stamp line replaces the earlier value, with 0 if malformed, while file entries
      // accumulate in file order.
      named.ResultsStamp = StampValue(value);
    } else if (key == "//RESULTSFILE=") {
      if (const auto stamp = ParseResultFileStamp(value)) named.Files.push_back(*stamp);
    }
  }
  return named;
}

} // namespace quelmar

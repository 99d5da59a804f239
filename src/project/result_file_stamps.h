// The Touchstone outputs a project's results consist of (its raw "Y<name>.Y<n>p", de-embedded
// "DeembY<name>.y<n>p" and standards' "D?Y<name>.y<n>p"), each stamped in the project file with a
// 64-bit FNV-1a sum of its bytes ("//RESULTSFILE=<16 hex digits> <file name>", one line per file;
// readers that do not know the key pass over it). A save interrupted between the renames of its
// output set, or a file another run replaced, is then told on reopening, file by file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quelmar {

using TResultFileStamps = std::vector<std::pair<std::string, std::uint64_t>>; // file name (no folder), sum

// The sum of a file's bytes; nothing when it cannot be read.
std::optional<std::uint64_t> FileContentStamp(const std::string& path);
// The Touchstone outputs named after `projectFile` that exist beside it, with their sums, by name.
TResultFileStamps StampProjectOutputs(const std::string& projectFile);
// The files of `stamps` beside `projectFile` that are missing or hold other bytes, as log lines:
// each name once, at most kMaxForeignResultLines of them, then one line counting the rest.
inline constexpr std::size_t kMaxForeignResultLines = 20;
std::vector<std::string> ForeignResultFiles(const std::string& projectFile, const TResultFileStamps& stamps);

// The key line's value and back; nothing for a damaged value.
std::string ResultFileStampText(const std::pair<std::string, std::uint64_t>& stamp);
std::optional<std::pair<std::string, std::uint64_t>> ParseResultFileStamp(const std::string& text);

} // namespace quelmar

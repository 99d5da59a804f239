#include "project/result_file_stamps.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "platform/files.h"
#include "platform/fnv1a.h"
#include "project/run_leftovers.h"

namespace quelmar {

namespace {

// Touchstone files are small; a larger file named so is not one of ours.
constexpr std::uint64_t kMaxStampedBytes = std::uint64_t{1} << 31;
constexpr std::size_t kStampReadBytes = std::size_t{1} << 16;

} // namespace

std::optional<std::uint64_t> FileContentStamp(const std::string& path) {
  int code = 0;
  const int fd = OpenRegularFileForReading(path, code, kMaxStampedBytes);
  if (fd < 0) return std::nullopt;
  // Summed as it is read: a large file costs one buffer, not its size.
  TFnv1a sum;
  std::vector<char> buffer(kStampReadBytes);
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    // A file that grows while it is read is held to the same cap.
    if (n < 0 || (total += static_cast<std::uint64_t>(n)) > kMaxStampedBytes) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    sum.Add(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return sum.Value();
}

TResultFileStamps StampProjectOutputs(const std::string& projectFile) {
  const std::string folder = ExtractFilePath(projectFile);
  const std::string base = ChangeFileExt(ExtractFileName(projectFile), "");
  static constexpr std::array<std::string_view, 6> kPrefixes = {"Y", "DeembY", "DLY", "DRY", "DTY", "DBY"};
  TResultFileStamps stamps;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
    const std::string name = entry.path().filename().string();
    const bool ours = std::any_of(kPrefixes.begin(), kPrefixes.end(), [&](std::string_view prefix) {
      const std::string head = std::string(prefix) + base + ".";
      return name.size() > head.size() && name.compare(0, head.size(), head) == 0 &&
             IsTouchstoneYExtension(std::string_view(name).substr(head.size()));
    });
    if (!ours || !entry.is_regular_file(ec)) continue;
    if (const auto stamp = FileContentStamp(folder + name)) stamps.emplace_back(name, *stamp);
  }
  std::sort(stamps.begin(), stamps.end());
  return stamps;
}

std::vector<std::string> ForeignResultFiles(const std::string& projectFile, const TResultFileStamps& stamps) {
  const std::string folder = ExtractFilePath(projectFile);
  std::vector<std::string> lines;
  // A damaged or hostile file may name one file many times, or many files: each is looked at
  // once, and the log gets a bounded number of lines however many there are.
  std::set<std::string> seen;
  std::size_t foreign = 0;
  for (const auto& [name, sum] : stamps) {
    if (!seen.insert(name).second) continue;
    const std::string path = folder + name;
    std::string line;
    if (!FileExists(path))
      line = "The result file " + path + " of this project is missing";
    else if (FileContentStamp(path) != sum)
      line = "The result file " + path +
             " does not belong to this project (it holds the results of another run)";
    if (line.empty()) continue;
    if (++foreign <= kMaxForeignResultLines) lines.push_back(std::move(line));
  }
  if (foreign > kMaxForeignResultLines)
    lines.push_back("... and " + std::to_string(foreign - kMaxForeignResultLines) +
                    " more result files of this project missing or changed");
  return lines;
}

std::string ResultFileStampText(const std::pair<std::string, std::uint64_t>& stamp) {
  return Hex16(stamp.second) + " " + stamp.first;
}

std::optional<std::pair<std::string, std::uint64_t>> ParseResultFileStamp(const std::string& text) {
  if (text.size() < 18 || text[16] != ' ') return std::nullopt;
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    const char c = text[i];
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    sum = (sum << 4) | static_cast<std::uint64_t>(digit);
  }
  std::string name = text.substr(17);
  // A name is a file beside the project, never a path.
  if (name.find('/') != std::string::npos || name == "." || name == "..") return std::nullopt;
  return std::make_pair(std::move(name), sum);
}

} // namespace quelmar

/*
 * Gathers what is known about the frequencies of the stored results and refuses a set that does
 * not hold together. OpenProjectStoredFrequenciesFault fills a TStoredFrequencies from the loaded
 * section, the project file on disk, the results file's header and the stamped raw results;
 * StoredFrequenciesFault then judges that record alone, without reading files or shared state. A
 * source that gives nothing leaves its optional field empty, and the check that needs it is left
 * out. The first fault found is the one returned, so the order of the checks decides the message.
 */
#include "project/stored_frequencies.h"

#include <cmath>

#include "layout/state.h"
#include "numerics/geometry.h"
#include "platform/files.h"
#include "platform/number_text.h"
#include "project/project_state.h"
#include "project/result_file_stamps.h"
#include "solver/current_file.h"
#include "solver/simulation_driver.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

constexpr std::string_view kSectionStart = "* starting section about dielectric stack";
constexpr std::string_view kResultsKey = "//RESULTSFREQUENCY=";
constexpr std::string_view kListKey = "/F=";

// Only the line is raised to capitals, so a key must itself be spelled in capitals to match.
bool StartsWithKey(std::string_view line, std::string_view key) {
  if (line.size() < key.size()) return false;
  for (std::size_t k = 0; k < key.size(); ++k) {
    char c = line[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != key[k]) return false;
  }
  return true;
}

std::string GHz(double f) {
  return FloatToStrF(f, FloatFormat::General, 8, 0) + " GHz";
}

// Touchstone files are small; the raw results of a long sweep stay far below this.
constexpr std::uint64_t kMaxRawFileBytes = std::uint64_t{1} << 30;

// The number of frequencies whose currents the results file holds, from its header (unknowns and
// ports) and its size; nothing when the header does not tell (the rebuild's reader says why).
std::optional<long long> DataFileFrequencies(const std::string& file) {
  RecordReader r;
  if (r.Open(file) != 0) return std::nullopt;
  // Taken before the header is read, so it still counts the header's two records.
  const std::uint64_t records = r.RecordsLeft();
  double n = 0, version = 0, ports = 0, stamp = 0;
  int unknowns = 0, portCount = 0;
  if (!r.Read(n, version) || !r.Read(ports, stamp) || !TruncatedCount(n, unknowns) ||
      !TruncatedCount(ports, portCount) || unknowns < 1 || portCount < 1)
    return std::nullopt;
  // One record for each unknown and port: 50 unknowns and 2 ports make blocks of 100, so 302
  // records are 2 of header and 3 frequencies. A remainder means an incomplete block, and then no
  // count is given.
  const std::uint64_t block = static_cast<std::uint64_t>(unknowns) * static_cast<std::uint64_t>(portCount);
  if ((records - 2) % block != 0) return std::nullopt;
  return static_cast<long long>((records - 2) / block);
}

} // namespace

std::vector<TStoredFrequencyLine> StoredFrequencyLines(std::string_view text) {
  std::vector<TStoredFrequencyLine> results, list;
  bool inSection = false;
  std::size_t number = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Lines ahead of the section count too, so that the number is the one a text editor shows.
    ++number;
    at = end + 1;
    if (!inSection) {
      inSection = line.starts_with(kSectionStart);
      continue;
    }
    if (StartsWithKey(line, kResultsKey))
      results.push_back({number, std::string(line)});
    else if (StartsWithKey(line, kListKey))
      list.push_back({number, std::string(line)});
  }
  return results.empty() ? list : results;
}

std::optional<std::vector<double>> TouchstoneDataFrequencies(std::string_view text, int ports) {
  if (ports < 1) return std::nullopt;
  // The frequency itself and two numbers for each of the ports x ports entries: 9 for 2 ports, so
  // the numbers at 0, 9, 18 and so on are frequencies. Counting across line ends lets a matrix be
  // split over several lines.
  const std::size_t perFrequency = 1 + 2 * static_cast<std::size_t>(ports) * static_cast<std::size_t>(ports);
  std::vector<double> frequencies;
  std::size_t numbers = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    // The comment is cut first, so that a '#' inside it does not make a data line pass for the
    // option line.
    if (const std::size_t comment = line.find('!'); comment != std::string_view::npos)
      line = line.substr(0, comment);
    if (line.find('#') != std::string_view::npos) continue; // the option line
    for (std::size_t k = 0; k < line.size();) {
      while (k < line.size() && (line[k] == ' ' || line[k] == '\t' || line[k] == '\r'))
        ++k;
      std::size_t e = k;
      while (e < line.size() && line[e] != ' ' && line[e] != '\t' && line[e] != '\r')
        ++e;
      if (e == k) break;
      double value = 0;
      if (Val(line.substr(k, e - k), value) != 0) return std::nullopt;
      if (numbers++ % perFrequency == 0) frequencies.push_back(value);
      k = e;
    }
  }
  // A last frequency with missing entries rejects the whole text. A text without numbers passes
  // and gives an empty list.
  if (numbers % perFrequency != 0) return std::nullopt;
  return frequencies;
}

std::string StoredFrequenciesFault(const TStoredFrequencies& s) {
  const std::vector<double>& f = s.Frequencies;
  // Lines that are not those the section read (the file changed since) are not named.
  const bool named = s.Lines.size() == f.size();
  const auto line = [&](std::size_t k) {
    return named ? "line " + std::to_string(s.Lines[k].Number) + " (\"" + s.Lines[k].Text + "\")"
                 : "frequency " + std::to_string(k + 1) + " of the list (" + GHz(f[k]) + ")";
  };
  // "lines 79 to 83 name", as the subject of a sentence.
  const auto lines = [&] {
    if (!named || s.Lines.size() < 2) return std::string("the project names");
    return "lines " + std::to_string(s.Lines.front().Number) + " to " +
           std::to_string(s.Lines.back().Number) + " name";
  };
  const std::string refused = "Error: the stored results of " + s.Project + " are not loaded: ";
  for (std::size_t k = 0; k < f.size(); ++k) {
    // Tested ahead of the order, because f[k] < f[k - 1] is false for a NaN and would let it pass.
    if (!std::isfinite(f[k]) || f[k] <= 0) return refused + line(k) + " names no positive frequency in GHz";
    if (k == 0) continue;
    // Comparing neighbours is enough, as the entries before k are already known to ascend. The
    // tolerance comes first, so 2.0 followed by a hair less is reported as a repeat and not as a
    // lower frequency.
    if (IsEqualRel(f[k - 1], f[k]))
      return refused + line(k) + " names the frequency of " + line(k - 1) + " again";
    if (f[k] < f[k - 1])
      return refused + line(k) + " names a lower frequency than " + line(k - 1) +
             ": stored results are listed in ascending order";
  }
  const std::string count = std::to_string(f.size()) + (f.size() == 1 ? " frequency" : " frequencies");
  // None named: the rebuild takes the even sweep's, as older files have it.
  if (f.empty()) return {};
  if (static_cast<long long>(f.size()) != s.HeaderCount)
    return refused + lines() + " " + count + " for the stored results, its header counts " +
           std::to_string(s.HeaderCount);
  // A file cut short holds fewer: its reader says so.
  if (s.DataFileFrequencies && *s.DataFileFrequencies > static_cast<long long>(f.size()))
    return refused + "the results file " + s.DataFile + " holds the currents of " +
           std::to_string(*s.DataFileFrequencies) + " frequencies, " + lines() + " " + count;
  if (s.RawFrequencies) {
    const std::vector<double>& raw = *s.RawFrequencies;
    // A run stopped while a standard was missing writes the frequencies every file holds: the
    // first ones of the store.
    if (raw.size() > f.size())
      return refused + "its raw results " + s.RawFile + " hold " + std::to_string(raw.size()) +
             " frequencies, " + lines() + " " + count;
    // The size test above keeps f[k] within the list.
    for (std::size_t k = 0; k < raw.size(); ++k)
      if (!IsEqualRel(f[k], raw[k]))
        return refused + line(k) + " names " + GHz(f[k]) + " where its raw results " + s.RawFile + " hold " +
               GHz(raw[k]);
  }
  return {};
}

std::string OpenProjectStoredFrequenciesFault(const std::string& out) {
  TStoredFrequencies s;
  s.Project = ProjectFileName;
  s.Frequencies = ProjectSolverData.StoreFrequencies;
  std::string text;
  // The frequencies come from memory and the lines from disk, so the two may differ in number.
  // When the read fails, Lines stays empty and the messages give positions in the list instead.
  if (ReadFileBytes(ProjectFileName, text) == 0) s.Lines = StoredFrequencyLines(text);
  s.HeaderCount = ResultFrequencyCount;
  s.DataFile = DataFileName;
  s.DataFileFrequencies = DataFileFrequencies(DataFileName);
  const int ports = static_cast<int>(ListaPorte.size());
  s.RawFile = RawResultsFileName(ExtractFilePath(ProjectFileName), out, ports);
  // Only the file the project stamps is its own: another run's is named by the open already.
  const std::string rawName = ExtractFileName(s.RawFile);
  for (const std::string& line : ProjectSolverData.ResultsFiles) {
    const auto stamp = ParseResultFileStamp(line);
    // Name and content must both match the project's stamp. Otherwise RawFrequencies stays empty
    // and the raw results take no part in the check.
    if (!stamp || stamp->first != rawName || FileContentStamp(s.RawFile) != stamp->second) continue;
    std::string raw;
    // A stamped file that cannot be read or parsed is passed over in the same way, without a
    // fault.
    if (ReadFileBytes(s.RawFile, raw, kMaxRawFileBytes) == 0)
      s.RawFrequencies = TouchstoneDataFrequencies(raw, ports);
    break;
  }
  return StoredFrequenciesFault(s);
}

} // namespace quelmar

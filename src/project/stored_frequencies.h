// The frequencies a project names for its stored results ("//RESULTSFREQUENCY=" lines, else its
// "/F=" lines) are all that ties each block of currents in its ".dat", and so each matrix rebuilt
// from it, to a frequency: the results file holds none. A line reordered, added, shifted or
// damaged by hand would rebuild every result at another frequency with nothing said, so before a
// rebuild they are held to what they can be checked against: positive numbers in ascending order,
// each its own frequency, as many as the header's results count, no fewer than the ".dat" holds
// (one cut short is its reader's to tell), and those of the raw results file stamped with the
// project. Frequencies in GHz.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quelmar {

// One line of the project file that names a frequency of the stored results.
struct TStoredFrequencyLine {
  std::size_t Number = 0; // 1-based line number in the project file
  std::string Text;       // the line as the file holds it
};

// The lines of the solver section of `projectText` that name the stored results' frequencies: the
// "//RESULTSFREQUENCY=" lines when there are any, else the "/F=" lines (keys read as the section's
// reader reads them, letter case aside).
std::vector<TStoredFrequencyLine> StoredFrequencyLines(std::string_view projectText);

// What the stored frequencies are checked against.
struct TStoredFrequencies {
  std::string Project;                     // the project file, for the message
  std::vector<double> Frequencies;         // as the section read them, in file order
  std::vector<TStoredFrequencyLine> Lines; // the lines that hold them (may be empty: not named)
  int HeaderCount = 0;                     // the header's results count
  std::string DataFile;                    // the results file
  std::optional<long long>
      DataFileFrequencies; // the frequencies whose currents it holds, when its header tells
  std::string RawFile;     // the raw results file stamped with the project
  std::optional<std::vector<double>> RawFrequencies; // its frequencies, when it is there and stamped
};

// Why the stored results cannot be rebuilt at the frequencies named for them, naming the line;
// empty when they can.
std::string StoredFrequenciesFault(const TStoredFrequencies& stored);

// The frequencies of a Touchstone file's data, `ports` ports a frequency; nothing when the text is
// not such a file's.
std::optional<std::vector<double>> TouchstoneDataFrequencies(std::string_view text, int ports);

// The check for the open project: ProjectFileName read from disk, the section's stored
// frequencies, the header's count, the results file DataFileName and the raw results
// "<out>.Y<ports>p" when the project file stamps it.
std::string OpenProjectStoredFrequenciesFault(const std::string& out);

} // namespace quelmar

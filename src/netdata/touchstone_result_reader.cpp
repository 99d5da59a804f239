#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "netdata/touchstone.h"
#include "numerics/geometry.h"
#include "platform/files.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

namespace {

// Reads the numbers of one frequency. A file that ends before the matrix is complete is damaged:
// Pascal's reads would quietly deliver zeros there.
class MatrixReader {
public:
  explicit MatrixReader(PascalTextReader& file) : file_(file) {}
  double Number() {
    if (file_.SeekEof()) truncated_ = true;
    return file_.ReadReal();
  }
  Complesso Pair() {
    Complesso value;
    value.Re = Number();
    value.Im = Number();
    return value;
  }
  bool Damaged() const { return truncated_ || file_.Error() != 0; }

private:
  PascalTextReader& file_;
  bool truncated_ = false;
};

// Reads the numbers of one frequency after the frequency itself into M (n x n), dropping line
// ends where the writer ends lines; returns the lines it counted.
int ReadMatrix(MatrixReader& reader, PascalTextReader& file, PComplexMatrix M, int n) {
  int lines = 0;
  if (n == 2) {
    // Touchstone order 11, 21, 12, 22 into M[to][from].
    M[0][0] = reader.Pair();
    M[1][0] = reader.Pair();
    M[0][1] = reader.Pair();
    M[1][1] = reader.Pair();
    file.Readln();
    return 1;
  }
  // Line ends exactly where the writer ends lines.
  int pairsOnLine = 0;
  for (int row = 0; row < n; ++row) {
    for (int col = 0; col < n; ++col) {
      M[row][col] = reader.Pair();
      ++pairsOnLine;
      if ((row == n - 1 && col == n - 1) || pairsOnLine == 4) {
        file.Readln();
        ++lines;
        pairsOnLine = 0;
      }
    }
    if (row != n - 1 && pairsOnLine > 0) {
      file.Readln();
      ++lines;
      pairsOnLine = 0;
    }
  }
  return lines;
}

// Lines of one frequency as the writer lays it out: one for two ports, else four pairs a line
// with every row starting a new line.
std::size_t LinesOfFrequency(int n) {
  if (n == 2) return 1;
  const std::size_t rows = static_cast<std::size_t>(n);
  return rows * ((rows + 3) / 4);
}

// A file read earlier in the run, whole, with where its lines start (after each LF, as Readln
// leaves them), so that a call starts at its line without reading the lines before it. The run
// reads up to four standards in turn, one frequency of each per pass.
struct KeptCopy {
  std::string path;
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  std::string bytes;
  std::vector<std::size_t> lineStart; // only starts before the end of the file
};

constexpr std::size_t KeptFiles = 4;
constexpr std::uint64_t LargestKeptFile = std::uint64_t{256} << 20;
std::vector<KeptCopy> keptFiles;

bool Identity(const std::string& path, std::uintmax_t& size, std::filesystem::file_time_type& modified) {
  std::error_code error;
  size = std::filesystem::file_size(path, error);
  if (error) return false;
  modified = std::filesystem::last_write_time(path, error);
  return !error;
}

// The kept copy of the file at path: read again at the first call of a run (reload) and whenever
// the file's size or modification time changed since. Null when it cannot be kept.
const KeptCopy* KeptFile(const std::string& path, bool reload) {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  if (!Identity(path, size, modified)) return nullptr;
  auto kept =
      std::find_if(keptFiles.begin(), keptFiles.end(), [&](const KeptCopy& f) { return f.path == path; });
  if (kept != keptFiles.end() && !reload && kept->size == size && kept->modified == modified) return &*kept;
  if (kept != keptFiles.end()) keptFiles.erase(kept);
  KeptCopy file;
  file.path = path;
  if (ReadFileBytes(path, file.bytes, LargestKeptFile) != IoCode::kOk) return nullptr;
  // A file written while it was read is not kept.
  if (!Identity(path, file.size, file.modified) || file.size != size || file.modified != modified ||
      file.bytes.size() != size)
    return nullptr;
  if (!file.bytes.empty()) file.lineStart.push_back(0);
  for (std::size_t at = file.bytes.find('\n'); at != std::string::npos; at = file.bytes.find('\n', at + 1))
    if (at + 1 < file.bytes.size()) file.lineStart.push_back(at + 1);
  if (keptFiles.size() >= KeptFiles) keptFiles.erase(keptFiles.begin());
  keptFiles.push_back(std::move(file));
  return &keptFiles.back();
}

// The call from the kept copy: the lines from its first line to the end of its frequency, read
// as the file would be read there. False, with nothing reported and lineCounter unchanged, when
// that is not certain to give what reading the file from its start gives (no kept copy, a start
// beyond the end, or a frequency that does not end cleanly within its lines: those calls are left
// to the full read, whose result then stands); M may have been written.
bool ReadFromKeptFile(const std::string& path, const std::string& name, bool resume, PComplexMatrix M, int n,
                      double freqGHz, int& lineCounter) {
  const KeptCopy* kept = KeptFile(path, !resume);
  if (kept == nullptr) return false;
  const int first = resume ? lineCounter : 2;
  if (first < 0 || static_cast<std::size_t>(first) >= kept->lineStart.size()) return false;
  const std::size_t line = static_cast<std::size_t>(first);
  const std::size_t last = line + LinesOfFrequency(n);
  const std::size_t begin = kept->lineStart[line];
  const std::size_t end = last < kept->lineStart.size() ? kept->lineStart[last] : kept->bytes.size();
  PascalTextReader file = PascalTextReader::FromString(kept->bytes.substr(begin, end - begin));
  MatrixReader reader(file);
  const double fileFreq = reader.Number();
  const int lines = ReadMatrix(reader, file, M, n);
  // Numbers that ran past the frequency's lines would have been read from the lines after it.
  if (reader.Damaged()) return false;
  if (!resume) lineCounter += 2;
  lineCounter += lines;
  if (!IsEqualRel(fileFreq, freqGHz))
    FileErrorText = "FIle " + name + " may have not been calculated from the loaded file";
  return true;
}

} // namespace

bool UseNetworkDataReadCache = true;

void SkipLines(PascalTextReader& file, int count, int& status) {
  status = 0;
  for (int i = 0; i < count && !file.Eof(); ++i)
    file.Readln();
  if (file.Error() != 0)
    status = file.Error();
  else if (file.Eof())
    status = 1;
}

void ReadNetworkDataFile(const std::string& fileName, bool resume, char kind, PComplexMatrix M, int n,
                         double freqGHz, bool addExtension, int& lineCounter) {
  const std::string name = TouchstoneFileName(fileName, kind, n, addExtension);
  const std::optional<std::string> found = FindSideFile(name);
  PascalTextReader file = PascalTextReader::OpenFile(found ? *found : name);
  if (!found || file.Error() != 0 || n < 1 || M == nullptr) {
    FileErrorText = "File " + name + " invalid or not found";
    return;
  }
  if (UseNetworkDataReadCache && ReadFromKeptFile(*found, name, resume, M, n, freqGHz, lineCounter)) return;
  int status = 0;
  // The option and comment lines, or every line consumed by the earlier calls.
  SkipLines(file, resume ? lineCounter : 2, status);
  if (!resume) lineCounter += 2;
  MatrixReader reader(file);
  if (status != 0) {
    FileErrorText = "File " + name + ": Incorrect size";
  } else {
    const double fileFreq = reader.Number();
    if (!IsEqualRel(fileFreq, freqGHz))
      FileErrorText = "FIle " + name + " may have not been calculated from the loaded file";
    lineCounter += ReadMatrix(reader, file, M, n);
  }
  if (reader.Damaged()) FileErrorText = "File " + name + ": wrong format";
}

} // namespace quelmar

#include <optional>

#include "numerics/geometry.h"
#include "platform/files.h"
#include "solver/state.h"
#include "solver/touchstone.h"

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

} // namespace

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
    if (n == 2) {
      // Touchstone order 11, 21, 12, 22 into M[to][from].
      M[0][0] = reader.Pair();
      M[1][0] = reader.Pair();
      M[0][1] = reader.Pair();
      M[1][1] = reader.Pair();
      file.Readln();
      ++lineCounter;
    } else {
      // Line ends exactly where the writer ends lines.
      int pairsOnLine = 0;
      for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
          M[row][col] = reader.Pair();
          ++pairsOnLine;
          if ((row == n - 1 && col == n - 1) || pairsOnLine == 4) {
            file.Readln();
            ++lineCounter;
            pairsOnLine = 0;
          }
        }
        if (row != n - 1 && pairsOnLine > 0) {
          file.Readln();
          ++lineCounter;
          pairsOnLine = 0;
        }
      }
    }
  }
  if (reader.Damaged()) FileErrorText = "File " + name + ": wrong format";
}

} // namespace quelmar

#include <algorithm>
#include <cmath>
#include <fstream>

#include "solver/solver_text_reader.h"
#include "solver/state.h"
#include "solver/touchstone.h"

namespace quelmar {

namespace {

// Relative comparison of frequencies: equal when both are below 1e-20 in magnitude, else when
// they differ by less than 1e-5 of the larger magnitude.
bool FrequenciesEqual(double a, double b) {
  const double larger = std::max(std::fabs(a), std::fabs(b));
  if (larger < 1e-20) return true;
  return std::fabs(a - b) < 1e-5 * larger;
}

void SkipLines(SolverTextReader& reader, int count, int& status) {
  status = 0;
  for (int i = 0; i < count && !reader.Eof(); ++i) reader.Readln();
  if (reader.IoError() != 0) status = reader.IoError();
  else if (reader.Eof()) status = 1;
}

Complesso ReadPair(SolverTextReader& reader) {
  Complesso value;
  value.Re = reader.ReadReal();
  value.Im = reader.ReadReal();
  return value;
}

}  // namespace

void SkipLines(std::istream& file, int count, int& status) {
  SolverTextReader reader(file);
  SkipLines(reader, count, status);
}

void ReadNetworkDataFile(const std::string& fileName, bool resume, char kind, PComplexMatrix M, int n,
                         double freqGHz, bool addExtension, int& lineCounter) {
  const std::string name = TouchstoneFileName(fileName, kind, n, addExtension);
  std::ifstream file(name, std::ios::binary);
  if (!file || n < 1 || M == nullptr) {
    FileErrorText = "File " + name + " invalid or not found";
    return;
  }
  SolverTextReader reader(file);
  int status = 0;
  // The option and comment lines, or every line consumed by the earlier calls.
  SkipLines(reader, resume ? lineCounter : 2, status);
  if (!resume) lineCounter += 2;
  if (status != 0) {
    FileErrorText = "File " + name + ": Incorrect size";
  } else {
    const double fileFreq = reader.ReadReal();
    if (!FrequenciesEqual(fileFreq, freqGHz))
      FileErrorText = "FIle " + name + " may have not been calculated from the loaded file";
    if (n == 2) {
      // Touchstone order 11, 21, 12, 22 into M[to][from].
      M[0][0] = ReadPair(reader);
      M[1][0] = ReadPair(reader);
      M[0][1] = ReadPair(reader);
      M[1][1] = ReadPair(reader);
      reader.Readln();
      ++lineCounter;
    } else {
      // Line ends exactly where the writer ends lines.
      int pairsOnLine = 0;
      for (int row = 0; row < n; ++row) {
        for (int col = 0; col < n; ++col) {
          M[row][col] = ReadPair(reader);
          ++pairsOnLine;
          if ((row == n - 1 && col == n - 1) || pairsOnLine == 4) {
            reader.Readln();
            ++lineCounter;
            pairsOnLine = 0;
          }
        }
        if (row != n - 1 && pairsOnLine > 0) {
          reader.Readln();
          ++lineCounter;
          pairsOnLine = 0;
        }
      }
    }
  }
  if (reader.IoError() != 0) FileErrorText = "File " + name + ": wrong format";
}

}  // namespace quelmar

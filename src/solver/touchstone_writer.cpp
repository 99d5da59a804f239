#include <cctype>
#include <fstream>

#include "platform/number_text.h"
#include "solver/touchstone.h"

namespace quelmar {

namespace {

constexpr const char* LineEnd = "\r\n";
constexpr const char* ContinuationIndent = "       ";  // 7 blanks

}  // namespace

std::string TouchstoneFileName(const std::string& fileName, char kind, int ports, bool addExtension) {
  if (!addExtension) return fileName;
  return fileName + "." + kind + std::to_string(ports) + "p";
}

bool WriteTouchstone(const std::string& fileName, bool append, char kind, PComplexMatrix M, int n,
                     double freqGHz, bool addExtension) {
  if (n < 1 || M == nullptr) return false;
  const std::string name = TouchstoneFileName(fileName, kind, n, addExtension);
  std::ofstream out(name, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  if (!out) return false;
  if (!append) {
    // S parameters refer to 50 ohm; Y and Z matrices are written unnormalised.
    const bool scattering = std::toupper(static_cast<unsigned char>(kind)) == 'S';
    out << "# GHZ " << kind << (scattering ? " RI R 50" : " RI R 1") << LineEnd;
    out << "!Output file by  Orlix 12.1.4" << LineEnd;
  }
  out << RealText23(freqGHz) << ' ';
  if (n == 2) {
    // Touchstone order 11, 21, 12, 22 of a matrix stored M[to][from].
    const Complesso entries[4] = {M[0][0], M[1][0], M[0][1], M[1][1]};
    for (int k = 0; k < 4; ++k) {
      out << RealText23(entries[k].Re) << ' ' << RealText23(entries[k].Im);
      if (k < 3) out << ' ';
    }
    out << LineEnd;
  } else {
    // At most 4 pairs per line, every row starting on a new line; lines ending early keep their
    // trailing blank.
    int pairsOnLine = 0;
    for (int row = 0; row < n; ++row) {
      for (int col = 0; col < n; ++col) {
        out << RealText23(M[row][col].Re) << ' ' << RealText23(M[row][col].Im) << ' ';
        ++pairsOnLine;
        if (row == n - 1 && col == n - 1) {
          out << LineEnd;
        } else if (pairsOnLine == 4) {
          out << LineEnd << ContinuationIndent;
          pairsOnLine = 0;
        }
      }
      if (row != n - 1 && pairsOnLine > 0) {
        out << LineEnd << ContinuationIndent;
        pairsOnLine = 0;
      }
    }
  }
  out.close();
  return !out.fail();
}

}  // namespace quelmar

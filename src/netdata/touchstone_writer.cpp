/*
 * Formats network matrices as Touchstone text, one frequency block per call, into a
 * PascalTextWriter. WriteTouchstone works on a file: it builds the name, formats a single block
 * and saves or appends it. The header goes out only when not appending, so appended blocks rely on
 * the one already in the file.
 */
#include <cctype>

#include "netdata/touchstone.h"
#include "platform/number_text.h"
#include "platform/pascal_text.h"

namespace quelmar {

namespace {

constexpr const char* ContinuationIndent = "       "; // 7 blanks

} // namespace

// Example: "filter", 'S' and 2 ports give "filter.S2p"; without addExtension the name is used
// unchanged.
std::string TouchstoneFileName(const std::string& fileName, char kind, int ports, bool addExtension) {
  if (!addExtension) return fileName;
  return fileName + "." + kind + std::to_string(ports) + "p";
}

std::string NotComputedCommentLine(const std::vector<double>& fGHz) {
  std::string list;
  for (const double f : fGHz)
    list += (list.empty() ? "" : ", ") + FloatToStrF(f, FloatFormat::General, 8, 0);
  return "! Asked and not computed: " + list + " GHz; this file holds the other frequencies";
}

bool WriteTouchstone(const std::string& fileName, bool append, char kind, PComplexMatrix M, int n,
                     double freqGHz, bool addExtension) {
  if (n < 1 || M == nullptr) return false;
  const std::string name = TouchstoneFileName(fileName, kind, n, addExtension);
  PascalTextWriter out;
  AppendTouchstoneFrequency(out, !append, kind, M, n, freqGHz);
  // Both writer calls return 0 for success.
  return (append ? out.AppendTo(name) : out.SaveTo(name)) == 0;
}

void AppendTouchstoneFrequency(PascalTextWriter& out, bool header, char kind, PComplexMatrix M, int n,
                               double freqGHz, double referenceOhm) {
  if (n < 1 || M == nullptr) return;
  if (header) {
    // S parameters state the resistance they are referred to; Y and Z matrices are written
    // unnormalised.
    const bool scattering = std::toupper(static_cast<unsigned char>(kind)) == 'S';
    // The kind letter is written in the case given, though the test for S ignores case.
    out.Write("# GHZ ")
        .Write(std::string(1, kind))
        .Writeln(scattering ? " RI R " + FloatToStr(referenceOhm) : " RI R 1");
    out.Writeln("!Output file by  Orlix 12.1.4");
  }
  out.WriteReal(freqGHz).Write(" ");
  if (n == 2) {
    // Touchstone order 11, 21, 12, 22 of a matrix stored M[to][from].
    const Complesso entries[4] = {M[0][0], M[1][0], M[0][1], M[1][1]};
    for (int k = 0; k < 4; ++k) {
      out.WriteReal(entries[k].Re).Write(" ").WriteReal(entries[k].Im);
      if (k < 3) out.Write(" ");
    }
    out.Writeln();
  } else {
    // At most 4 pairs per line, every row starting on a new line; lines ending early keep their
    // trailing blank.
    int pairsOnLine = 0;
    // For n = 5 a row breaks into 4 pairs and 1 pair. For n = 4 the wrap after the fourth pair
    // resets the count to 0, so the end-of-row check adds no second break, which would leave a
    // blank line.
    for (int row = 0; row < n; ++row) {
      for (int col = 0; col < n; ++col) {
        out.WriteReal(M[row][col].Re).Write(" ").WriteReal(M[row][col].Im).Write(" ");
        ++pairsOnLine;
        // Tested before the wrap, so that the last pair ends the block without a continuation
        // indent after it.
        if (row == n - 1 && col == n - 1) {
          out.Writeln();
        } else if (pairsOnLine == 4) {
          out.Writeln().Write(ContinuationIndent);
          pairsOnLine = 0;
        }
      }
      if (row != n - 1 && pairsOnLine > 0) {
        out.Writeln().Write(ContinuationIndent);
        pairsOnLine = 0;
      }
    }
  }
}

} // namespace quelmar

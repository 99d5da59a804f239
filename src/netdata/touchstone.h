// Touchstone (version 1) files of the solver's own network matrices: the writer of the raw
// results and of the de-embedding standards, and the reader that takes back one frequency per
// call from a file this writer made. Frequencies in GHz; matrices are stored M[to][from]; real
// and imaginary parts in the width-23 number text; lines end in CR LF.
// The writer returns false when the file could not be written completely; the reader's outcome
// is FileErrorText (empty for success).
#pragma once

#include <string>
#include <vector>

#include "numerics/complex_matrix.h"
#include "platform/pascal_text.h"

namespace quelmar {

// name + "." + kind letter + port count + "p" when addExtension, else the name unchanged. The
// driver writes ".Y2p" and reads ".y2p": names are looked up without regard to letter case.
std::string TouchstoneFileName(const std::string& fileName, char kind, int ports, bool addExtension);

// Writes one frequency of the n x n matrix M. With append false the file is created (replacing an
// old one, atomically) with its option and comment lines; with append true the frequency is
// appended. False when the file system refused the write.
bool WriteTouchstone(const std::string& fileName, bool append, char kind, PComplexMatrix M, int n,
                     double freqGHz, bool addExtension);

// The text WriteTouchstone writes for one frequency, appended to out (with the option and comment
// lines first when header is set). A whole file built this way is saved in one atomic write, so
// that a failed write leaves the previous complete file, never a mix of old and new frequencies.
// S values are stated as referred to referenceOhm (every port), Y and Z as unnormalised.
void AppendTouchstoneFrequency(PascalTextWriter& out, bool header, char kind, PComplexMatrix M, int n,
                               double freqGHz, double referenceOhm = 50.0);

// The comment line a file of results ends with when frequencies it was asked for hold none
// ("! Asked and not computed: 4, 5, 6 GHz; this file holds the other frequencies"), every one
// named in 8 significant digits.
std::string NotComputedCommentLine(const std::vector<double>& fGHz);

// Reads and discards up to count lines. status: 0, or 1 when the file is then at its end, or an
// I/O error code when reading failed.
void SkipLines(PascalTextReader& file, int count, int& status);

// Reads the next frequency of a file made by WriteTouchstone into M (n x n). lineCounter is kept
// by the caller per file, 0 before the first call (resume false); later calls pass resume true.
// A frequency that differs from freqGHz (relative 1e-5) is reported but the matrix is still read.
// The file is read once per run (again when its size or modification time changes) and each call
// starts at its line directly; UseNetworkDataReadCache false makes every call read the file from
// its start instead. Both give the same matrices, counts and error texts.
extern bool UseNetworkDataReadCache;

void ReadNetworkDataFile(const std::string& fileName, bool resume, char kind, PComplexMatrix M, int n,
                         double freqGHz, bool addExtension, int& lineCounter);

} // namespace quelmar

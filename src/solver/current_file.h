// The current-distribution file: the solution vectors (current coefficients of all unknowns) of
// every port excitation at every frequency of a run, so that a reopened project rebuilds its
// network parameters without solving. Fixed 16-byte records of two little-endian doubles: record
// 0 = (N unknowns, 1.0 format version), record 1 = (P ports, results stamp), then one block of N
// records per frequency (ascending) and port (in list order). Also the record codec and the
// bounds-checked reader the other side files (the asymptotic file) share, and TwoDigits of the
// run's time display. Where the run writes the file before the save puts it in place:
// solver/run_outputs.h. Failures are returned as error texts (empty = success); a read-only file
// is read in place, never copied.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "numerics/complex_matrix.h"

namespace quelmar {

// The stamp that ties a current-distribution file to the project saved with it: a random whole
// number in [1, 2^53) kept in the second number of record 1 (exactly representable as a double;
// other writers leave 0 there). The project file names the stamp of the results file it belongs
// to, so that a results file of another run (a stale one left by a failed write or a save cut
// short) is recognised on reopening. 0 = no results file holds the results.
std::uint64_t NewResultsStamp();
// The stamp in the header of a results file; nothing when the file cannot be read or has no
// valid header.
std::optional<std::uint64_t> ReadResultsStamp(const std::string& fileName);

// Appends the n coefficients of v as one block. With started clear the file is created afresh
// (replacing an old one) with its two header records (record 1 carries `ports` and `stamp`); started is then
// set. Only a computed sweep writes (a results-from-file run writes no files, and the run asks its
// environment whether the save box is checked before it writes). On failure errorText :=
// "Unable to save " + fileName and the partial file is removed, so that later calls of the same run fail too
// rather than leave a file whose blocks no longer line up with frequencies and ports.
void SaveCurrentDistribution(const std::string& fileName, bool& started, PComplexArray v, int n, int ports,
                             std::uint64_t stamp, std::string& errorText);

// Reads the next block into v (n coefficients). While CurrentFileHeaderPending is set the header
// is checked first against n, the run's port count `ports` and the stamp the run expects
// (CurrentFileCursor.ExpectedStamp); afterwards reading continues at
// CurrentFileReadPos, which is left after the block just read. v is written only when a whole
// block is present. errorText as the callers show it ("File <name>: invalid version", the
// unmatched-mesh and unmatched-ports texts, "Error encountered while opening <name>" for a short
// file).
void LoadCurrentDistribution(const std::string& fileName, PComplexArray v, std::string& errorText, int n,
                             int ports);

// "07" for 7, "12" for 12, "100" for 100.
std::string TwoDigits(std::uint16_t value);

// Record codec shared by the side files: 16-byte records of two little-endian doubles.
void AppendRecord(std::string& bytes, double a, double b);

// Bounds-checked sequential reader of a side file: every read is checked against the records
// left, so a short or hostile file gives a clean failure, never a read past its end. The file is
// opened read-only and closed on destruction.
class RecordReader {
public:
  RecordReader() = default;
  ~RecordReader();
  RecordReader(const RecordReader&) = delete;
  RecordReader& operator=(const RecordReader&) = delete;

  int Open(const std::string& path); // 0 or an I/O result code
  std::uint64_t RecordsLeft() const { return count_ - pos_; }
  std::uint64_t Position() const { return pos_; }
  // Moves to record r; false (position unchanged) when r lies beyond the end.
  bool Seek(std::uint64_t r);
  // Reads one record; false (nothing consumed) when none is left or the read fails.
  bool Read(double& a, double& b);
  // Reads count records as complex numbers; false (nothing consumed) unless all are there.
  bool Read(Complesso* out, std::uint64_t count);

private:
  std::FILE* file_ = nullptr;
  std::uint64_t count_ = 0;
  std::uint64_t pos_ = 0;
};

// A count stored as a double, truncated towards zero; false for NaN, infinities and values
// outside the range of int.
bool TruncatedCount(double value, int& count);

} // namespace quelmar

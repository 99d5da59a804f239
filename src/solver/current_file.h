// The current-distribution file: the solution vectors (current coefficients of all unknowns) of
// every port excitation at every frequency of a run, so that a reopened project rebuilds its
// network parameters without solving. Fixed 16-byte records of two little-endian doubles: record
// 0 = (N unknowns, 1.0 format version), record 1 = (P ports, 0.0), then one block of N records per
// frequency (ascending) and port (in list order). Also TwoDigits of the run's time display.
// Failures are returned as error texts (empty = success); the files are read through a
// bounds-checked cursor, and a read-only file is read in place, never copied.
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
// short) is recognised on reopening. 0 = no results file holds the store's results.
extern std::uint64_t ResultsFileStamp;
std::uint64_t NewResultsStamp();
// The stamp in the header of a results file; nothing when the file cannot be read or has no
// valid header.
std::optional<std::uint64_t> ReadResultsFileStamp(const std::string& fileName);

// The current-distribution file of the last run while it waits for the project's save (which
// renames it to the project's ".dat"): a hidden file beside the project with a name private to
// this process, so that runs of other projects in the same folder never touch it. Empty when none
// waits. The de-embedding standard files of the run are registered too; every registered file
// that is still there when the process ends (or when the next run starts) is removed.
extern std::string RunCurrentFile;
std::string NewRunCurrentFileName(const std::string& projectFileName);
// The de-embedding standard files of the last run by side (L, R, T, B), waiting for the save like
// RunCurrentFile: hidden private names (".TmpDLY<out>.Y2p.~run…") beside the project, registered
// as run temporaries; empty for a side the run wrote nothing for. RunStandardTemporaryName gives
// the hidden name for the standard file's own name and registers it.
extern std::array<std::string, 4> RunStandardFiles;
// The standard files' own names ("TmpDLY<out>.Y2p"), whose extension carries the port count: the
// hidden name may be shortened to fit the file system's limit.
extern std::array<std::string, 4> RunStandardNames;
std::string RunStandardTemporaryName(const std::string& standardFileName);
void RegisterRunTemporaryFile(const std::string& fileName);
void DiscardRunTemporaryFiles();

// Unattended runs stage their Touchstone outputs: while StageRunOutputs is set, RunOutputName
// gives a hidden private name beside the file (registered as a run temporary) and remembers the
// pair; the project's save publishes them (PublishRunOutputs) before the results file and the
// project, so that a run that fails, or is killed before its save, replaces none of the files
// beside the project. Clear, RunOutputName gives the file's own name.
extern bool StageRunOutputs;
std::string RunOutputName(const std::string& fileName);
struct TStagedRunOutput {
  std::string Staged, Target;
};
const std::vector<TStagedRunOutput>& StagedRunOutputs();
// Renames the staged outputs over their targets in staging order, stopping at the first failure
// (its text goes to `errors`; it and the rest stay staged). Returns whether all went.
bool PublishRunOutputs(std::vector<std::string>& errors);
// Removes the staged files that were not published.
void DiscardStagedRunOutputs();
// Stages the run outputs while it lives; on leaving it removes what was not published and puts
// StageRunOutputs back as it was.
class TRunOutputStaging {
public:
  TRunOutputStaging() : previous_(StageRunOutputs) { StageRunOutputs = true; }
  ~TRunOutputStaging() {
    StageRunOutputs = previous_;
    DiscardStagedRunOutputs();
  }
  TRunOutputStaging(const TRunOutputStaging&) = delete;
  TRunOutputStaging& operator=(const TRunOutputStaging&) = delete;

private:
  bool previous_;
};

// Appends the n coefficients of v as one block. With started clear the file is created afresh
// (replacing an old one) with its two header records (record 1 carries ResultsFileStamp); started is then
// set. Only a computed sweep writes (a results-from-file run writes no files, and the run asks its
// environment whether the save box is checked before it writes). On failure errorText :=
// "Unable to save " + fileName and the partial file is removed, so that later calls of the same run fail too
// rather than leave a file whose blocks no longer line up with frequencies and ports.
void SaveCurrentDistribution(const std::string& fileName, bool& started, PComplexArray v, int n,
                             std::string& errorText);

// Reads the next block into v (n coefficients). While CurrentFileHeaderPending is set the header
// is checked first against n and the editor's port count; afterwards reading continues at
// CurrentFileReadPos, which is left after the block just read. v is written only when a whole
// block is present. errorText as the callers show it ("File <name>: invalid version", the
// unmatched-mesh and unmatched-ports texts, "Error encountered while opening <name>" for a short
// file).
void LoadCurrentDistribution(const std::string& fileName, PComplexArray v, std::string& errorText, int n);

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

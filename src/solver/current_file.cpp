/*
 * Stores blocks of n complex values in a file of 16-byte records, each holding two doubles, and
 * reads them back. Two header records come first: n with version 1, then the port count with the
 * run's stamp. Saving appends one block per call and puts the header before the first. Loading
 * checks the header while CurrentFileHeaderPending is set and afterwards resumes at
 * CurrentFileReadPos, so successive loads walk through the blocks in file order.
 */
#include "solver/current_file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <ctime>
#include <limits>
#include <random>
#include <vector>

#include <unistd.h>

#include "layout/state.h" // MarkProjectModified
#include "platform/files.h"
#include "solver_settings/solver_state.h"

namespace quelmar {

std::uint64_t NewResultsStamp() {
  static std::mt19937_64 gen{std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()) ^
                             static_cast<std::uint64_t>(std::time(nullptr))};
  // The header keeps the stamp as a double, which represents whole numbers below 2^53 exactly, so
  // a saved stamp compares equal when read back.
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 53;
  std::uint64_t stamp = 0;
  while (stamp == 0)
    stamp = gen() % kLimit;
  return stamp;
}

namespace {

constexpr std::uint64_t RecordBytes = 16;

// Shifts put the least significant byte first whatever the host's byte order; GetDouble must
// mirror this.
void PutDouble(std::string& bytes, double value) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  for (int k = 0; k < 8; ++k)
    bytes.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
}

double GetDouble(const unsigned char* p) {
  std::uint64_t bits = 0;
  for (int k = 7; k >= 0; --k)
    bits = (bits << 8) | p[k];
  return std::bit_cast<double>(bits);
}

// A stamp read back from a header: a whole number in [0, 2^53), else nothing.
std::optional<std::uint64_t> StampOf(double value) {
  if (!std::isfinite(value) || value < 0 || value >= 9007199254740992.0 || std::trunc(value) != value)
    return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

} // namespace

void AppendRecord(std::string& bytes, double a, double b) {
  PutDouble(bytes, a);
  PutDouble(bytes, b);
}

// Truncates toward zero, so 3.9 gives 3 and -0.5 gives 0. The range is tested before the cast
// because converting an out-of-range double to int is undefined. On false, count keeps its old
// value.
bool TruncatedCount(double value, int& count) {
  if (!std::isfinite(value)) return false;
  const double t = std::trunc(value);
  if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max()) return false;
  count = static_cast<int>(t);
  return true;
}

RecordReader::~RecordReader() {
  if (file_ != nullptr) std::fclose(file_);
}

int RecordReader::Open(const std::string& path) {
  // Only a regular file has a size to check counts against (not a folder, a pipe or a device).
  int code = 0;
  const int fd = OpenRegularFileForReading(path, code);
  if (fd < 0) return code;
  // Once this succeeds the stream owns fd and the destructor closes both; on failure fd must be
  // closed here.
  file_ = ::fdopen(fd, "rb");
  if (file_ == nullptr) {
    ::close(fd);
    return IOResultFromErrno(errno);
  }
  if (std::fseek(file_, 0, SEEK_END) != 0) return IOResultFromErrno(errno);
  const long size = std::ftell(file_);
  if (size < 0 || std::fseek(file_, 0, SEEK_SET) != 0) return IOResultFromErrno(errno);
  count_ = static_cast<std::uint64_t>(size) / RecordBytes; // a trailing partial record is ignored
  pos_ = 0;
  return IoCode::kOk;
}

// r == count_ is accepted: it is the end position, where a load that consumed the last block
// leaves off.
bool RecordReader::Seek(std::uint64_t r) {
  if (file_ == nullptr || r > count_) return false;
  if (std::fseek(file_, static_cast<long>(r * RecordBytes), SEEK_SET) != 0) return false;
  pos_ = r;
  return true;
}

bool RecordReader::Read(double& a, double& b) {
  if (file_ == nullptr || RecordsLeft() < 1) return false;
  unsigned char buf[RecordBytes];
  if (std::fread(buf, 1, RecordBytes, file_) != RecordBytes) {
    // A short read may have moved the stream, so it is put back to match pos_; a and b are still
    // untouched.
    Seek(pos_);
    return false;
  }
  a = GetDouble(buf);
  b = GetDouble(buf + 8);
  ++pos_;
  return true;
}

// Reads through a 256-record buffer, so 600 records take chunks of 256, 256 and 88. A count beyond
// the records left fails before out is touched. After a failed chunk the position returns to the
// start, but out may already hold earlier chunks.
bool RecordReader::Read(Complesso* out, std::uint64_t count) {
  if (file_ == nullptr || RecordsLeft() < count) return false;
  const std::uint64_t start = pos_;
  unsigned char buf[RecordBytes * 256];
  std::uint64_t done = 0;
  while (done < count) {
    const std::uint64_t chunk = std::min<std::uint64_t>(count - done, 256);
    if (std::fread(buf, RecordBytes, chunk, file_) != chunk) {
      Seek(start);
      return false;
    }
    for (std::uint64_t k = 0; k < chunk; ++k)
      out[done + k] = Complesso{GetDouble(buf + RecordBytes * k), GetDouble(buf + RecordBytes * k + 8)};
    done += chunk;
  }
  pos_ += count;
  return true;
}

std::optional<std::uint64_t> ReadResultsStamp(const std::string& fileName) {
  RecordReader reader;
  double a = 0, b = 0;
  // The second read overwrites the first header record's values, leaving the stamp in b.
  if (reader.Open(fileName) != IoCode::kOk || !reader.Read(a, b) || !reader.Read(a, b)) return std::nullopt;
  return StampOf(b);
}

void SaveCurrentDistribution(const std::string& fileName, bool& started, PComplexArray v, int n, int ports,
                             std::uint64_t stamp, std::string& errorText) {
  MarkProjectModified();

  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(n > 0 ? n + 2 : 2) * RecordBytes);
  // Appended to this run's file; a file lost after an earlier failure is not recreated, so that
  // later blocks never pass for the first ones.
  bool usable = started ? FileExists(fileName) : (DeleteFile(fileName), true);
  if (!started) {
    AppendRecord(bytes, static_cast<double>(n), 1.0);
    AppendRecord(bytes, static_cast<double>(ports), static_cast<double>(stamp));
  }
  for (int k = 0; k < n; ++k)
    AppendRecord(bytes, v[k].Re, v[k].Im);

  // A failed write removes the whole file, so no truncated block stays behind for a later load.
  if (!usable || AppendToPrivateFile(fileName, bytes, !started) != 0) {
    errorText = "Unable to save " + fileName;
    DeleteFile(fileName);
  }
  // Set even after a failure: the next call then finds the file absent and reports an error, where
  // a fresh start would write a header in front of a later block.
  started = true;
}

void LoadCurrentDistribution(const std::string& fileName, PComplexArray v, std::string& errorText, int n,
                             int ports) {
  RecordReader reader;
  const int code = reader.Open(fileName);
  if (code != IoCode::kOk) {
    errorText = "File " + fileName + " error: " + IOErrorMessage(code);
    CurrentFileHeaderPending = false;
    return;
  }

  bool ioError = false;
  // A header mismatch only sets errorText: the block is still read into v and the position still
  // advances, so the outcome has to be judged by errorText. If both header records mismatch, the
  // message of the second replaces that of the first.
  if (CurrentFileHeaderPending) {
    double a = 0, b = 0;
    int value = 0;
    if (!reader.Read(a, b)) {
      ioError = true;
    } else if (!TruncatedCount(b, value) || value != 1) {
      errorText = "File " + fileName + ": invalid version";
    } else if (!TruncatedCount(a, value) || value != n) {
      errorText = "File " + fileName + ": data are not correctly linked to the KVX file; unmatched mesh";
    }
    if (!ioError && reader.Read(a, b)) {
      if (!TruncatedCount(a, value) || value < 0 || value != ports)
        errorText =
            "File " + fileName + ": data are not correctly linked to the KVX file; unmatched num. ports";
      else if (StampOf(b) != CurrentFileCursor.ExpectedStamp)
        // Same mesh and ports, but written by another run than the one the project was saved with.
        errorText = "File " + fileName +
                    ": data are not correctly linked to the KVX file; the results belong to another run";
    } else {
      ioError = true;
    }
  } else if (CurrentFileReadPos < 0 || !reader.Seek(static_cast<std::uint64_t>(CurrentFileReadPos))) {
    ioError = true;
  }

  if (!ioError && (n < 0 || !reader.Read(v, static_cast<std::uint64_t>(n)))) ioError = true;
  // The read position is kept as an int: a file beyond that many records cannot be continued.
  if (reader.Position() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) ioError = true;
  if (ioError) {
    if (errorText.empty()) errorText = "Error encountered while opening " + fileName;
  } else {
    // Counted in records, header included: with n = 10 the first load leaves 12 and the second 22.
    // After a read error the old position stays.
    CurrentFileReadPos = static_cast<int>(reader.Position());
  }
  CurrentFileHeaderPending = false;
}

// Pads a single digit only: 7 gives "07", while 123 stays "123".
std::string TwoDigits(std::uint16_t value) {
  std::string s = std::to_string(value);
  return s.size() == 1 ? "0" + s : s;
}

} // namespace quelmar

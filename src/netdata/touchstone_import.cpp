#include "netdata/touchstone_import.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <exception>
#include <numbers>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "netdata/net_conversions.h"
#include "netdata/network_store.h"
#include "netdata/touchstone_text.h"
#include "numerics/scalar_helpers.h"
#include "platform/files.h"
#include "platform/number_text.h"

namespace quelmar {

namespace {

enum class NumberFormat { RI, MA, DB };
enum class ParamKind { Y, Z, S };

struct OptionLine {
  double unitFactor = 1.0; // file frequency unit to GHz
  ParamKind kind = ParamKind::S;
  NumberFormat format = NumberFormat::MA;
  double reference = 50.0; // [ohm]
};

// Text of a failed open, as the run-time words its I/O result code.
std::string OpenErrorText(int err) {
  return IOErrorMessage(IOResultFromErrno(err));
}

// A number as Pascal's Read takes it from a word: the whole word, "." as separator.
bool NumberOfWord(std::string_view word, double& value) {
  return !word.empty() && Val(word, value) == 0;
}

std::string UpperCased(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The port count between the extension's letter and its last character; 0 when invalid.
int PortCountOfExtension(const std::string& ext) {
  const std::string digits = ext.substr(2, ext.size() - 3);
  if (digits.empty() || digits.size() > 4) return 0;
  int p = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    p = p * 10 + (c - '0');
  }
  return p <= MaxTouchstonePorts ? p : 0;
}

// Checks the option line's items in order; every failing check replaces the error, so the
// last one is reported.
void CheckOptions(const std::string& unit, const std::string& param, const std::string& format,
                  const std::string& reference, OptionLine& opt, std::string& error) {
  if (unit == "GHZ")
    opt.unitFactor = 1.0;
  else if (unit == "MHZ")
    opt.unitFactor = 0.001;
  else if (unit == "KHZ")
    opt.unitFactor = 1e-6;
  else if (unit == "HZ")
    opt.unitFactor = 1e-9;
  else if (unit == "THZ")
    opt.unitFactor = 1000.0;
  else
    error = "Invalid format: unknown parameter " + unit;

  if (param == "Y")
    opt.kind = ParamKind::Y;
  else if (param == "Z")
    opt.kind = ParamKind::Z;
  else if (param == "S")
    opt.kind = ParamKind::S;
  else
    error = "Unable to handle parameter format " + param;

  if (format == "MA")
    opt.format = NumberFormat::MA;
  else if (format == "RI")
    opt.format = NumberFormat::RI;
  else if (format == "DB")
    opt.format = NumberFormat::DB;
  else
    error = "Invalid format: unknown parameter " + format;

  if (!TryStrToFloat(reference, opt.reference)) error = "Invalid format: unknown parameter " + reference;
}

bool IsSeparator(char c) {
  return static_cast<unsigned char>(c) <= ' ';
}

// Skips blanks, tabs and line ends; false at the end of the data.
bool SkipSeparators(TouchstoneCursor& file) {
  while (!file.AtEnd()) {
    if (!IsSeparator(file.Peek())) return true;
    file.Get();
  }
  return false;
}

std::string ReadWord(TouchstoneCursor& file) {
  std::string word;
  while (!file.AtEnd() && !IsSeparator(file.Peek()))
    word.push_back(file.Get());
  return word;
}

// Drops the rest of the current line and its line end (CR, LF or CR LF).
void DropRestOfLine(TouchstoneCursor& file) {
  while (!file.AtEnd()) {
    const char c = file.Get();
    if (c == '\n') return;
    if (c == '\r') {
      if (!file.AtEnd() && file.Peek() == '\n') file.Get();
      return;
    }
  }
}

// Reads the next number of a point; a "!" word starts a comment that runs to the line end.
// False when the data ends or a word is not a number.
bool ReadPointNumber(TouchstoneCursor& file, double& value) {
  for (;;) {
    if (!SkipSeparators(file)) return false;
    if (file.Peek() == '!') {
      DropRestOfLine(file);
      continue;
    }
    return NumberOfWord(ReadWord(file), value);
  }
}

Complesso EntryOf(double a, double b, NumberFormat format) {
  constexpr double degree = std::numbers::pi / 180.0;
  Complesso x;
  switch (format) {
  case NumberFormat::RI:
    x = {a, b};
    break;
  case NumberFormat::MA:
    INVpr(a, b * degree, x);
    break;
  case NumberFormat::DB:
    INVpr(RealPower(10.0, a / 20.0), b * degree, x); // 20 log10 magnitude
    break;
  }
  return x;
}

bool AllFinite(const OwnedComplexMatrix& M, int p) {
  for (int i = 0; i < p; ++i)
    for (int j = 0; j < p; ++j)
      if (!std::isfinite(M[i][j].Re) || !std::isfinite(M[i][j].Im)) return false;
  return true;
}

// Turns one point's matrix into admittances. Version-1 Y and Z data are normalised to the
// reference resistance R, S data are referred to it.
void ToAdmittance(OwnedComplexMatrix& M, int p, const OptionLine& opt, std::string& error) {
  const double R = opt.reference;
  switch (opt.kind) {
  case ParamKind::Y:
    for (int i = 0; i < p; ++i)
      for (int j = 0; j < p; ++j)
        CRDIV(M[i][j], R, M[i][j]);
    break;
  case ParamKind::Z: {
    for (int i = 0; i < p; ++i)
      for (int j = 0; j < p; ++j)
        CRMULT(M[i][j], R, M[i][j]);
    std::uint8_t err = 0;
    PComplexMatrix m = M.Get();
    ComplexMatrixInverse(p, m, m, err);
    if (err != 0) error = "Error while converting Z to Y: singular Matrix";
    break;
  }
  case ParamKind::S: {
    OwnedComplexMatrix work = OwnedComplexMatrix::CopyOf(M.Get(), p, p);
    PComplexMatrix y = M.Get();
    ConvertSToY(y, work.Get(), p, Complesso{R, 0.0});
    break;
  }
  }
  if (error.empty() && !AllFinite(M, p)) error = "Wrong file format";
}

// Reads the points that follow the option line into matrices and frequencies.
void ReadPoints(TouchstoneCursor& file, int p, const OptionLine& opt, MatrixList& matrices,
                std::vector<double>& frequencies, std::string& error) {
  const int pairs = p * p;
  std::vector<double> numbers;
  while (error.empty()) {
    if (!SkipSeparators(file)) break; // only blanks and line ends were left
    double x = 0.0;
    // Comment lines, text lines and negative numbers in a frequency position are skipped.
    if (!NumberOfWord(ReadWord(file), x) || x < 0) {
      DropRestOfLine(file);
      continue;
    }
    // A two-port file may end with a block of noise parameters (five numbers a line); it begins
    // where the frequency no longer rises, and the network data end there.
    if (p == 2 && !frequencies.empty() && x * opt.unitFactor <= frequencies.back()) break;
    numbers.clear();
    for (int k = 0; k < 2 * pairs; ++k) {
      double v = 0.0;
      if (!ReadPointNumber(file, v)) {
        // A word that is not a number or a point cut short by the end of the file: the
        // point would be filled with values that are not in the file.
        error = "Wrong file format";
        return;
      }
      numbers.push_back(v);
    }
    OwnedComplexMatrix M(p, p);
    for (int q = 0; q < pairs; ++q) {
      int i = q / p, j = q % p;
      if (p == 2) std::swap(i, j); // two-port files list 11, 21, 12, 22
      M[i][j] = EntryOf(numbers[2 * static_cast<std::size_t>(q)],
                        numbers[2 * static_cast<std::size_t>(q) + 1], opt.format);
    }
    ToAdmittance(M, p, opt, error);
    if (!error.empty()) return;
    frequencies.push_back(x * opt.unitFactor);
    matrices.push_back(std::move(M));
  }
}

struct FileHandle {
  int fd = -1;
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

// The port count the name's extension gives, or 0 with the refusal in errorString.
int PortsOfName(const std::string& FileName, std::string& errorString) {
  // The extension with its dot, as it follows the last dot of the name without folder.
  const std::string ext = ExtractFileExt(FileName);
  if (ext == "." || ext.size() < 4) {
    errorString = "The file needs a standard extension, e.g. \".s2p\" etc.";
    return 0;
  }
  const int p = PortCountOfExtension(ext);
  if (p < 1) errorString = "Invalid port number";
  return std::max(p, 0);
}

// Reads the open file (p ports) into a new data set named after FileName.
void ReadOpenFile(int fd, int p, const std::string& FileName, std::string& errorString) {
  TouchstoneCursor cursor(fd);
  std::string line = "!";
  while ((line.empty() || line[0] == '!' || line[0] == ' ') && !cursor.AtEnd())
    ReadTouchstoneDataLine(cursor, line);
  if (line.empty() || line[0] != '#') {
    errorString = "Invalid file format";
    return;
  }

  std::string unit, param, format, rword, reference;
  ParseTouchstoneOptionLine(line, unit, param, format, rword, reference, errorString);
  OptionLine opt;
  if (errorString.empty()) CheckOptions(unit, param, format, reference, opt, errorString);
  if (cursor.IoError()) errorString = "Invalid file format";

  MatrixList matrices;
  std::vector<double> frequencies;
  if (errorString.empty()) ReadPoints(cursor, p, opt, matrices, frequencies, errorString);
  if (errorString.empty() && cursor.IoError()) errorString = "Invalid file format";
  if (!errorString.empty()) return;
  AppendDataSet(std::move(matrices), std::move(frequencies), p, UpperCased(ExtractFileName(FileName)));
}

void LoadFile(const std::string& FileName, std::string& errorString) {
  errorString.clear();
  const int p = PortsOfName(FileName, errorString);
  if (p == 0) {
    // A refused name reads nothing, so nothing is opened (a FIFO would wait for a writer); only
    // a path that cannot be reached at all replaces the refusal by its own message.
    if (::access(FileName.c_str(), R_OK) != 0) errorString = OpenErrorText(errno);
    return;
  }
  FileHandle file;
  int code = 0;
  file.fd = OpenRegularFileForReading(FileName, code, MaxTouchstoneFileBytes);
  if (file.fd < 0) {
    errorString = IOErrorMessage(code);
    return;
  }
  ReadOpenFile(file.fd, p, FileName, errorString);
}

void LoadOpenFile(int fd, int openCode, const std::string& FileName, std::string& errorString) {
  FileHandle file;
  file.fd = fd;
  errorString.clear();
  const int p = PortsOfName(FileName, errorString);
  // As for a path: a file that cannot be reached says so, whatever its name; one that is there
  // but no regular file or too large is refused by its name first.
  const bool reached = openCode == IoCode::kAccessDenied || openCode == IoCode::kFileTooLarge;
  if (fd < 0 && (p > 0 || !reached)) {
    errorString = IOErrorMessage(openCode);
    return;
  }
  if (p == 0) return;
  ReadOpenFile(file.fd, p, FileName, errorString);
}

} // namespace

void LoadNetMatrixFromFile(const std::string& FileName, std::string& errorString) {
  try {
    LoadFile(FileName, errorString);
  } catch (const std::exception&) {
    // Out of memory for a huge file, for instance: the store is unchanged.
    errorString = "Wrong file format";
  }
}

void LoadNetMatrixFromOpenFile(int fd, int openCode, const std::string& FileName, std::string& errorString) {
  try {
    LoadOpenFile(fd, openCode, FileName, errorString);
  } catch (const std::exception&) {
    errorString = "Wrong file format";
  }
}

} // namespace quelmar

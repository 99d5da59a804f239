// The GDSII stream encoding: record headers, 2- and 4-byte big-endian integers, excess-64
// base-16 reals, six-number dates and zero-padded texts, read through a cursor that checks
// every length against the bytes left and written into a growing byte string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cadexchange/gdsii_library.h"

namespace quelmar {

// Record type codes: record type x 256 + data type.
namespace GdsRecord {
constexpr std::uint16_t HEADER = 0x0002, BGNLIB = 0x0102, LIBNAME = 0x0206, UNITS = 0x0305, ENDLIB = 0x0400,
                        BGNSTR = 0x0502, STRNAME = 0x0606, ENDSTR = 0x0700, BOUNDARY = 0x0800, PATH = 0x0900,
                        SREF = 0x0A00, AREF = 0x0B00, TEXT = 0x0C00, LAYER = 0x0D02, DATATYPE = 0x0E02,
                        WIDTH = 0x0F03, XY = 0x1003, ENDEL = 0x1100, SNAME = 0x1206, COLROW = 0x1302,
                        TEXTTYPE = 0x1602, PRESENTATION = 0x1701, STRING = 0x1906, STRANS = 0x1A01,
                        MAG = 0x1B05, ANGLE = 0x1C05, REFLIBS = 0x1F06, FONTS = 0x2006, PATHTYPE = 0x2102,
                        GENERATIONS = 0x2202, ATTRTABLE = 0x2306, ELFLAGS = 0x2601, BOX = 0x2D00,
                        BOXTYPE = 0x2E02, PLEX = 0x2F03, BGNEXTN = 0x3003, ENDEXTN = 0x3103, FORMAT = 0x3602,
                        MASK = 0x3706;
} // namespace GdsRecord

// The platform's text for data that ends before a record does.
inline constexpr const char* kReadBeyondEnd = "Read beyond end of file";

// A read past the end of the data (or of a record's payload).
class GdsTruncated : public std::runtime_error {
public:
  GdsTruncated() : std::runtime_error(kReadBeyondEnd) {}
};

class GdsCursor {
public:
  explicit GdsCursor(std::string_view bytes) : data_(bytes) {}
  std::size_t Position() const { return pos_; }
  std::size_t Left() const { return data_.size() - pos_; }
  bool AtEnd() const { return pos_ >= data_.size(); }

  std::uint8_t Byte();
  std::uint16_t ReadInt2();
  std::int32_t ReadInt4();
  double ReadReal8();
  GdsDateTime ReadDate(); // an invalid date reads as now
  std::string ReadText(std::size_t n);
  std::string ReadNameField(std::size_t n);
  void Skip(std::size_t n);
  // The next n bytes as a view of their own (a record's payload), consumed here.
  std::string_view Take(std::size_t n);
  void Seek(std::size_t position) { pos_ = position < data_.size() ? position : data_.size(); }

private:
  void Need(std::size_t n) const {
    if (n > Left()) throw GdsTruncated();
  }
  std::string_view data_;
  std::size_t pos_ = 0;
};

// One record: its type code, its length with the 4-byte header, and its payload, which stays
// valid until the stream is asked for the next record.
struct GdsRecordView {
  std::uint16_t code = 0;
  std::size_t length = 0;
  std::string_view payload;
};

// The records of a stream one at a time, from bytes in memory or read from an open file as they
// are needed: a record is at most 65535 bytes, so a file is never held whole, and the reading
// stops at the first record that cannot be taken. A header announcing fewer than its own four
// bytes is refused; data that ends inside a record raises GdsTruncated; a failed read raises
// std::runtime_error with the platform's text.
class GdsRecordStream {
public:
  explicit GdsRecordStream(std::string_view bytes) : data_(bytes) {}
  explicit GdsRecordStream(int fd) : fd_(fd) {}
  // Bytes of the stream consumed so far.
  std::size_t Position() const { return consumed_; }
  bool AtEnd();
  GdsRecordView Next();
  // The type code of the next record without consuming it; nothing at the end of the data.
  std::optional<std::uint16_t> PeekCode();

private:
  // At least n unconsumed bytes are at hand; false when the data ends first.
  bool Ensure(std::size_t n);
  std::string_view data_; // memory: the whole stream; file: the window buffered from it
  std::string buffer_;
  std::size_t head_ = 0; // index of the next unconsumed byte in data_
  std::size_t consumed_ = 0;
  int fd_ = -1;
  bool eof_ = false;
};

// Excess-64 base-16 real: sign bit, 7-bit exponent, 56-bit binary fraction.
double GdsRealFromBytes(const std::uint8_t bytes[8]);

class GdsWriter {
public:
  void RecordHeader(std::size_t length, std::uint16_t code);
  void Int2(int value) { Put16(static_cast<std::uint16_t>(value & 0xFFFF)); }
  void Int4(std::int32_t value);
  void Date(const GdsDateTime& d);
  // A whole text record: header, the characters' low bytes, a zero byte to even length.
  void TextRecord(std::uint16_t code, std::string_view text);
  void Units();
  std::string& Bytes() { return out_; }

private:
  void Put16(std::uint16_t v);
  std::string out_;
};

constexpr std::size_t EvenLength(std::size_t n) {
  return (n + 1) & ~std::size_t{1};
}

} // namespace quelmar

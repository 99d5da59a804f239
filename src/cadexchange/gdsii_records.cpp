/*
 * Decodes and encodes GDSII stream data. The record stream frames one record at a time, from
 * memory or from a file buffered in chunks, and its payload can then be read through a cursor that
 * checks the bytes left before it moves. The writer appends the same fields to a byte string. Next
 * and PeekCode rely on Ensure to bring bytes within reach; a refill rewrites the buffer, so a file
 * record's payload has to be used before the stream is asked for more.
 */
#include "cadexchange/gdsii_records.h"

#include <chrono>
#include <cmath>
#include <ctime>

#include <cerrno>
#include <unistd.h>

#include "numerics/scalar_helpers.h"
#include "platform/files.h"

namespace quelmar {

GdsDateTime GdsNow() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&t, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

bool IsValidGdsDate(const GdsDateTime& d) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12) return false;
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  // The month was checked above, so the index stays inside the table. 29 February passes for 2000
  // but not for 1900.
  const int monthDays = days[d.month - 1] + (d.month == 2 && leap ? 1 : 0);
  return d.day >= 1 && d.day <= monthDays && d.hour >= 0 && d.hour < 24 && d.minute >= 0 && d.minute < 60 &&
         d.second >= 0 && d.second < 60;
}

std::uint8_t GdsCursor::Byte() {
  Need(1);
  return static_cast<std::uint8_t>(data_[pos_++]);
}

std::uint16_t GdsCursor::ReadInt2() {
  Need(2);
  const auto hi = static_cast<std::uint8_t>(data_[pos_]);
  const auto lo = static_cast<std::uint8_t>(data_[pos_ + 1]);
  pos_ += 2;
  return static_cast<std::uint16_t>(hi << 8 | lo);
}

std::int32_t GdsCursor::ReadInt4() {
  // Separate statements fix the order, high half first. Joining unsigned halves avoids signed
  // overflow: FF FF FF FE gives -2.
  const std::uint32_t hi = ReadInt2();
  const std::uint32_t lo = ReadInt2();
  return static_cast<std::int32_t>(hi << 16 | lo);
}

double GdsRealFromBytes(const std::uint8_t b[8]) {
  // value = +-m * 16^(e - 64), m the 56-bit fraction of the last seven bytes.
  double mantissa = 0;
  // Going from the last byte to the first divides b[1] by 256 once and b[7] seven times. Bytes 41
  // 10 followed by zeros give 16/256 = 0.0625, exponent 65 - 64 = 1, and so the value 1.
  for (int i = 7; i >= 1; --i)
    mantissa = (mantissa + b[i]) / 256.0;
  const int exponent = (b[0] & 0x7F) - 64;
  const double value = mantissa * RealPower(16.0, exponent);
  return (b[0] & 0x80) ? -value : value;
}

double GdsCursor::ReadReal8() {
  Need(8);
  std::uint8_t b[8];
  for (auto& v : b)
    v = static_cast<std::uint8_t>(data_[pos_++]);
  return GdsRealFromBytes(b);
}

GdsDateTime GdsCursor::ReadDate() {
  GdsDateTime d;
  d.year = ReadInt2();
  d.month = ReadInt2();
  d.day = ReadInt2();
  d.hour = ReadInt2();
  d.minute = ReadInt2();
  d.second = ReadInt2();
  // The twelve bytes are consumed either way, so a bad date such as month 0 does not shift the
  // fields after it.
  return IsValidGdsDate(d) ? d : GdsNow();
}

std::string GdsCursor::ReadText(std::size_t n) {
  Need(n);
  std::string text(data_.substr(pos_, n));
  pos_ += n;
  // The zero byte that pads an odd-length text is not part of it.
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// Drops zero bytes wherever they stand in the field, whereas ReadText strips just one at the end;
// the position still moves by the full n.
std::string GdsCursor::ReadNameField(std::size_t n) {
  Need(n);
  std::string text;
  for (char c : data_.substr(pos_, n))
    if (c != '\0') text.push_back(c);
  pos_ += n;
  return text;
}

std::string_view GdsCursor::Take(std::size_t n) {
  Need(n);
  const std::string_view view = data_.substr(pos_, n);
  pos_ += n;
  return view;
}

void GdsCursor::Skip(std::size_t n) {
  Need(n);
  pos_ += n;
}

bool GdsRecordStream::Ensure(std::size_t n) {
  if (data_.size() - head_ >= n) return true;
  if (fd_ < 0 || eof_) return false;
  // Keep only what is not consumed yet, then read until n bytes are at hand.
  buffer_.erase(0, head_);
  head_ = 0;
  constexpr std::size_t kChunk = 1 << 16;
  while (buffer_.size() < n && !eof_) {
    const std::size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    const ssize_t got = ::read(fd_, buffer_.data() + old, kChunk);
    if (got < 0 && errno == EINTR) {
      buffer_.resize(old);
      continue;
    }
    if (got < 0) {
      buffer_.resize(old);
      throw std::runtime_error(IOErrorMessage(IOResultFromErrno(errno)));
    }
    buffer_.resize(old + static_cast<std::size_t>(got));
    eof_ = got == 0;
  }
  // The erase and resizes may have moved the characters, so the view has to be set again before
  // head_ indexes it.
  data_ = buffer_;
  return buffer_.size() >= n;
}

bool GdsRecordStream::AtEnd() {
  return !Ensure(1);
}

std::optional<std::uint16_t> GdsRecordStream::PeekCode() {
  // With one to three stray bytes left this gives nothing and Next throws, although AtEnd is still
  // false.
  if (!Ensure(4)) return std::nullopt;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(data_[head_ + 2]) << 8 |
                                    static_cast<std::uint8_t>(data_[head_ + 3]));
}

GdsRecordView GdsRecordStream::Next() {
  if (!Ensure(4)) throw GdsTruncated();
  GdsCursor header(data_.substr(head_, 4));
  GdsRecordView r;
  r.length = header.ReadInt2();
  r.code = header.ReadInt2();
  // A length below the header's own four bytes would never advance the reading.
  if (r.length < 4)
    throw GDSII_read_exception("Wrong file format: record length " + std::to_string(r.length) +
                                   " is too short",
                               static_cast<long long>(consumed_ + 4));
  if (!Ensure(r.length)) {
    // Consuming the rest before throwing leaves Position() at the end of the data and AtEnd() true
    // for a caller that catches this.
    consumed_ += data_.size() - head_;
    head_ = data_.size();
    throw GdsTruncated();
  }
  r.payload = data_.substr(head_ + 4, r.length - 4);
  head_ += r.length;
  consumed_ += r.length;
  return r;
}

void GdsWriter::Put16(std::uint16_t v) {
  out_.push_back(static_cast<char>(v >> 8));
  out_.push_back(static_cast<char>(v & 0xFF));
}

// The length includes these four header bytes and must match what the caller appends next; only
// the 16-bit limit is checked here.
void GdsWriter::RecordHeader(std::size_t length, std::uint16_t code) {
  if (length > 0xFFFF) throw CadFileError("GDSII record too long (" + std::to_string(length) + " bytes)");
  Put16(static_cast<std::uint16_t>(length));
  Put16(code);
}

void GdsWriter::Int4(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  Put16(static_cast<std::uint16_t>(u >> 16));
  Put16(static_cast<std::uint16_t>(u & 0xFFFF));
}

void GdsWriter::Date(const GdsDateTime& d) {
  for (int v : {d.year, d.month, d.day, d.hour, d.minute, d.second})
    Int2(v);
}

void GdsWriter::TextRecord(std::uint16_t code, std::string_view text) {
  // Three characters give EvenLength(7) = 8: four header bytes, the text and the zero added below.
  RecordHeader(EvenLength(text.size() + 4), code);
  out_.append(text);
  if (text.size() % 2) out_.push_back('\0');
}

void GdsWriter::Units() {
  // 0.001 user units and 1e-9 m per database unit: the layout is always written in nanometres.
  static const unsigned char units[16] = {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xF0,
                                          0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x50};
  out_.append(reinterpret_cast<const char*>(units), sizeof units);
}

} // namespace quelmar

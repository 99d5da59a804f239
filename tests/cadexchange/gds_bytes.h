// Builds GDSII stream bytes record by record for the reader's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace quelmar::test {

class GdsBytes {
public:
  // A record: header with the length of the payload + 4, then the payload as given.
  GdsBytes& Rec(std::uint16_t code, const std::string& payload = {}) {
    Put16(static_cast<std::uint16_t>(payload.size() + 4));
    Put16(code);
    bytes += payload;
    return *this;
  }
  GdsBytes& Int2(std::uint16_t code, std::initializer_list<int> values) {
    std::string p;
    for (int v : values)
      Append16(p, static_cast<std::uint16_t>(v));
    return Rec(code, p);
  }
  GdsBytes& Int4(std::uint16_t code, std::initializer_list<std::int32_t> values) {
    std::string p;
    for (std::int32_t v : values) {
      Append16(p, static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16));
      Append16(p, static_cast<std::uint16_t>(v & 0xFFFF));
    }
    return Rec(code, p);
  }
  GdsBytes& Text(std::uint16_t code, const std::string& text) {
    return Rec(code, text.size() % 2 ? text + std::string(1, '\0') : text);
  }
  // HEADER, BGNLIB with zero dates, LIBNAME "LIB", UNITS 1e-3 / 1e-9.
  GdsBytes& Library() {
    Int2(0x0002, {600});
    Int2(0x0102, {2024, 1, 2, 3, 4, 5, 2024, 1, 2, 3, 4, 5});
    Text(0x0206, "LIB");
    return Rec(0x0305, std::string("\x3E\x41\x89\x37\x4B\xC6\xA7\xF0\x39\x44\xB8\x2F\xA0\x9B\x5A\x50", 16));
  }
  GdsBytes& Structure(const std::string& name) {
    Int2(0x0502, {2024, 1, 2, 3, 4, 5, 2024, 1, 2, 3, 4, 5});
    return Text(0x0606, name);
  }
  GdsBytes& Boundary(int layer, std::initializer_list<std::int32_t> xy) {
    Rec(0x0800).Int2(0x0D02, {layer}).Int2(0x0E02, {0}).Int4(0x1003, xy);
    return Rec(0x1100);
  }
  std::string bytes;

private:
  static void Append16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v >> 8));
    s.push_back(static_cast<char>(v & 0xFF));
  }
  void Put16(std::uint16_t v) { Append16(bytes, v); }
};

} // namespace quelmar::test

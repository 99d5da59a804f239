// 64-bit FNV-1a: a fast, stable sum of bytes for telling contents apart (never for security).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace quelmar {

class TFnv1a {
public:
  void Add(std::string_view bytes) {
    for (char c : bytes) {
      h_ ^= static_cast<unsigned char>(c);
      h_ *= 1099511628211ull;
    }
  }
  // The object representation of a plain value (a number, a flag, an array of them).
  template <class T>
  requires std::is_trivially_copyable_v<T>
  void AddValue(const T& v) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &v, sizeof(T));
    Add(std::string_view(bytes, sizeof(T)));
  }
  std::uint64_t Value() const { return h_; }

private:
  std::uint64_t h_ = 14695981039346656037ull;
};

inline std::uint64_t Fnv1a(std::string_view bytes) {
  TFnv1a h;
  h.Add(bytes);
  return h.Value();
}

// A sum as 16 lowercase hexadecimal digits, the most significant first.
inline std::string Hex16(std::uint64_t sum) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, sum >>= 4)
    text[static_cast<std::size_t>(i)] = kHex[sum & 15];
  return text;
}

} // namespace quelmar

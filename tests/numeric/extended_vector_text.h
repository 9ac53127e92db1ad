// The text of the extended arithmetic's test vectors, written by the
// generator on an x86-64 machine and read back by the vector test on any
// machine. One vector a line, fields apart by one space:
//
//   operation operand... result flags
//
// all in upper-case hexadecimal: an extended value as its sign-and-exponent
// word, a colon and its significand (3FFF:8000000000000000 is 1), a double
// in 16 digits, a single in 8, a 64-bit integer in 16 (two's complement),
// the sticky flags in 2 (in the order of the x87 status word). A comparison
// has no flags; its result is one of less, equal, greater, unordered.
// Lines starting with # are comments.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "numeric/extended.h"

namespace tilekml::vector_text {

inline std::string hex(std::uint64_t value, int digits) {
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 0xF];
  return text;
}

inline std::string extended(Extended v) { return hex(v.signExp, 4) + ":" + hex(v.signif, 16); }

inline std::string flags(std::uint8_t f) { return hex(f, 2); }

inline const char* ordering(Ordering o) {
  switch (o) {
    case Ordering::Less:
      return "less";
    case Ordering::Equal:
      return "equal";
    case Ordering::Greater:
      return "greater";
    default:
      return "unordered";
  }
}

// Exactly `digits` hexadecimal digits, or false.
inline bool readHex(std::string_view text, int digits, std::uint64_t& value) {
  if (text.size() != static_cast<std::size_t>(digits)) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc{} && end == text.data() + text.size();
}

inline bool readExtended(std::string_view text, Extended& v) {
  std::uint64_t signExp = 0;
  if (text.size() != 21 || text[4] != ':' || !readHex(text.substr(0, 4), 4, signExp) ||
      !readHex(text.substr(5), 16, v.signif))
    return false;
  v.signExp = static_cast<std::uint16_t>(signExp);
  return true;
}

}  // namespace tilekml::vector_text

// Code page 932 (Shift-JIS), the encoding of every text inside the tool:
// how long a character is, told from its first byte. A trail byte may look
// like a lead byte, so character starts are only known by walking a text
// from its start.
#pragma once

#include <cstdint>

namespace tilekml {

// Lead bytes of a two-byte character of code page 932.
constexpr bool isLeadByte(std::uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Size of a character in bytes, from its first byte.
constexpr int characterSize(std::uint8_t first) { return isLeadByte(first) ? 2 : 1; }

// Cells a character takes on the console: one per byte.
constexpr int cellWidth(std::uint8_t first) { return characterSize(first); }

}  // namespace tilekml

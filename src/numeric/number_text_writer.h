// The number text written into a caller's buffer: the core of formatNumber,
// for callers that keep their own bytes (and for measuring it without the
// cost of a std::string).
#pragma once

#include <cstddef>

namespace tilekml {

// The longest number text: sign, fifteen digits, ".", "D", sign, three
// exponent digits.
inline constexpr std::size_t NUMBER_TEXT_MAX_BYTES = 22;

// Writes the number text of x into out (room for NUMBER_TEXT_MAX_BYTES)
// and returns its length. The bytes of out past that length may be
// overwritten too. Never fails, never allocates.
std::size_t writeNumberText(double x, char* out);

}  // namespace tilekml

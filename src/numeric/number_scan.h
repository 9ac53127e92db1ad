// The first stage of reading a number: the bytes of the text, with no
// arithmetic. What the scan finds (the digits held, the decimal exponent
// pieces, the marker and the stop byte) is all the later stages need.
#pragma once

#include <cstdint>
#include <string_view>

namespace tilekml {

enum class NumberForm {
  None,  // the text does not start like a number: int16 0
  Decimal,
  Hexadecimal,  // after "&H" or "&h"
  Octal,        // after "&O" or "&o"
};

enum class ExponentMarker { None, Single, Double };

// Up to 28 significant decimal digits are held. The first 19 always fit
// in 64 bits (10^19 < 2^64); the up to 9 after them are kept apart, and
// the two parts join into the 96-bit accumulator (10^28 < 2^94).
inline constexpr int MAX_DIGITS_HELD = 28;
inline constexpr int LEAD_DIGITS = 19;

struct NumberScan {
  NumberForm form = NumberForm::None;

  // Decimal form.
  bool negative = false;
  std::uint64_t leadDigits = 0;  // the first up to LEAD_DIGITS digits held
  std::uint64_t tailDigits = 0;  // the digits held after those
  int digitsHeld = 0;            // 0 to MAX_DIGITS_HELD
  // The held digits times ten to the power adjustment is the mantissa.
  std::int64_t adjustment = 0;
  // The value of the exponent after the marker; exponentFits is false
  // when it does not fit in 32 bits.
  std::int64_t exponent = 0;
  bool exponentFits = true;
  ExponentMarker marker = ExponentMarker::None;
  // The byte where reading stopped and the byte after it; 0 stands for
  // the end of the text (a NUL byte is no type suffix either).
  char stop = 0;
  char afterStop = 0;

  // Hexadecimal and octal forms: the digits of the base, in order.
  std::string_view radixDigits;
};

// Scans text as a number; never fails, never allocates.
NumberScan scanNumber(std::string_view text);

}  // namespace tilekml

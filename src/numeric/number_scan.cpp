// Scanning a number text: where it starts, which form it has, the digits
// it holds and where it stops. No arithmetic happens here.
#include "numeric/number_scan.h"

#include <bit>
#include <cstring>

#include "numeric/integer_bounds.h"
#include "numeric/power_table.h"

namespace tilekml {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isRadixDigit(char c, NumberForm form) {
  if (form == NumberForm::Octal) return c >= '0' && c <= '7';
  return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Exponent digits are accumulated only this far: past it the value no
// longer fits 32 bits anyway, and int64 cannot overflow.
constexpr std::int64_t EXPONENT_SATURATION = 10'000'000'000;

// Eight text bytes at a time, the first byte in the lowest position. A
// digit byte xor '0' is its value 0 to 9; any other byte gives 10 or more.
constexpr std::uint64_t ASCII_ZEROS = 0x3030303030303030;

// The eight bytes from p, as far as the text goes; past its end the bytes
// are 0, which is no digit. Needs at least eight bytes of text in all:
// near the end the last eight are loaded and shifted down.
std::uint64_t loadEight(const char* p, const char* end) {
  std::uint64_t bytes;
  if (end - p >= 8) {
    std::memcpy(&bytes, p, 8);
    return bytes;
  }
  const auto left = static_cast<int>(end - p);  // 0 to 7
  if (left == 0) return 0;
  std::memcpy(&bytes, end - 8, 8);
  return bytes >> (8 * (8 - left));
}

// How many of the eight byte values (text xor '0') are digits, counted
// from the first. Per byte, (v & 0x7F) + 0x76 reaches 0x80 exactly when
// v & 0x7F >= 10, without a carry into the next byte; v itself has the
// top bit for the bytes from 0x80 on.
int digitRunLength(std::uint64_t values) {
  const std::uint64_t notDigit = (((values & 0x7F7F7F7F7F7F7F7F) + 0x7676767676767676) | values) & 0x8080808080808080;
  return notDigit == 0 ? 8 : std::countr_zero(notDigit) / 8;
}

// The value of the first count (1 to 8) digit values, the first the most
// significant: moved to the top, zeros below them, then pairs, fours and
// the eight are joined by multiply-and-shift (10 * 256 + 1 = 2561, ...),
// the way fast_float does it.
std::uint32_t leadingDigitsValue(std::uint64_t values, int count) {
  values <<= 8 * (8 - count);
  values = ((values & 0x0F0F0F0F0F0F0F0F) * 2561) >> 8;
  values = ((values & 0x00FF00FF00FF00FF) * 6553601) >> 16;
  return static_cast<std::uint32_t>(((values & 0x0000FFFF0000FFFF) * 42949672960001) >> 32);
}

// Holds a run of digits starting at p (the accumulator takes a digit
// while fewer than 28 are held) and returns where the run ends; count
// grows by the number of digits read, held or not. The accumulator is
// worked on in locals: stores through scan could alias the text bytes.
const char* holdDigits(const char* p, const char* begin, const char* end, NumberScan& scan, std::int64_t& count) {
  std::uint64_t lead = scan.leadDigits;
  std::uint64_t tail = scan.tailDigits;
  int held = scan.digitsHeld;
  const char* const start = p;
  bool runEnded = false;
  if constexpr (std::endian::native == std::endian::little) {
    // Up to eight digits a step while they all go into the 64-bit lead part.
    if (end - begin >= 8) {
      while (true) {
        const std::uint64_t values = loadEight(p, end) ^ ASCII_ZEROS;
        const int run = digitRunLength(values);
        if (held + run > LEAD_DIGITS) break;
        if (run > 0)
          lead = lead * INTEGER_POWERS_OF_TEN[static_cast<std::size_t>(run)] + leadingDigitsValue(values, run);
        held += run;
        p += run;
        if (run < 8) {
          runEnded = true;
          break;
        }
      }
    }
  }
  // Digit by digit: short texts, and where the lead part fills up.
  for (; !runEnded && p < end && isDigit(*p); ++p) {
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    if (held < LEAD_DIGITS) {
      lead = lead * 10 + digit;
    } else if (held < MAX_DIGITS_HELD) {
      tail = tail * 10 + digit;
    } else {
      continue;
    }
    ++held;
  }
  scan.leadDigits = lead;
  scan.tailDigits = tail;
  scan.digitsHeld = held;
  count += p - start;
  return p;
}

void scanRadix(std::string_view digits, NumberScan& scan) {
  std::size_t length = 0;
  while (length < digits.size() && isRadixDigit(digits[length], scan.form)) ++length;
  scan.radixDigits = digits.substr(0, length);
}

void scanDecimal(std::string_view text, NumberScan& scan) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // An optional sign.
  if (p < end && (*p == '+' || *p == '-')) scan.negative = *p++ == '-';
  // Leading zeros.
  while (p < end && *p == '0') ++p;
  // The integer digits; all count towards the adjustment, held or not.
  std::int64_t integerDigits = 0;
  p = holdDigits(p, text.data(), end, scan, integerDigits);
  scan.adjustment = integerDigits;
  // The point and the fraction digits.
  if (p < end && *p == '.') {
    ++p;
    if (scan.digitsHeld == 0) {
      // Zeros right after the point of a number below 1 only scale it.
      while (p < end && *p == '0') {
        ++p;
        --scan.adjustment;
      }
    }
    std::int64_t fractionDigits = 0;
    p = holdDigits(p, text.data(), end, scan, fractionDigits);
  }
  scan.adjustment -= scan.digitsHeld;
  // The exponent after a single ("E") or double ("D") marker.
  if (p < end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
    scan.marker = (*p == 'E' || *p == 'e') ? ExponentMarker::Single : ExponentMarker::Double;
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    std::int64_t value = 0;
    while (p < end && isDigit(*p)) {
      if (value < EXPONENT_SATURATION) value = value * 10 + (*p - '0');
      ++p;
    }
    scan.exponentFits = value <= (negative ? -INT32_LOW : INT32_HIGH);
    scan.exponent = negative ? -value : value;
  }
  // The stop byte, and the one after it for a "%" suffix. A blank is the
  // end of the text.
  if (p < end && *p != ' ') {
    scan.stop = *p;
    if (p + 1 < end && p[1] != ' ') scan.afterStop = p[1];
  }
}

}  // namespace

NumberScan scanNumber(std::string_view text) {
  NumberScan scan;
  // An empty text, or blanks only, is no number.
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  if (start == text.size()) return scan;

  // The starts a number may have.
  const char c = text[start];
  const bool hasC2 = start + 1 < text.size();
  const char c2 = hasC2 ? text[start + 1] : 0;
  if (c == '&') {
    // "&H" or "&O", and at least one byte after the letter.
    if (start + 2 >= text.size()) return scan;
    if (c2 == 'H' || c2 == 'h') {
      scan.form = NumberForm::Hexadecimal;
    } else if (c2 == 'O' || c2 == 'o') {
      scan.form = NumberForm::Octal;
    } else {
      return scan;
    }
    scanRadix(text.substr(start + 2), scan);
    return scan;
  }
  const bool accepted = isDigit(c) || ((c == '+' || c == '-') && hasC2 && (isDigit(c2) || c2 == '.')) ||
                        (c == '.' && hasC2 && isDigit(c2));
  if (!accepted) return scan;

  // A blank ends a decimal number. No part of the decimal form takes a
  // blank, so each one stops at the first blank by itself, and the stop
  // byte takes it for the end of the text: the same as cutting there.
  scan.form = NumberForm::Decimal;
  scanDecimal(text.substr(start), scan);
  return scan;
}

}  // namespace tilekml

// Number text: a double in at most fifteen significant digits.
//
// The value is scaled into [1, 10) by the power table in extended
// precision, seventeen digits are read off exactly, the fifteenth place is
// rounded from the sixteenth digit alone, and the digits are laid out in
// fixed form or in exponent form with "D". The text depends only on the
// double, never on the host's formatting.
#include "numeric/number_text.h"

#include <cmath>
#include <cstring>

#include "errors/error_signal.h"
#include "numeric/number_text_writer.h"
#include "numeric/power_table.h"

namespace tilekml {
namespace {

// 10 * f for a 64-bit fraction f needs 64 + 4 bits (10 < 2^4), so the
// product of 128 bits holds it whole: its high half is the next digit
// (0 to 9) and its low half the fraction left over.
__extension__ using Uint128 = unsigned __int128;

constexpr Extended ONE = {0x8000000000000000, 0x3FFF};
constexpr Extended TWO = {0x8000000000000000, 0x4000};
constexpr int GENERATED_DIGITS = 17;
constexpr int TEXT_DIGITS = 15;

// The digit string of a positive value: d[0] is not zero, the value is
// about d[0].d[1]d[2]... times ten to the power exponent.
struct DigitString {
  char digits[GENERATED_DIGITS];
  int length;
  int exponent;
};

// Step 3: scales v into [1, 10) and returns the decimal exponent. Each
// division and multiplication rounds to 64 bits; the comparisons are exact.
int scaleIntoUnitDecade(Extended& v, ArithmeticState& state) {
  int e = 0;
  if (extendedCompare(v, ONE) == Ordering::Less) {
    for (int i = 0; i < POWER_STEP_COUNT; ++i) {
      if (extendedCompare(v, NEGATIVE_POWERS[i]) != Ordering::Greater) {
        v = extendedDiv(v, NEGATIVE_POWERS[i], state);
        e += POWER_STEPS[i];
      }
    }
    e = -e;
    // Here v lies in (0.1, 1]; one more decade unless it came out at 1.
    if (extendedCompare(v, ONE) != Ordering::Equal) {
      e -= 1;
      v = extendedMul(v, POWER_TEN, state);
    }
  } else if (extendedCompare(v, TWO) != Ordering::Less) {
    for (int i = 0; i < POWER_STEP_COUNT; ++i) {
      if (extendedCompare(v, POSITIVE_POWERS[i]) != Ordering::Less) {
        v = extendedDiv(v, POSITIVE_POWERS[i], state);
        e += POWER_STEPS[i];
      }
    }
  }
  return e;
}

// Step 4: v = I + f in [1, 10) gives the digit I and sixteen more, each
// the integer part of ten times the fraction left by the one before.
void generateDigits(Extended v, char digits[GENERATED_DIGITS]) {
  // The exponent field is 0x3FFF to 0x4002 for [1, 10), so the integer
  // part is the top 1 to 4 bits of the significand.
  const int integerBits = (v.signExp & 0x7FFF) - 0x3FFF + 1;
  digits[0] = static_cast<char>(v.signif >> (64 - integerBits));
  // The remaining bits, moved up to make f a multiple of 2^-64.
  std::uint64_t fraction = v.signif << integerBits;
  for (int i = 1; i < GENERATED_DIGITS; ++i) {
    const Uint128 product = static_cast<Uint128>(fraction) * 10;
    digits[i] = static_cast<char>(product >> 64);
    fraction = static_cast<std::uint64_t>(product);
  }
}

// Step 5: rounds d0..d14 by d15 alone, then drops trailing zeros.
void roundToTextDigits(DigitString& s) {
  char* d = s.digits;
  if (d[TEXT_DIGITS] >= 5) {
    int i = TEXT_DIGITS - 1;
    while (i >= 0 && d[i] == 9) d[i--] = 0;
    if (i >= 0) {
      ++d[i];
    } else {
      // All fifteen were 9: the carry makes the next decade.
      d[0] = 1;
      s.exponent += 1;
    }
  }
  int length = TEXT_DIGITS;
  while (length > 1 && d[length - 1] == 0) --length;
  s.length = length;
}

DigitString digitsOf(double magnitude) {
  ArithmeticState state;  // flags of a text conversion concern nobody
  // Step 2: v = |x| as an extended value (exact).
  Extended v = extendedAbs(extendedFromDouble(magnitude, state));
  DigitString s;
  s.exponent = scaleIntoUnitDecade(v, state);
  generateDigits(v, s.digits);
  roundToTextDigits(s);
  return s;
}

char* writeDigits(char* out, const char* digits, int count) {
  for (int i = 0; i < count; ++i) *out++ = static_cast<char>('0' + digits[i]);
  return out;
}

char* writeZeros(char* out, int count) {
  std::memset(out, '0', static_cast<std::size_t>(count));
  return out + count;
}

// Step 6: fixed form for 0 <= e <= 14, or for e < 0 when the digits after
// the point, leading zeros included, are at most fifteen.
bool usesFixedForm(int e, int length) {
  if (e >= 0) return e <= TEXT_DIGITS - 1;
  return (-e - 1) + length <= TEXT_DIGITS;
}

char* writeBody(char* out, const DigitString& s) {
  const int e = s.exponent;
  const int length = s.length;
  if (usesFixedForm(e, length)) {
    if (e >= 0) {
      // Step 7: digits, padded with zeros up to the point or split by it.
      if (length <= e + 1) {
        out = writeDigits(out, s.digits, length);
        return writeZeros(out, e + 1 - length);
      }
      out = writeDigits(out, s.digits, e + 1);
      *out++ = '.';
      return writeDigits(out, s.digits + e + 1, length - (e + 1));
    }
    // Step 8: no zero before the point.
    *out++ = '.';
    out = writeZeros(out, -e - 1);
    return writeDigits(out, s.digits, length);
  }
  // Step 9: d0, the other digits after a point, "D", sign, three digits.
  out = writeDigits(out, s.digits, 1);
  if (length > 1) {
    *out++ = '.';
    out = writeDigits(out, s.digits + 1, length - 1);
  }
  *out++ = 'D';
  *out++ = e >= 0 ? '+' : '-';
  const int magnitude = e >= 0 ? e : -e;  // at most 324
  *out++ = static_cast<char>('0' + magnitude / 100);
  *out++ = static_cast<char>('0' + magnitude / 10 % 10);
  *out++ = static_cast<char>('0' + magnitude % 10);
  return out;
}

}  // namespace

std::size_t writeNumberText(double x, char* out) {
  // Step 1: zero, NaN and the infinities have fixed texts.
  if (x == 0) {
    std::memcpy(out, " 0", 2);
    return 2;
  }
  if (std::isnan(x)) {
    std::memcpy(out, "nan", 3);
    return 3;
  }
  if (std::isinf(x)) {
    std::memcpy(out, "inf", 3);
    return 3;
  }
  char* p = out;
  // Step 2: the sign position.
  *p++ = std::signbit(x) ? '-' : ' ';
  // Steps 3 to 5.
  const DigitString s = digitsOf(x);
  // Steps 6 to 10.
  p = writeBody(p, s);
  return static_cast<std::size_t>(p - out);
}

std::string formatNumber(double x) {
  char buffer[NUMBER_TEXT_MAX_BYTES];
  return std::string(buffer, writeNumberText(x, buffer));
}

std::string formatPrintNumber(double x) {
  char buffer[NUMBER_TEXT_MAX_BYTES + 1];
  const std::size_t length = writeNumberText(x, buffer);
  buffer[length] = ' ';
  return std::string(buffer, length + 1);
}

std::string formatPrintNumber(Extended x, ArithmeticState& state) {
  // The rounding to double is checked on its own: an infinite result
  // (overflow, or an infinite value) is outside the double range.
  ArithmeticState local;
  const double d = extendedToDouble(x, local);
  if (std::isinf(d)) signalError(ERR_OVERFLOW, LOC_PRINT_EXPRESSION_RANGE);
  state.flags |= local.flags;
  return formatPrintNumber(d);
}

StringValue longToText(std::int32_t n) {
  // Every int32 is exact in a double and has at most ten digits, so the
  // number text is its decimal representation in fixed form.
  return formatNumber(static_cast<double>(n));
}

}  // namespace tilekml

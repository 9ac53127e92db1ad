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

// The exact products of the digit generation. One step, 10 * F for the
// 64-bit fraction F, needs 64 + 4 bits (10 < 2^4); all sixteen steps at
// once, F * 10^16, need 64 + 54 = 118 bits (10^16 < 2^54). Either way 128
// bits hold the product whole, so no digit is ever rounded.
__extension__ using Uint128 = unsigned __int128;

constexpr Extended ONE = {0x8000000000000000, 0x3FFF};
constexpr Extended TWO = {0x8000000000000000, 0x4000};
constexpr int TEXT_DIGITS = 15;
constexpr std::uint64_t TEN_TO_14 = 100000000000000;
constexpr std::uint64_t TEN_TO_15 = 1000000000000000;
constexpr std::uint64_t TEN_TO_16 = 10000000000000000;

// The digit string of a positive value: digits[0] is not '0', the value is
// about d0.d1d2... times ten to the power exponent.
struct DigitString {
  char digits[TEXT_DIGITS];  // ASCII, the first length of them used
  int length;
  int exponent;
};

// Comparisons with the table: an exponent field below (or above) that of
// the entry already decides, for the positive normal values compared
// here, so the exact comparison runs only when the fields are close.
bool atLeast(Extended v, Extended power) {
  return v.signExp >= power.signExp && extendedCompare(v, power) != Ordering::Less;
}
bool atMost(Extended v, Extended power) {
  return v.signExp <= power.signExp && extendedCompare(v, power) != Ordering::Greater;
}

// Step 3: scales v into [1, 10) and returns the decimal exponent. Each
// division and multiplication rounds to 64 bits; the comparisons are exact.
int scaleIntoUnitDecade(Extended& v, ArithmeticState& state) {
  int e = 0;
  if (extendedCompare(v, ONE) == Ordering::Less) {
    for (int i = 0; i < POWER_STEP_COUNT; ++i) {
      if (atMost(v, NEGATIVE_POWERS[i])) {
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
      if (atLeast(v, POSITIVE_POWERS[i])) {
        v = extendedDiv(v, POSITIVE_POWERS[i], state);
        e += POWER_STEPS[i];
      }
    }
  }
  return e;
}

// Step 4: v = I + f in [1, 10), f a multiple of 2^-64. The digits d0..d16
// are I followed by the digits of sixteen exact multiplications of f by
// ten, each keeping only the fraction. Those sixteen digits are exactly
// the decimal digits of floor(f * 10^16), so one exact product gives them
// all: the result is the seventeen-digit integer d0 d1 ... d16.
std::uint64_t seventeenDigits(Extended v) {
  // The exponent field is 0x3FFF to 0x4002 for [1, 10), so the integer
  // part is the top 1 to 4 bits of the significand.
  const int integerBits = (v.signExp & 0x7FFF) - 0x3FFF + 1;
  const std::uint64_t integerPart = v.signif >> (64 - integerBits);
  // The remaining bits, moved up to make f a multiple of 2^-64.
  const std::uint64_t fraction = v.signif << integerBits;
  const auto sixteen = static_cast<std::uint64_t>((static_cast<Uint128>(fraction) * TEN_TO_16) >> 64);
  return integerPart * TEN_TO_16 + sixteen;  // below 10^17 < 2^57
}

// "00" to "99": the digits are written two at a time.
constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes value (below 10^4) as four digits, leading zeros kept.
void writeFourDigits(char* out, std::uint32_t value) {
  std::memcpy(out, DIGIT_PAIRS + 2 * (value / 100), 2);
  std::memcpy(out + 2, DIGIT_PAIRS + 2 * (value % 100), 2);
}

// Step 5: rounds d0..d14 by d15 alone (d16 is dropped unseen), then drops
// trailing zeros.
void roundToTextDigits(std::uint64_t digits17, DigitString& s) {
  std::uint64_t digits = digits17 / 100;  // d0..d14
  // One up in the last place when d15 >= 5; the carry runs through the 9s
  // by itself.
  digits += digits17 / 10 % 10 >= 5 ? 1 : 0;
  if (digits == TEN_TO_15) {
    // All fifteen were 9: the digit string becomes "1" of the next decade.
    digits = TEN_TO_14;
    s.exponent += 1;
  }
  // Written as d0 d1 d2, then three groups of four, each group on its own.
  const auto high = static_cast<std::uint32_t>(digits / 1000000000000);  // d0..d2
  const std::uint64_t low = digits % 1000000000000;                      // d3..d14
  const auto middle = static_cast<std::uint32_t>(low / 100000000);
  const auto last = static_cast<std::uint32_t>(low % 100000000);
  s.digits[0] = static_cast<char>('0' + high / 100);
  std::memcpy(s.digits + 1, DIGIT_PAIRS + 2 * (high % 100), 2);
  writeFourDigits(s.digits + 3, middle);
  writeFourDigits(s.digits + 7, last / 10000);
  writeFourDigits(s.digits + 11, last % 10000);
  int length = TEXT_DIGITS;
  while (s.digits[length - 1] == '0') --length;  // d0 is never '0'
  s.length = length;
}

DigitString digitsOf(double x) {
  ArithmeticState state;  // flags of a text conversion concern nobody
  // Step 2: v = |x| as an extended value (exact).
  Extended v = extendedAbs(extendedFromDouble(x, state));
  DigitString s;
  s.exponent = scaleIntoUnitDecade(v, state);
  roundToTextDigits(seventeenDigits(v), s);
  return s;
}

char* writeDigits(char* out, const char* digits, int count) {
  std::memcpy(out, digits, static_cast<std::size_t>(count));
  return out + count;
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

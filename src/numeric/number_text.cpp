// Number text: a double in at most fifteen significant digits.
//
// The value is scaled into [1, 10) by the power table in extended
// precision, seventeen digits are read off exactly, the fifteenth place is
// rounded from the sixteenth digit alone, and the digits are laid out in
// fixed form or in exponent form with "D". The text depends only on the
// double, never on the host's formatting.
#include "numeric/number_text.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "errors/error_signal.h"
#include "numeric/extended_normal_ops.h"
#include "numeric/int128.h"
#include "numeric/number_text_writer.h"
#include "numeric/power_table.h"

namespace tilekml {
namespace {

// The exact products of the digit generation. One step, 10 * F for the
// 64-bit fraction F, needs 64 + 4 bits (10 < 2^4); all sixteen steps at
// once, F * 10^16, need 64 + 54 = 118 bits (10^16 < 2^54). Either way 128
// bits hold the product whole, so no digit is ever rounded.
//
// The text is laid out in the same 128 bits too: sixteen bytes, the first
// in the lowest position, moved and joined in a register and stored once.
// Built byte by byte in memory instead, each wider read of those bytes
// would wait for the narrow writes to drain.

constexpr Extended ONE = {0x8000000000000000, 0x3FFF};
constexpr Extended TWO = {0x8000000000000000, 0x4000};
constexpr int TEXT_DIGITS = 15;
constexpr std::uint64_t TEN_TO_8 = INTEGER_POWERS_OF_TEN[8];
constexpr std::uint64_t TEN_TO_14 = INTEGER_POWERS_OF_TEN[14];
constexpr std::uint64_t TEN_TO_15 = INTEGER_POWERS_OF_TEN[15];
constexpr std::uint64_t TEN_TO_16 = INTEGER_POWERS_OF_TEN[16];

// Sixteen text bytes, byte i in bits 8i to 8i + 7.
using TextBytes = Uint128;

constexpr TextBytes EVERY_BYTE = ~TextBytes{0} / 0xFF;  // 01 in each byte
constexpr TextBytes ZEROS_16 = EVERY_BYTE * '0';
constexpr TextBytes POINTS_16 = EVERY_BYTE * '.';

// BYTES_BELOW[n]: the bytes below byte n (0 <= n <= 16), as masks from a
// table: a 128-bit shift by a varying count takes a dozen instructions.
constexpr std::array<TextBytes, 17> BYTES_BELOW = [] {
  std::array<TextBytes, 17> masks{};
  for (std::size_t n = 1; n <= 16; ++n) masks[n] = (masks[n - 1] << 8) | 0xFF;
  return masks;
}();

TextBytes bytesBelow(int n) { return BYTES_BELOW[static_cast<std::size_t>(n)]; }

void storeBytes(char* out, TextBytes bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, &bytes, sizeof bytes);
  } else {
    for (int i = 0; i < 16; ++i) out[i] = static_cast<char>(bytes >> (8 * i));
  }
}

// The digit string of a positive value: d0 is not '0', the value is about
// d0.d1d2... times ten to the power exponent.
struct DigitString {
  TextBytes digits;  // ASCII d0 to d14 in bytes 0 to 14, then '0'
  int length;        // up to the last digit that is not '0'
  int exponent;
};

// Comparisons with the table. Every value compared here is positive and
// normal: v = |x| of a finite non-zero double (a subnormal double widens to
// a normal extended value), its quotients and products by table entries,
// all far inside the extended range, and the entries themselves. For two
// such values the exact comparison orders the exponent fields first and
// the significands after them, so one comparison of the two fields joined
// into a 128-bit number (without a branch) is the whole test.
Uint128 orderKey(Extended v) { return (static_cast<Uint128>(v.signExp) << 64) | v.signif; }
bool atLeast(Extended v, Extended power) { return orderKey(v) >= orderKey(power); }
bool atMost(Extended v, Extended power) { return orderKey(v) <= orderKey(power); }

// Scales v into [1, 10) and returns the decimal exponent. Each
// division and multiplication rounds to 64 bits; the comparisons are exact.
int scaleIntoUnitDecade(Extended& v, ArithmeticState& state) {
  int e = 0;
  // The loops are unrolled so that each comparison is with constants.
  if (!atLeast(v, ONE)) {
#pragma GCC unroll 9
    for (std::size_t i = 0; i < POWER_STEPS.size(); ++i) {
      if (atMost(v, NEGATIVE_POWERS[i])) {
        v = extended_normal::divNormal(v, NEGATIVE_POWERS[i], state);
        e += POWER_STEPS[i];
      }
    }
    e = -e;
    // Here v lies in (0.1, 1]; one more decade unless it came out at 1.
    if (v.signExp != ONE.signExp || v.signif != ONE.signif) {
      e -= 1;
      v = extended_normal::mulNormal(v, POWER_TEN, state);
    }
  } else if (atLeast(v, TWO)) {
#pragma GCC unroll 9
    for (std::size_t i = 0; i < POWER_STEPS.size(); ++i) {
      if (atLeast(v, POSITIVE_POWERS[i])) {
        v = extended_normal::divNormal(v, POSITIVE_POWERS[i], state);
        e += POWER_STEPS[i];
      }
    }
  }
  return e;
}

// The digits d0..d16 of v = I + f in [1, 10), f a multiple of 2^-64: I
// followed by the digits of sixteen exact multiplications of f by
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

// The eight ASCII digits of n < 10^8, leading zeros kept, the first digit
// in the lowest byte: split into two halves of four digits in the two
// 32-bit lanes, each into two pairs in 16-bit lanes, each pair into two
// digits in bytes. Every lane is divided at once by a multiply and shift
// that is exact in its range (x * 10486 >> 20 is x / 100 for x < 10^4,
// x * 103 >> 10 is x / 10 for x < 100) and cannot carry into the next
// lane (10^4 * 10486 < 2^32, 100 * 103 < 2^16).
std::uint64_t eightDigits(std::uint32_t n) {
  std::uint64_t x = (n / 10000) | (static_cast<std::uint64_t>(n % 10000) << 32);
  std::uint64_t q = ((x * 10486) >> 20) & 0x0000007F0000007F;
  x = q | ((x - q * 100) << 16);
  q = ((x * 103) >> 10) & 0x000F000F000F000F;
  x = q | ((x - q * 10) << 8);
  return x | static_cast<std::uint64_t>(ZEROS_16);
}

// Branch-free forms of the decisions on the digits: how many there are
// is as random as the digits, and a mispredicted branch costs more than
// the whole layout. (A compiler may turn a plain ?: into a branch.)
int selectInt(bool condition, int x, int y) { return y ^ ((x ^ y) & -static_cast<int>(condition)); }

// The number of digits up to the last one that is not '0' (d0 never is):
// a digit byte xor '0' is zero exactly for '0', so it is sixteen less the
// zero bytes at the top.
int lengthWithoutTrailingZeros(TextBytes digits) {
  const TextBytes values = digits ^ ZEROS_16;
  const auto high = static_cast<std::uint64_t>(values >> 64), low = static_cast<std::uint64_t>(values);
  // The word that holds the last such digit: low is never zero. Or-ing in
  // the lowest bit changes no count of a non-zero word below 8 bits and
  // tells the compiler that no test for a zero word is needed.
  const bool inHigh = high != 0;
  const auto word = static_cast<std::uint64_t>(wide::select(inHigh, high, low)) | 1;
  const int zeroBits = std::countl_zero(word) + selectInt(inHigh, 0, 64);
  return 16 - zeroBits / 8;
}

// Rounds d0..d14 by d15 alone (d16 is dropped unseen), then drops
// trailing zeros.
void roundToTextDigits(std::uint64_t digits17, DigitString& s) {
  // d0..d14, one up in the last place when d15 >= 5: that is when the
  // last two digits d15 d16 are 50 or more, so adding 50 before dropping
  // them decides it in one division. The carry runs through the 9s by
  // itself.
  std::uint64_t digits = (digits17 + 50) / 100;
  if (digits == TEN_TO_15) {
    // All fifteen were 9: the digit string becomes "1" of the next decade.
    digits = TEN_TO_14;
    s.exponent += 1;
  }
  // Sixteen digits with a '0' after d14, as two groups of eight.
  const std::uint64_t sixteen = digits * 10;
  s.digits = (static_cast<TextBytes>(eightDigits(static_cast<std::uint32_t>(sixteen % TEN_TO_8))) << 64) |
             eightDigits(static_cast<std::uint32_t>(sixteen / TEN_TO_8));
  s.length = lengthWithoutTrailingZeros(s.digits);
}

// v = |x| as an extended value, exact. This is the widening of
// extendedFromDouble for a finite non-zero magnitude, written out here so
// that it runs inline: the fraction under the integer bit, or for a
// subnormal its significant bits moved to the top.
Extended magnitudeOf(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const auto exp = static_cast<int>(bits >> 52) & 0x7FF;
  const std::uint64_t fraction = bits & 0x000FFFFFFFFFFFFF;
  if (exp == 0) [[unlikely]] {
    // fraction * 2^-1074 = (fraction << shift) * 2^(field - 0x3FFF - 63).
    const int shift = std::countl_zero(fraction);
    return {fraction << shift, static_cast<std::uint16_t>(0x3FFF + 63 - 1074 - shift)};
  }
  return {(fraction << 11) | 0x8000000000000000, static_cast<std::uint16_t>(exp - 1023 + 0x3FFF)};
}

DigitString digitsOf(double x) {
  ArithmeticState state;  // flags of a text conversion concern nobody
  Extended v = magnitudeOf(x);
  DigitString s;
  s.exponent = scaleIntoUnitDecade(v, state);
  roundToTextDigits(seventeenDigits(v), s);
  return s;
}

// Fixed form for 0 <= e <= 14, or for e < 0 when the digits after the
// point, leading zeros included, are at most fifteen; exponent form
// otherwise.
bool usesFixedForm(int e, int length) {
  if (e >= 0) return e <= TEXT_DIGITS - 1;
  return (-e - 1) + length <= TEXT_DIGITS;
}

// The digits with a point inserted before byte n (1 <= n <= 15); the '0'
// pushed out at the top is padding.
TextBytes withPointAt(TextBytes digits, int n) {
  const TextBytes below = bytesBelow(n);
  const TextBytes point = POINTS_16 & bytesBelow(n + 1) & ~below;
  return (digits & below) | point | ((digits & ~below) << 8);
}

// Writes the body, everything after the sign position (at most 21 bytes),
// and returns its length. The digit bytes are placed whatever the length
// and the length cuts them, so no copy depends on it.
int writeBody(char* out, const DigitString& s) {
  const int e = s.exponent;
  const int length = s.length;
  if (usesFixedForm(e, length)) {
    if (e >= 0) {
      // 1 or more: the digits up to the point (zeros past the length are
      // in the digit string already), then the point and the rest if any
      // is left.
      storeBytes(out, withPointAt(s.digits, e + 1));
      return selectInt(length > e + 1, length + 1, e + 1);
    }
    // A value below 1: no zero before the point, then -e - 1 zeros (at most
    // fourteen here) and the digits.
    const int zeros = -e - 1;
    storeBytes(out, '.' | ((ZEROS_16 << 8) & bytesBelow(zeros + 1)) | (s.digits << (8 * (zeros + 1))));
    return 1 + zeros + length;
  }
  // Exponent form: d0, the other digits after a point, "D", sign, three
  // digits.
  storeBytes(out, withPointAt(s.digits, 1));
  const int mantissa = selectInt(length > 1, length + 1, 1);
  const int magnitude = e >= 0 ? e : -e;  // at most 324
  const char exponent[5] = {'D', e >= 0 ? '+' : '-', static_cast<char>('0' + magnitude / 100),
                            static_cast<char>('0' + magnitude / 10 % 10), static_cast<char>('0' + magnitude % 10)};
  std::memcpy(out + mantissa, exponent, sizeof exponent);
  return mantissa + static_cast<int>(sizeof exponent);
}

}  // namespace

std::size_t writeNumberText(double x, char* out) {
  // Zero, NaN and the infinities have fixed texts.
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
  // The sign position, then the fifteen digits laid out.
  out[0] = std::signbit(x) ? '-' : ' ';
  const DigitString s = digitsOf(x);
  return 1 + static_cast<std::size_t>(writeBody(out + 1, s));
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

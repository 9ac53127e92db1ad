// Reading a number from text, in three stages: the scan finds the digits
// (number_scan.cpp), the digits become an extended value scaled by the
// power table, and the way the number is written chooses its type.
//
// Two cases are this reader's own choice, both raising error 6 like any
// other number out of range:
// - an exponent whose value does not fit in 32 bits (ten or more
//   significant exponent digits), whatever the digits before it;
// - a hexadecimal or octal number whose accumulator leaves the double
//   range.
#include "numeric/number_reading.h"

#include <bit>
#include <cmath>

#include "errors/error_signal.h"
#include "numeric/extended.h"
#include "numeric/extended_normal_ops.h"
#include "numeric/int128.h"
#include "numeric/integer_bounds.h"
#include "numeric/number_scan.h"
#include "numeric/power_table.h"

namespace tilekml {
namespace {

// Outside the double range, or an exponent that does not fit.
constexpr NumberReading OUT_OF_RANGE = {TypedNumber{}, ERR_OVERFLOW};

// The value of the held digits, the accumulator cut to its 64 most
// significant bits (the lower bits are dropped, not rounded).
Extended heldDigitsValue(const NumberScan& scan, ArithmeticState& state) {
  if (scan.digitsHeld <= LEAD_DIGITS) return extendedFromUint64(scan.leadDigits);
  // The accumulator of up to 28 digits is below 10^28 < 2^94, so 128 bits
  // hold it while it is joined from its two parts.
  const Uint128 accumulator = static_cast<Uint128>(scan.leadDigits) *
                                  INTEGER_POWERS_OF_TEN[static_cast<std::size_t>(scan.digitsHeld - LEAD_DIGITS)] +
                              scan.tailDigits;
  const auto dropped = static_cast<int>(std::bit_width(static_cast<std::uint64_t>(accumulator >> 64)));  // 0 to 30
  const Extended top = extendedFromUint64(static_cast<std::uint64_t>(accumulator >> dropped));
  if (dropped == 0) return top;
  // Times a power of two: exact.
  return extendedMul(top, extendedFromUint64(std::uint64_t{1} << dropped), state);
}

// x times P(k) (d > 0) or N(k) (d < 0) for every power of two k in |d|,
// the largest first, each product rounded to 64 bits. A negative d is
// never handled by dividing.
//
// x is normal (at least 1, below 10^28) and so is every product: with
// |d| < 512 they lie between 10^-512 and 10^540, far inside the extended
// range. So the products run through the inline normal-operand
// multiplication, the same bits as extendedMul; the loop is unrolled so
// that each step tests a constant bit.
Extended scaleByPowerOfTen(Extended x, int d, ArithmeticState& state) {
  const auto& table = d > 0 ? POSITIVE_POWERS : NEGATIVE_POWERS;
  const int magnitude = d > 0 ? d : -d;
#pragma GCC unroll 9
  for (std::size_t i = 0; i < POWER_STEPS.size(); ++i) {
    if (magnitude & POWER_STEPS[i]) x = extended_normal::mulNormal(x, table[i], state);
  }
  return x;
}

// Whether x is a whole number in [low, high], read from its fields: no
// arithmetic is needed to see a fraction bit or the size of an integer.
bool isWholeIn(Extended x, std::int64_t low, std::int64_t high) {
  if (x.signif == 0) return true;  // zero of either sign
  const int exponent = (x.signExp & 0x7FFF) - 0x3FFF;
  if (exponent < 0 || exponent > 62) return false;  // below 1, or far beyond any int32
  const int fractionBits = 63 - exponent;           // 1 to 63
  if ((x.signif & ((std::uint64_t{1} << fractionBits) - 1)) != 0) return false;
  const auto magnitude = static_cast<std::int64_t>(x.signif >> fractionBits);
  const std::int64_t value = extendedSign(x) ? -magnitude : magnitude;
  return low <= value && value <= high;
}

// The type chosen for a decimal number, and for the rule of the few digits
// held, the double to fall back on when the value overflows single.
struct TypeChoice {
  NumberType type;
  bool doubleIfSingleOverflows = false;
};

// The type of the result: the first rule that matches. The digit count the
// rule of few digits looks at is the number of digits held.
TypeChoice chooseType(const NumberScan& scan, Extended x) {
  if (scan.marker == ExponentMarker::Single) return {NumberType::Single};
  if (scan.marker == ExponentMarker::Double) return {NumberType::Double};
  char suffix = scan.stop;
  if (suffix == '&') return {isWholeIn(x, INT32_LOW, INT32_HIGH) ? NumberType::Int32 : NumberType::Double};
  if (suffix == '%') {
    if (isWholeIn(x, INT16_LOW, INT16_HIGH)) return {NumberType::Int16};
    suffix = scan.afterStop;  // only "!" or "#" may follow
  }
  if (suffix == '!') return {NumberType::Single};
  if (suffix == '#') return {NumberType::Double};
  if (isWholeIn(x, INT16_LOW, INT16_HIGH)) return {NumberType::Int16};
  if (isWholeIn(x, INT32_LOW, INT32_HIGH)) return {NumberType::Int32};
  if (scan.digitsHeld < 8) return {NumberType::Single, true};
  return {NumberType::Double};
}

// The value in its type. Whole numbers are exact; single and double round
// to nearest, and a value too large for them is out of range.
NumberReading convertToType(Extended x, TypeChoice choice) {
  ArithmeticState state;
  if (choice.type == NumberType::Single) {
    const auto value = static_cast<double>(extendedToSingle(x, state));
    if (!std::isinf(value)) return {TypedNumber{NumberType::Single, value}, ERR_NONE};
    if (!choice.doubleIfSingleOverflows) return OUT_OF_RANGE;
    choice.type = NumberType::Double;
  }
  const double value = extendedToDouble(x, state);  // exact for the whole-number types
  if (std::isinf(value)) return OUT_OF_RANGE;
  return {TypedNumber{choice.type, value}, ERR_NONE};
}

// A decimal number: its value, its type, the value in that type.
NumberReading decimalNumber(const NumberScan& scan) {
  if (!scan.exponentFits) return OUT_OF_RANGE;
  ArithmeticState state;
  // The value. No digit held (the first held digit is never a
  // zero) is positive zero, whatever the sign and the exponent.
  Extended x;
  if (scan.digitsHeld > 0) {
    const std::int64_t d = scan.exponent + scan.adjustment;
    if (d >= 512 || d <= -512) return OUT_OF_RANGE;
    x = scaleByPowerOfTen(heldDigitsValue(scan, state), static_cast<int>(d), state);
    if (scan.negative) x = extendedNegate(x);
  }
  return convertToType(x, chooseType(scan, x));
}

// Hexadecimal or octal: accumulator times the base plus the digit, the
// product and the sum each rounded to double. Extended holds the exact
// sum below 2^64; above, the digit (below 16) is less than half a unit of
// the double and vanishes in both roundings, so going through 64 bits
// first rounds the same as rounding the sum straight to double.
NumberReading radixNumber(std::string_view digits, unsigned base) {
  ArithmeticState state;
  const Extended radix = extendedFromUint64(base);
  double accumulator = 0;
  for (const char c : digits) {
    const unsigned digit = c <= '9' ? unsigned(c - '0') : unsigned((c | 0x20) - 'a' + 10);
    const double product = extendedToDouble(extendedMul(extendedFromDouble(accumulator, state), radix, state), state);
    if (std::isinf(product)) return OUT_OF_RANGE;
    accumulator =
        extendedToDouble(extendedAdd(extendedFromDouble(product, state), extendedFromUint64(digit), state), state);
  }
  return {TypedNumber{NumberType::Double, accumulator}, ERR_NONE};
}

}  // namespace

NumberReading readNumber(std::string_view text) {
  const NumberScan scan = scanNumber(text);
  switch (scan.form) {
    case NumberForm::Decimal:
      return decimalNumber(scan);
    case NumberForm::Hexadecimal:
      return radixNumber(scan.radixDigits, 16);
    case NumberForm::Octal:
      return radixNumber(scan.radixDigits, 8);
    case NumberForm::None:
      break;
  }
  return {};  // int16 0
}

TypedNumber textToNumber(std::string_view text) {
  const NumberReading reading = readNumber(text);
  if (reading.error != ERR_NONE) signalError(reading.error, LOC_TEXT_TO_NUMBER);
  return reading.number;
}

}  // namespace tilekml

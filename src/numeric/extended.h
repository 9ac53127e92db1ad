// The x87 80-bit extended format, computed in software so that every
// platform gives the same bits: 1 sign bit and a 15-bit exponent biased by
// 16383 in signExp, a 64-bit significand with an explicit integer bit.
//
// Every operation rounds its result to 64 significant bits, to nearest with
// ties to even (unless a rounding mode is named), and delivers the x87
// default result for exceptional operands; the conditions it meets are
// recorded as sticky flags in the caller's ArithmeticState.
#pragma once

#include <cstdint>

namespace tilekml {

struct Extended {
  std::uint64_t signif = 0;
  std::uint16_t signExp = 0;
};

// Sticky flags, in the bit order of the x87 status word.
inline constexpr std::uint8_t FLAG_INVALID = 0x01;
inline constexpr std::uint8_t FLAG_DENORMAL = 0x02;
inline constexpr std::uint8_t FLAG_ZERO_DIVIDE = 0x04;
inline constexpr std::uint8_t FLAG_OVERFLOW = 0x08;
inline constexpr std::uint8_t FLAG_UNDERFLOW = 0x10;
inline constexpr std::uint8_t FLAG_INEXACT = 0x20;

// The run's arithmetic state: 64-bit precision, round to nearest and every
// exception masked are fixed; only the sticky flags vary.
struct ArithmeticState {
  std::uint8_t flags = 0;
};

enum class RoundingMode { NearestEven, Down, Up, TowardZero };

enum class Ordering { Less, Equal, Greater, Unordered };

// Exact conversions in.
Extended extendedFromInt64(std::int64_t value);
Extended extendedFromUint64(std::uint64_t value);
Extended extendedFromDouble(double value, ArithmeticState& state);
Extended extendedFromSingle(float value, ArithmeticState& state);

// Rounded conversions out (to nearest, ties to even; subnormal results,
// overflow to infinity).
double extendedToDouble(Extended value, ArithmeticState& state);
float extendedToSingle(Extended value, ArithmeticState& state);

Extended extendedAdd(Extended a, Extended b, ArithmeticState& state);
Extended extendedSub(Extended a, Extended b, ArithmeticState& state);
Extended extendedMul(Extended a, Extended b, ArithmeticState& state);
Extended extendedDiv(Extended a, Extended b, ArithmeticState& state);

// Rounds to an integral value in the given mode (the x87 FRNDINT).
Extended extendedRoundToIntegral(Extended value, RoundingMode mode, ArithmeticState& state);

// Exact comparison; any NaN operand gives Unordered.
Ordering extendedCompare(Extended a, Extended b);

// For an integral value inside the int64 range: stores it and returns true.
bool extendedToInt64(Extended integral, std::int64_t& out);

bool extendedIsNaN(Extended value);
bool extendedIsInfinity(Extended value);
bool extendedIsZero(Extended value);
inline bool extendedSign(Extended value) { return (value.signExp & 0x8000) != 0; }
inline Extended extendedNegate(Extended value) {
  value.signExp ^= 0x8000;
  return value;
}
inline Extended extendedAbs(Extended value) {
  value.signExp &= 0x7FFF;
  return value;
}

}  // namespace tilekml

// Inline definitions of the conversions out and of the comparison for their
// common cases.
#include "numeric/extended_fast_paths.h"

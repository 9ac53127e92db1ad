// The common cases of the narrowing conversions and of the comparison,
// inline at every call, since on their own they are only a few
// instructions and a call would cost as much as the work. Everything else
// goes to the general operations, out of line. Included by extended.h
// after its declarations, so it depends on nothing but them (the internal
// headers such as extended_bits.h include extended.h themselves).
#pragma once

#include <bit>
#include <cstdint>

#include "numeric/int128.h"

namespace tilekml {

// The general operations, for every operand; the inline definitions below
// fall back on them.
namespace extended_general {
double toDouble(Extended value, ArithmeticState& state);
float toSingle(Extended value, ArithmeticState& state);
Ordering compare(Extended a, Extended b);
}  // namespace extended_general

namespace extended_fast {

inline constexpr std::uint16_t EXP_MASK = 0x7FFF;
inline constexpr std::int32_t EXP_BIAS = 16383;
inline constexpr std::uint64_t INTEGER_BIT = 0x8000000000000000u;

// Sets `flag` among the sticky flags when `raised`, without a store when it
// is set already. The flags live in memory across the calls of a loop of
// operations, and a store in every operation would chain each one to the
// one before it through that byte; a sticky flag once set stays set, so
// the test quickly becomes predictable.
inline void raiseFlag(ArithmeticState& state, std::uint8_t flag, bool raised) {
  if (raised && (state.flags & flag) == 0) state.flags |= flag;
}

// A normal value (exponent 1..7FFE, integer bit set) whose exponent, biased
// for the narrower format, lies in 1 .. all-ones - 2: its rounded result is
// a normal number even when rounding carries into the next exponent, so
// there is neither underflow nor overflow and inexact is the only flag.
// Rounds the significand to FRACTION_BITS + 1 bits, to nearest with ties to
// even, and stores the interchange bits; the general path packs the same
// value the same way (its rounding step for a result clear of the edges).
// Returns false, storing nothing, for every other value.
template <int FRACTION_BITS, int EXP_BITS>
inline bool narrowNormal(Extended value, ArithmeticState& state, std::uint64_t& bits) {
  constexpr std::int32_t BIAS = (1 << (EXP_BITS - 1)) - 1;
  constexpr std::uint32_t ALL_ONES = (1u << EXP_BITS) - 1;
  constexpr int DROP = 63 - FRACTION_BITS;  // significand bits below the kept ones
  constexpr std::uint64_t HALF = std::uint64_t{1} << (DROP - 1);
  const std::int32_t exp = (value.signExp & EXP_MASK) - EXP_BIAS + BIAS;
  // An exponent 0 or 7FFF rebiases far outside the range, so one
  // comparison screens them too.
  if (static_cast<std::uint32_t>(exp - 1) >= ALL_ONES - 2 || (value.signif & INTEGER_BIT) == 0) return false;
  std::uint64_t kept = value.signif >> DROP;  // integer bit included
  const std::uint64_t dropped = value.signif & (2 * HALF - 1);
  // Above one half, or one half with an odd last bit.
  kept += static_cast<std::uint64_t>(dropped > HALF - (kept & 1));
  raiseFlag(state, FLAG_INEXACT, dropped != 0);
  // The integer bit adds one to the exponent field stored as exp - 1; a
  // carry out of the significand (kept = 2^(FRACTION_BITS + 1), fraction 0)
  // adds one more, which is the next power of two.
  const std::uint64_t sign = static_cast<std::uint64_t>(value.signExp >> 15) << (FRACTION_BITS + EXP_BITS);
  bits = sign | ((static_cast<std::uint64_t>(exp - 1) << FRACTION_BITS) + kept);
  return true;
}

inline bool isNormal(Extended v) {
  return static_cast<std::uint16_t>((v.signExp & EXP_MASK) - 1) < EXP_MASK - 1 && (v.signif & INTEGER_BIT) != 0;
}

// Two normal values, without branches on their order (unpredictable on
// random operands): as 80-bit sign-magnitude integers, exponent above
// significand, they order like the values (no zeros, denormals or
// pseudo-denormals among them, whose encodings would not); negating the
// negative ones turns that into a two's complement order. The general
// comparison takes the same path for them.
inline Ordering compareNormal(Extended a, Extended b) {
  auto signedKey = [](Extended v) {
    const auto magnitude = (static_cast<Int128>(v.signExp & EXP_MASK) << 64) | v.signif;
    return (v.signExp >> 15) != 0 ? -magnitude : magnitude;
  };
  const Int128 x = signedKey(a), y = signedKey(b);
  return static_cast<Ordering>(static_cast<int>(Ordering::Equal) + (x > y) - (x < y));
}

}  // namespace extended_fast

inline double extendedToDouble(Extended value, ArithmeticState& state) {
  std::uint64_t bits;
  if (extended_fast::narrowNormal<52, 11>(value, state, bits)) [[likely]]
    return std::bit_cast<double>(bits);
  return extended_general::toDouble(value, state);
}

inline float extendedToSingle(Extended value, ArithmeticState& state) {
  std::uint64_t bits;
  if (extended_fast::narrowNormal<23, 8>(value, state, bits)) [[likely]]
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
  return extended_general::toSingle(value, state);
}

inline Ordering extendedCompare(Extended a, Extended b) {
  if (extended_fast::isNormal(a) && extended_fast::isNormal(b)) [[likely]]
    return extended_fast::compareNormal(a, b);
  return extended_general::compare(a, b);
}

}  // namespace tilekml

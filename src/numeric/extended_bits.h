// The encodings of the extended format and how the x87 reads them. Internal
// to the extended operations.
//
//   exponent  integer bit  fraction        class
//   0         0            0               zero
//   0         0            non-zero        denormal
//   0         1            any             pseudo-denormal: a denormal operand
//                                          worth the same as exponent 1
//   1..7FFE   1            any             normal
//   1..7FFE   0            any             unnormal: unsupported
//   7FFF      1            0               infinity
//   7FFF      1            top bit 0       signalling NaN (rest non-zero)
//   7FFF      1            top bit 1       quiet NaN
//   7FFF      0            any             pseudo-infinity / pseudo-NaN:
//                                          unsupported
//
// An unsupported operand makes every operation invalid with the real
// indefinite as its result.
#pragma once

#include <bit>
#include <cstdint>

#include "numeric/extended.h"

namespace tilekml::extended_bits {

inline constexpr std::int32_t EXP_BIAS = 16383;
inline constexpr std::uint16_t EXP_MAX = 0x7FFF;  // infinities and NaNs
inline constexpr std::uint16_t SIGN_BIT = 0x8000;
inline constexpr std::uint64_t INTEGER_BIT = 0x8000000000000000u;
inline constexpr std::uint64_t QUIET_BIT = 0x4000000000000000u;

enum class Kind : std::uint8_t { Zero, Denormal, Normal, Infinity, QuietNaN, SignallingNaN, Unsupported };

inline std::uint16_t exponentOf(Extended v) { return v.signExp & EXP_MAX; }
inline bool signOf(Extended v) { return (v.signExp & SIGN_BIT) != 0; }

inline Extended makeExtended(bool negative, std::uint32_t exp, std::uint64_t sig) {
  return Extended{sig, static_cast<std::uint16_t>((negative ? SIGN_BIT : 0) | exp)};
}

// The default result of an invalid operation: negative, quiet, fraction
// 4000000000000000 after the integer bit.
inline Extended realIndefinite() { return Extended{0xC000000000000000u, 0xFFFF}; }
inline Extended infinity(bool negative) { return makeExtended(negative, EXP_MAX, INTEGER_BIT); }
inline Extended zero(bool negative) { return makeExtended(negative, 0, 0); }

// The common case, tested first by every operation: exponent 1..7FFE with
// the integer bit set.
inline bool isNormal(Extended v) {
  return static_cast<std::uint16_t>(exponentOf(v) - 1) < EXP_MAX - 1 && (v.signif & INTEGER_BIT) != 0;
}

inline Kind classify(Extended v) {
  const std::uint16_t exp = exponentOf(v);
  const bool integerBit = (v.signif & INTEGER_BIT) != 0;
  if (exp == 0) return v.signif == 0 ? Kind::Zero : Kind::Denormal;
  if (!integerBit) return Kind::Unsupported;
  if (exp != EXP_MAX) return Kind::Normal;
  if (v.signif == INTEGER_BIT) return Kind::Infinity;
  return (v.signif & QUIET_BIT) != 0 ? Kind::QuietNaN : Kind::SignallingNaN;
}

inline bool isNaNKind(Kind k) { return k == Kind::QuietNaN || k == Kind::SignallingNaN; }

// A finite non-zero value as exponent and significand with the integer bit
// set: value = sig * 2^(exp - EXP_BIAS - 63). A denormal's exponent counts
// from 1, so after normalization it may be zero or negative.
struct Unpacked {
  bool negative;
  std::int32_t exp;
  std::uint64_t sig;
};

inline Unpacked unpackFinite(Extended v) {
  const std::uint16_t exp = exponentOf(v);
  if (exp != 0) return {signOf(v), exp, v.signif};
  const int shift = std::countl_zero(v.signif);
  return {signOf(v), 1 - shift, v.signif << shift};
}

}  // namespace tilekml::extended_bits

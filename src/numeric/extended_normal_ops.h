// The common paths of multiplication and division, for finite non-zero
// operands, inline. extendedMul and extendedDiv run them once their operand
// screen has passed; the number text and the number reader call them
// straight, on operands they know to be normal (the table entries and the
// values scaled by them), so that their loops of table steps need no call.
// Internal to the extended operations and the number code.
#pragma once

#include <cstdint>

#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "numeric/extended_rounding.h"
#include "numeric/extended_wide.h"

namespace tilekml::extended_normal {

// The full 128-bit product of the significands, rounded once.
[[gnu::always_inline]] inline Extended mulFinite(extended_bits::Unpacked a, extended_bits::Unpacked b,
                                                 ArithmeticState& state) {
  using namespace extended_bits;
  const bool negative = a.negative != b.negative;
  // Two significands in [2^63, 2^64) give a product in [2^126, 2^128): its
  // top bit is bit 127 or bit 126. Normalized by a shift of 0 or 1 without
  // a branch, since which one it is is as random as the operands.
  const wide::U128 p = wide::mul64To128(a.sig, b.sig);
  const auto shift = static_cast<std::uint32_t>(1 - (p.hi >> 63));
  const std::uint64_t hi = (p.hi << shift) | ((p.lo >> 63) & shift);
  const std::uint64_t lo = p.lo << shift;
  const std::int32_t exp = a.exp + b.exp - EXP_BIAS + 1 - static_cast<std::int32_t>(shift);
  const auto packed = extended_rounding::roundAndPack<extended_rounding::EXTENDED_FORMAT>(exp, hi, lo, state);
  return makeExtended(negative, packed.exp, packed.sig);
}

// One 128-by-64-bit integer division gives the 64 quotient bits; the
// remainder decides the rounding.
[[gnu::always_inline]] inline Extended divFinite(extended_bits::Unpacked a, extended_bits::Unpacked b,
                                                 ArithmeticState& state) {
  using namespace extended_bits;
  const bool negative = a.negative != b.negative;
  // sigA / sigB lies in (1/2, 2). Below 1 the numerator sigA * 2^64 gives a
  // quotient in [2^63, 2^64); from 1 up sigA * 2^63 does. Either numerator's
  // high word is below sigB, so the quotient fits 64 bits.
  // Selected with masks: the order of two random significands is
  // unpredictable, and once this is inlined a compiler may turn a plain ?:
  // into a branch.
  const bool atLeastOne = a.sig >= b.sig;
  const std::int32_t exp = a.exp - b.exp + EXP_BIAS - static_cast<std::int32_t>(!atLeastOne);
  const std::uint64_t hi = wide::select(atLeastOne, a.sig >> 1, a.sig);
  const std::uint64_t lo = wide::select(atLeastOne, a.sig << 63, 0);
  std::uint64_t rem;
  const std::uint64_t quotient = wide::div128By64(hi, lo, b.sig, rem);
  // The bits below the quotient, as far as rounding needs them: the first
  // one exactly (is rem / sigB at least one half?), the rest only as
  // "anything left". rem * 2 against sigB is rem against sigB - rem, which
  // cannot overflow.
  const std::uint64_t rest = b.sig - rem;
  const std::uint64_t extra = (static_cast<std::uint64_t>((rem >= rest) & (rem != 0)) << 63) |
                              static_cast<std::uint64_t>((rem != 0) & (rem != rest));
  const auto packed = extended_rounding::roundAndPack<extended_rounding::EXTENDED_FORMAT>(exp, quotient, extra, state);
  return makeExtended(negative, packed.exp, packed.sig);
}

inline extended_bits::Unpacked unpackNormal(Extended v) {
  return {extended_bits::signOf(v), extended_bits::exponentOf(v), v.signif};
}

// a * b and a / b for two normal operands (extended_bits::isNormal): the
// same bits, flags included, as extendedMul and extendedDiv give them.
inline Extended mulNormal(Extended a, Extended b, ArithmeticState& state) {
  return mulFinite(unpackNormal(a), unpackNormal(b), state);
}
inline Extended divNormal(Extended a, Extended b, ArithmeticState& state) {
  return divFinite(unpackNormal(a), unpackNormal(b), state);
}

}  // namespace tilekml::extended_normal

// Addition and subtraction. A subtraction is the addition of the negated
// second operand; equal signs add the magnitudes, different signs subtract
// the smaller from the larger.
#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "numeric/extended_nan.h"
#include "numeric/extended_rounding.h"
#include "numeric/extended_wide.h"
#include "numeric/int128.h"

namespace tilekml {
namespace {

using namespace extended_bits;
using extended_rounding::EXTENDED_FORMAT;
using extended_rounding::Packed;

inline Extended pack(bool negative, Packed p) { return makeExtended(negative, p.exp, p.sig); }

// Exponents 64 or more apart: the smaller operand only matters as bits
// below the larger one's significand, jammed into one sticky word.
Extended addFar(bool negative, bool subtract, std::int32_t exp, std::uint64_t big, std::uint32_t distance,
                std::uint64_t small, ArithmeticState& state) {
  const std::uint64_t below = wide::shiftRightJam128(small, 0, distance).lo;
  if (!subtract) return pack(negative, extended_rounding::roundAndPack<EXTENDED_FORMAT>(exp, big, below, state));
  // big - below loses at most its leading bit.
  return pack(negative,
              extended_rounding::normalizeRoundAndPack<EXTENDED_FORMAT>(exp, big - (below != 0), 0 - below, state));
}

// Exponents less than 64 apart, the common case, as one 128-bit addition
// without branches on the data. Both significands are placed with their
// top bit at bit 126 of a 128-bit word (small shifted further right by the
// distance, which loses none of its bits), so that a sum cannot overflow
// and a difference cannot go below zero. One count of leading zeros then
// normalizes every outcome alike: a carried sum (top bit 127), a sum or
// difference with its top bit at 126, or a difference that lost leading
// bits.
[[gnu::always_inline]] inline Extended addNear(bool negative, bool subtract, std::int32_t exp, std::uint64_t big,
                                               std::uint32_t distance, std::uint64_t small, ArithmeticState& state) {
  const Uint128 bigWide = static_cast<Uint128>(big) << 63;
  // small << 63 shifted right by distance, word by word: the compiler's own
  // 128-bit shift would also allow for a distance of 64 or more, which
  // cannot occur here. The bits that cross into the low word,
  // (small >> 1) << (64 - distance), are written as
  // (small & ~1) << (63 - distance) so that distance 0 gives 0.
  const std::uint64_t alignedHi = (small >> 1) >> distance;
  const std::uint64_t alignedLo = ((small << 63) >> distance) | (((small & ~std::uint64_t{1}) << (63 - distance)));
  const Uint128 smallWide = (static_cast<Uint128>(alignedHi) << 64) | alignedLo;
  // Subtraction adds the two's complement: (x ^ mask) - mask is -x for an
  // all-ones mask and x for zero.
  const Uint128 mask = 0 - static_cast<Uint128>(subtract);
  const Uint128 r = bigWide + ((smallWide ^ mask) - mask);
  std::uint64_t hi = static_cast<std::uint64_t>(r >> 64), lo = static_cast<std::uint64_t>(r);
  if (hi == 0) [[unlikely]] {         // cancellation of 64 bits or more
    if (lo == 0) return zero(false);  // an exact zero difference is +0 (to nearest)
    hi = lo;
    lo = 0;
    exp -= 64;
  }
  // The high word is not zero, so the shift is below 64 (and written so
  // that a shift of 0 moves nothing from lo).
  const int shift = wide::leadingZeros(hi);
  hi = (hi << shift) | ((lo >> 1) >> (63 - shift));
  lo <<= shift;
  // The top bit is now bit 127, one above where big's was: the exponent
  // grows by one and shrinks by the shift.
  return pack(negative, extended_rounding::roundAndPack<EXTENDED_FORMAT>(exp + 1 - shift, hi, lo, state));
}

// Adds two finite non-zero values (signs included). Which magnitude is the
// larger, whether the signs agree and whether the sum carries are as random
// as the operands, so the common case (exponents less than 64 apart) runs
// without branches on them: masks select the larger operand, and addNear
// adds or subtracts in one addition.
[[gnu::always_inline]] inline Extended addFinite(Unpacked a, Unpacked b, ArithmeticState& state) {
  using wide::select;
  // b's magnitude is the larger when its key, exponent above significand,
  // is: one 128-bit comparison. (A denormal's normalized exponent is at
  // least -62, so adding 64 keeps every key's exponent part positive.)
  auto key = [](Unpacked v) { return (static_cast<Uint128>(static_cast<std::uint32_t>(v.exp + 64)) << 64) | v.sig; };
  const bool swap = key(b) > key(a);
  const auto aExp = static_cast<std::uint32_t>(a.exp), bExp = static_cast<std::uint32_t>(b.exp);
  const auto exp = static_cast<std::int32_t>(select(swap, bExp, aExp));
  const auto distance = static_cast<std::uint32_t>(select(swap, bExp - aExp, aExp - bExp));
  const std::uint64_t big = select(swap, b.sig, a.sig), small = select(swap, a.sig, b.sig);
  const bool negative = select(swap, b.negative, a.negative) != 0;  // the sign of the larger magnitude
  const bool subtract = a.negative != b.negative;
  if (distance >= 64) [[unlikely]]
    return addFar(negative, subtract, exp, big, distance, small, state);
  return addNear(negative, subtract, exp, big, distance, small, state);
}

// A finite non-zero value alone, packed again: a pseudo-denormal comes out
// normalized, a denormal as it was.
inline Extended repack(Unpacked v, ArithmeticState& state) {
  return pack(v.negative, extended_rounding::roundAndPack<EXTENDED_FORMAT>(v.exp, v.sig, 0, state));
}

// Everything but two normal operands, out of the way of the common case.
// bNegative is the sign b is added with.
[[gnu::noinline]] Extended addSpecial(Extended a, Extended b, bool bNegative, ArithmeticState& state) {
  const Kind aKind = classify(a), bKind = classify(b);
  Extended result;
  if (extended_nan::screenOperands(a, aKind, b, bKind, result, state)) return result;
  const bool aNegative = signOf(a);
  const bool anyDenormal = aKind == Kind::Denormal || bKind == Kind::Denormal;
  if (aKind == Kind::Infinity || bKind == Kind::Infinity) {
    if (aKind == bKind && aNegative != bNegative) return extended_nan::invalidResult(state);
    if (anyDenormal) state.flags |= FLAG_DENORMAL;
    return infinity(aKind == Kind::Infinity ? aNegative : bNegative);
  }
  if (anyDenormal) state.flags |= FLAG_DENORMAL;
  if (aKind == Kind::Zero && bKind == Kind::Zero) return zero(aNegative && bNegative);
  Unpacked bv{bNegative, 0, 0};
  if (bKind != Kind::Zero) {
    bv = unpackFinite(b);
    bv.negative = bNegative;
  }
  if (aKind == Kind::Zero) return repack(bv, state);
  const Unpacked av = unpackFinite(a);
  if (bKind == Kind::Zero) return repack(av, state);
  return addFinite(av, bv, state);
}

inline Extended addSigned(Extended a, Extended b, bool bNegative, ArithmeticState& state) {
  if (!isNormal(a) || !isNormal(b)) [[unlikely]]
    return addSpecial(a, b, bNegative, state);
  return addFinite({signOf(a), exponentOf(a), a.signif}, {bNegative, exponentOf(b), b.signif}, state);
}

}  // namespace

Extended extendedAdd(Extended a, Extended b, ArithmeticState& state) { return addSigned(a, b, signOf(b), state); }

Extended extendedSub(Extended a, Extended b, ArithmeticState& state) { return addSigned(a, b, !signOf(b), state); }

}  // namespace tilekml

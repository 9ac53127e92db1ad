// Addition and subtraction. A subtraction is the addition of the negated
// second operand; the work splits into adding and subtracting magnitudes.
#include <utility>

#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "numeric/extended_nan.h"
#include "numeric/extended_rounding.h"
#include "numeric/extended_wide.h"

namespace tilekml {
namespace {

using namespace extended_bits;
using extended_rounding::EXTENDED_FORMAT;
using extended_rounding::Packed;

inline Extended pack(bool negative, Packed p) { return makeExtended(negative, p.exp, p.sig); }

// |a| + |b| with the sign of both.
inline Extended addMagnitudes(bool negative, std::int32_t expA, std::uint64_t sigA, std::int32_t expB,
                              std::uint64_t sigB, ArithmeticState& state) {
  if (expA < expB) {
    std::swap(expA, expB);
    std::swap(sigA, sigB);
  }
  // b aligned below a; 64 guard bits keep every bit that can matter.
  const wide::U128 b = wide::shiftRightJam128(sigB, 0, static_cast<std::uint32_t>(expA - expB));
  std::uint64_t sum = sigA + b.hi;
  std::uint64_t extra = b.lo;
  if (sum < sigA) {  // carried into a 65th bit
    extra = (sum << 63) | (extra >> 1) | (extra & 1);
    sum = (sum >> 1) | INTEGER_BIT;
    ++expA;
  }
  return pack(negative, extended_rounding::roundAndPack<EXTENDED_FORMAT>(expA, sum, extra, state));
}

// |a| - |b|, with the sign of a; the sign flips when |b| is the larger. An
// exact zero difference is +0 (rounding to nearest).
inline Extended subMagnitudes(bool negative, std::int32_t expA, std::uint64_t sigA, std::int32_t expB,
                              std::uint64_t sigB, ArithmeticState& state) {
  if (expA < expB || (expA == expB && sigA < sigB)) {
    std::swap(expA, expB);
    std::swap(sigA, sigB);
    negative = !negative;
  }
  if (expA == expB && sigA == sigB) return zero(false);
  // With exponents two or more apart the difference loses at most one
  // leading bit, so the jammed sticky bit stays far below the rounding
  // position; closer exponents shift nothing out at all.
  const wide::U128 b = wide::shiftRightJam128(sigB, 0, static_cast<std::uint32_t>(expA - expB));
  const std::uint64_t lo = 0 - b.lo;
  const std::uint64_t hi = sigA - b.hi - (b.lo != 0);
  return pack(negative, extended_rounding::normalizeRoundAndPack<EXTENDED_FORMAT>(expA, hi, lo, state));
}

inline Extended addFinite(Unpacked a, Unpacked b, ArithmeticState& state) {
  if (a.negative == b.negative) return addMagnitudes(a.negative, a.exp, a.sig, b.exp, b.sig, state);
  return subMagnitudes(a.negative, a.exp, a.sig, b.exp, b.sig, state);
}

// A finite non-zero value alone, packed again: a pseudo-denormal comes out
// normalized, a denormal as it was.
inline Extended repack(Unpacked v, ArithmeticState& state) {
  return pack(v.negative, extended_rounding::roundAndPack<EXTENDED_FORMAT>(v.exp, v.sig, 0, state));
}

// Everything but two normal operands. bNegative is the sign b is added with.
Extended addSpecial(Extended a, Extended b, bool bNegative, ArithmeticState& state) {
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

Extended extendedSub(Extended a, Extended b, ArithmeticState& state) {
  return addSigned(a, b, !signOf(b), state);
}

}  // namespace tilekml

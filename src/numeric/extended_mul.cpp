// Multiplication: the full 128-bit product of the significands, rounded once.
#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "numeric/extended_nan.h"
#include "numeric/extended_rounding.h"
#include "numeric/extended_wide.h"

namespace tilekml {
namespace {

using namespace extended_bits;
using extended_rounding::EXTENDED_FORMAT;

[[gnu::always_inline]] inline Extended mulFinite(Unpacked a, Unpacked b, ArithmeticState& state) {
  const bool negative = a.negative != b.negative;
  // Two significands in [2^63, 2^64) give a product in [2^126, 2^128): its
  // top bit is bit 127 or bit 126.
  wide::U128 p = wide::mul64To128(a.sig, b.sig);
  std::int32_t exp = a.exp + b.exp - EXP_BIAS + 1;
  if ((p.hi & INTEGER_BIT) == 0) {
    p = wide::shiftLeft128(p.hi, p.lo, 1);
    --exp;
  }
  const auto packed = extended_rounding::roundAndPack<EXTENDED_FORMAT>(exp, p.hi, p.lo, state);
  return makeExtended(negative, packed.exp, packed.sig);
}

[[gnu::noinline]] Extended mulSpecial(Extended a, Extended b, ArithmeticState& state) {
  const Kind aKind = classify(a), bKind = classify(b);
  Extended result;
  if (extended_nan::screenOperands(a, aKind, b, bKind, result, state)) return result;
  const bool negative = signOf(a) != signOf(b);
  if (aKind == Kind::Infinity || bKind == Kind::Infinity) {
    if (aKind == Kind::Zero || bKind == Kind::Zero) return extended_nan::invalidResult(state);
  }
  if (aKind == Kind::Denormal || bKind == Kind::Denormal) state.flags |= FLAG_DENORMAL;
  if (aKind == Kind::Infinity || bKind == Kind::Infinity) return infinity(negative);
  if (aKind == Kind::Zero || bKind == Kind::Zero) return zero(negative);
  return mulFinite(unpackFinite(a), unpackFinite(b), state);
}

}  // namespace

Extended extendedMul(Extended a, Extended b, ArithmeticState& state) {
  if (!isNormal(a) || !isNormal(b)) [[unlikely]]
    return mulSpecial(a, b, state);
  return mulFinite({signOf(a), exponentOf(a), a.signif}, {signOf(b), exponentOf(b), b.signif}, state);
}

}  // namespace tilekml

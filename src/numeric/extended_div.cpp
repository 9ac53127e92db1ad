// Division: one 128-by-64-bit integer division gives the 64 quotient bits;
// the remainder decides the rounding.
#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "numeric/extended_nan.h"
#include "numeric/extended_rounding.h"
#include "numeric/extended_wide.h"

namespace tilekml {
namespace {

using namespace extended_bits;
using extended_rounding::EXTENDED_FORMAT;

[[gnu::always_inline]] inline Extended divFinite(Unpacked a, Unpacked b, ArithmeticState& state) {
  const bool negative = a.negative != b.negative;
  // sigA / sigB lies in (1/2, 2). Below 1 the numerator sigA * 2^64 gives a
  // quotient in [2^63, 2^64); from 1 up sigA * 2^63 does. Either numerator's
  // high word is below sigB, so the quotient fits 64 bits.
  // Selected without branches: the order of two random significands is
  // unpredictable.
  const bool atLeastOne = a.sig >= b.sig;
  const std::int32_t exp = a.exp - b.exp + EXP_BIAS - static_cast<std::int32_t>(!atLeastOne);
  const std::uint64_t hi = atLeastOne ? a.sig >> 1 : a.sig;
  const std::uint64_t lo = atLeastOne ? a.sig << 63 : 0;
  std::uint64_t rem;
  const std::uint64_t quotient = wide::div128By64(hi, lo, b.sig, rem);
  // The bits below the quotient, as far as rounding needs them: the first
  // one exactly (is rem / sigB at least one half?), the rest only as
  // "anything left". rem * 2 against sigB is rem against sigB - rem, which
  // cannot overflow.
  const std::uint64_t rest = b.sig - rem;
  const std::uint64_t extra = (static_cast<std::uint64_t>((rem >= rest) & (rem != 0)) << 63) |
                              static_cast<std::uint64_t>((rem != 0) & (rem != rest));
  const auto packed = extended_rounding::roundAndPack<EXTENDED_FORMAT>(exp, quotient, extra, state);
  return makeExtended(negative, packed.exp, packed.sig);
}

[[gnu::noinline]] Extended divSpecial(Extended a, Extended b, ArithmeticState& state) {
  const Kind aKind = classify(a), bKind = classify(b);
  Extended result;
  if (extended_nan::screenOperands(a, aKind, b, bKind, result, state)) return result;
  const bool negative = signOf(a) != signOf(b);
  if (bKind == Kind::Zero) {
    if (aKind == Kind::Zero) return extended_nan::invalidResult(state);
    // A finite dividend, denormal or not, only raises division by zero.
    if (aKind != Kind::Infinity) state.flags |= FLAG_ZERO_DIVIDE;
    return infinity(negative);
  }
  if (aKind == Kind::Infinity && bKind == Kind::Infinity) return extended_nan::invalidResult(state);
  if (aKind == Kind::Denormal || bKind == Kind::Denormal) state.flags |= FLAG_DENORMAL;
  if (aKind == Kind::Infinity) return infinity(negative);
  if (bKind == Kind::Infinity || aKind == Kind::Zero) return zero(negative);
  return divFinite(unpackFinite(a), unpackFinite(b), state);
}

}  // namespace

Extended extendedDiv(Extended a, Extended b, ArithmeticState& state) {
  if (!isNormal(a) || !isNormal(b)) [[unlikely]]
    return divSpecial(a, b, state);
  return divFinite({signOf(a), exponentOf(a), a.signif}, {signOf(b), exponentOf(b), b.signif}, state);
}

}  // namespace tilekml

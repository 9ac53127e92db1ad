// Division: the screen of the operands and the results for the special ones;
// the quotient of two finite values (one 128-by-64-bit integer division, the
// remainder deciding the rounding) is in extended_normal_ops.h.
#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "numeric/extended_nan.h"
#include "numeric/extended_normal_ops.h"

namespace tilekml {
namespace {

using namespace extended_bits;
using extended_normal::divFinite;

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
  return extended_normal::divNormal(a, b, state);
}

}  // namespace tilekml

// Multiplication: the screen of the operands and the results for the special
// ones; the full 128-bit product of two finite significands, rounded once,
// is in extended_normal_ops.h.
#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "numeric/extended_nan.h"
#include "numeric/extended_normal_ops.h"

namespace tilekml {
namespace {

using namespace extended_bits;
using extended_normal::mulFinite;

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
  return extended_normal::mulNormal(a, b, state);
}

}  // namespace tilekml

/*
 * Gives the result for operands that arithmetic cannot use: screenOperands sends unsupported
 * encodings to invalidResult and NaNs to propagateNaN, and invalid operations are OR-ed into the
 * caller's flags.
 */
#include "numeric/extended_nan.h"

namespace tilekml::extended_nan {

using namespace extended_bits;

Extended invalidResult(ArithmeticState& state) {
  state.flags |= FLAG_INVALID;
  return realIndefinite();
}

Extended quietNaN(Extended nan, ArithmeticState& state) {
  // Tested before the next line sets the bit, which would hide a signalling NaN.
  if ((nan.signif & QUIET_BIT) == 0) state.flags |= FLAG_INVALID;
  nan.signif |= QUIET_BIT;
  return nan;
}

Extended propagateNaN(Extended a, Extended b, ArithmeticState& state) {
  const Kind aKind = classify(a), bKind = classify(b);
  if (aKind == Kind::SignallingNaN || bKind == Kind::SignallingNaN) state.flags |= FLAG_INVALID;
  Extended chosen;
  if (!isNaNKind(bKind)) {
    chosen = a;
  } else if (!isNaNKind(aKind)) {
    chosen = b;
  } else if (aKind != bKind) {
    chosen = aKind == Kind::QuietNaN ? a : b;
  } else if (a.signif != b.signif) {
    chosen = a.signif > b.signif ? a : b;
  } else {
    // Combining the signs with AND makes the result independent of operand order.
    chosen = makeExtended(signOf(a) && signOf(b), EXP_MAX, a.signif);
  }
  chosen.signif |= QUIET_BIT;
  return chosen;
}

bool screenOperands(Extended a, Kind aKind, Extended b, Kind bKind, Extended& result, ArithmeticState& state) {
  if (aKind == Kind::Unsupported || bKind == Kind::Unsupported) {
    result = invalidResult(state);
    return true;
  }
  if (isNaNKind(aKind) || isNaNKind(bKind)) {
    result = propagateNaN(a, b, state);
    return true;
  }
  // Neither result nor state has been touched, so the caller still handles zeros, infinities and
  // denormals.
  return false;
}

}  // namespace tilekml::extended_nan

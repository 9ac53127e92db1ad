// Rounding to an integral value in a chosen direction, as the x87 FRNDINT
// does: the result keeps the operand's sign (so -0.25 gives -0), and only
// the inexact flag tells that something was cut off.
#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "numeric/extended_nan.h"
#include "numeric/extended_rounding.h"

namespace tilekml {

using namespace extended_bits;

Extended extendedRoundToIntegral(Extended value, RoundingMode mode, ArithmeticState& state) {
  const Kind kind = classify(value);
  switch (kind) {
    case Kind::Unsupported:
      return extended_nan::invalidResult(state);
    case Kind::QuietNaN:
    case Kind::SignallingNaN:
      return extended_nan::quietNaN(value, state);
    case Kind::Infinity:
    case Kind::Zero:
      return value;
    case Kind::Denormal:
      state.flags |= FLAG_DENORMAL;
      break;
    case Kind::Normal:
      break;
  }
  const bool negative = signOf(value);
  // Integral bits: e + 1, with value = sig * 2^(e - 63). A denormal counts
  // as the tiniest exponent; it is below one like any e < 0.
  const std::int32_t e = kind == Kind::Denormal ? 1 - EXP_BIAS : exponentOf(value) - EXP_BIAS;
  if (e >= 63) return value;  // no fraction bits
  std::uint64_t sig = value.signif;
  if (e < 0) {
    // Below one: the kept part is zero, so only the direction and, to
    // nearest, whether the value exceeds one half decide.
    state.flags |= FLAG_INEXACT;
    const std::uint64_t half = INTEGER_BIT;
    const std::uint64_t dropped = e == -1 ? sig : (sig != 0 ? 1 : 0);  // sig against 1/2 = 2^63 * 2^-64
    if (extended_rounding::roundsAway(mode, negative, false, dropped, half))
      return makeExtended(negative, EXP_BIAS, INTEGER_BIT);
    return zero(negative);
  }
  const int dropBits = 63 - e;  // 1..63
  const std::uint64_t unit = std::uint64_t{1} << dropBits;
  const std::uint64_t dropped = sig & (unit - 1);
  if (dropped == 0) return value;
  state.flags |= FLAG_INEXACT;
  sig &= ~(unit - 1);
  std::uint32_t exp = exponentOf(value);
  if (extended_rounding::roundsAway(mode, negative, (sig & unit) != 0, dropped, unit >> 1)) {
    sig += unit;
    if (sig == 0) {  // carried into the next power of two
      sig = INTEGER_BIT;
      ++exp;
    }
  }
  return makeExtended(negative, exp, sig);
}

}  // namespace tilekml

// Conversions between extended and the integer, single and double formats.
// Widening is exact (the x87 loads); narrowing rounds to nearest with ties
// to even (the x87 stores).
#include <bit>
#include <cstring>

#include "numeric/extended.h"
#include "numeric/extended_bits.h"
#include "numeric/extended_nan.h"
#include "numeric/extended_rounding.h"

namespace tilekml {
namespace {

using namespace extended_bits;
using extended_rounding::Format;

// The layout of a binary interchange format, as far as the conversions
// need it.
struct Interchange {
  int fractionBits;
  int signBit;
  std::int32_t bias;
  Format format;
};

inline constexpr Interchange DOUBLE{52, 63, 1023, extended_rounding::DOUBLE_FORMAT};
inline constexpr Interchange SINGLE{23, 31, 127, extended_rounding::SINGLE_FORMAT};

// Widens the bits of a single or double. Its quiet bit is the top fraction
// bit, which lands on the extended quiet bit; a signalling NaN is quieted
// and is an invalid operation, a subnormal is a denormal operand.
template <Interchange I>
Extended widen(std::uint64_t bits, ArithmeticState& state) {
  constexpr std::uint64_t FRACTION_MASK = (std::uint64_t{1} << I.fractionBits) - 1;
  constexpr int TO_TOP = 63 - I.fractionBits;  // fraction bits below the integer bit
  constexpr std::uint32_t EXP_ALL_ONES = static_cast<std::uint32_t>(I.format.infinityExp);
  const bool negative = (bits >> I.signBit) != 0;
  const std::uint32_t exp = static_cast<std::uint32_t>(bits >> I.fractionBits) & EXP_ALL_ONES;
  const std::uint64_t fraction = bits & FRACTION_MASK;
  if (exp == EXP_ALL_ONES) {
    if (fraction == 0) return infinity(negative);
    return extended_nan::quietNaN(makeExtended(negative, EXP_MAX, INTEGER_BIT | (fraction << TO_TOP)), state);
  }
  if (exp == 0) {
    if (fraction == 0) return zero(negative);
    state.flags |= FLAG_DENORMAL;
    // fraction * 2^(1 - bias - fractionBits), normalized.
    const int shift = std::countl_zero(fraction);
    const std::int32_t extExp = EXP_BIAS + 63 + 1 - I.bias - I.fractionBits - shift;
    return makeExtended(negative, static_cast<std::uint32_t>(extExp), fraction << shift);
  }
  return makeExtended(negative, static_cast<std::uint32_t>(static_cast<std::int32_t>(exp) - I.bias + EXP_BIAS),
                      INTEGER_BIT | (fraction << TO_TOP));
}

// Narrows to the bits of a single or double. An unsupported encoding gives
// that format's indefinite (negative, quiet); a NaN keeps its top fraction
// bits and comes out quiet.
template <Interchange I>
std::uint64_t narrow(Extended value, ArithmeticState& state) {
  constexpr std::uint64_t FRACTION_MASK = (std::uint64_t{1} << I.fractionBits) - 1;
  constexpr int TO_TOP = 63 - I.fractionBits;
  constexpr std::uint64_t EXP_ALL_ONES = static_cast<std::uint64_t>(I.format.infinityExp) << I.fractionBits;
  constexpr std::uint64_t QUIET_BIT = std::uint64_t{1} << (I.fractionBits - 1);
  constexpr std::uint64_t SIGN = std::uint64_t{1} << I.signBit;
  const std::uint64_t sign = signOf(value) ? SIGN : 0;
  switch (classify(value)) {
    case Kind::Unsupported:
      state.flags |= FLAG_INVALID;
      return SIGN | EXP_ALL_ONES | QUIET_BIT;
    case Kind::QuietNaN:
    case Kind::SignallingNaN:
      value = extended_nan::quietNaN(value, state);
      return sign | EXP_ALL_ONES | ((value.signif >> TO_TOP) & FRACTION_MASK);
    case Kind::Infinity:
      return sign | EXP_ALL_ONES;
    case Kind::Zero:
      return sign;
    case Kind::Denormal:  // far below any subnormal of the narrower format
    case Kind::Normal:
      break;
  }
  const Unpacked v = unpackFinite(value);
  const auto packed = extended_rounding::roundAndPack<I.format>(v.exp - EXP_BIAS + I.bias, v.sig, 0, state);
  return sign | (std::uint64_t{packed.exp} << I.fractionBits) | ((packed.sig >> TO_TOP) & FRACTION_MASK);
}

Extended fromMagnitude(bool negative, std::uint64_t magnitude) {
  if (magnitude == 0) return zero(false);
  const int shift = std::countl_zero(magnitude);
  return makeExtended(negative, static_cast<std::uint32_t>(EXP_BIAS + 63 - shift), magnitude << shift);
}

}  // namespace

Extended extendedFromInt64(std::int64_t value) {
  const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  return fromMagnitude(value < 0, magnitude);
}

Extended extendedFromUint64(std::uint64_t value) { return fromMagnitude(false, value); }

Extended extendedFromDouble(double value, ArithmeticState& state) {
  return widen<DOUBLE>(std::bit_cast<std::uint64_t>(value), state);
}

Extended extendedFromSingle(float value, ArithmeticState& state) {
  return widen<SINGLE>(std::bit_cast<std::uint32_t>(value), state);
}

// Every value; extendedToDouble and extendedToSingle narrow the common ones
// inline.
double extended_general::toDouble(Extended value, ArithmeticState& state) {
  return std::bit_cast<double>(narrow<DOUBLE>(value, state));
}

float extended_general::toSingle(Extended value, ArithmeticState& state) {
  return std::bit_cast<float>(static_cast<std::uint32_t>(narrow<SINGLE>(value, state)));
}

bool extendedToInt64(Extended integral, std::int64_t& out) {
  const Kind kind = classify(integral);
  if (kind == Kind::Zero) {
    out = 0;
    return true;
  }
  if (kind != Kind::Normal) return false;
  const std::int32_t e = exponentOf(integral) - EXP_BIAS;  // the value is sig * 2^(e - 63)
  if (e < 0 || e > 63) return false;
  const std::uint64_t sig = integral.signif;
  if (e < 63 && (sig << (e + 1)) != 0) return false;  // fraction bits left
  const std::uint64_t magnitude = sig >> (63 - e);
  const bool negative = signOf(integral);
  if (e == 63 && !(negative && magnitude == INTEGER_BIT)) return false;
  out = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

}  // namespace tilekml

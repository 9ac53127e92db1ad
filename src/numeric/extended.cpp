// Exact comparison and the classification predicates of extended values.
// The arithmetic itself lives in one file per operation (extended_add,
// extended_mul, extended_div, extended_convert, extended_round_integral),
// all ending in the round-and-pack step of extended_rounding.h.
#include "numeric/extended.h"

#include <cstdint>
#include <limits>

#include "numeric/extended_bits.h"

namespace tilekml {

using namespace extended_bits;

// Every pair; extendedCompare takes two normal values inline.
Ordering extended_general::compare(Extended a, Extended b) {
  const Kind aKind = classify(a), bKind = classify(b);
  if (aKind == Kind::Unsupported || bKind == Kind::Unsupported || isNaNKind(aKind) || isNaNKind(bKind))
    return Ordering::Unordered;
  const bool aZero = aKind == Kind::Zero, bZero = bKind == Kind::Zero;
  if (aZero && bZero) return Ordering::Equal;  // +0 == -0
  const bool aNegative = !aZero && signOf(a), bNegative = !bZero && signOf(b);
  if (aNegative != bNegative) return aNegative ? Ordering::Less : Ordering::Greater;
  // Same sign: order the magnitudes. Normalizing makes the pair (exp, sig)
  // ordered like the value, denormals and pseudo-denormals included;
  // infinity's exponent is above every finite one, zero's below.
  auto magnitudeKey = [](Extended v, Kind kind) -> Unpacked {
    if (kind == Kind::Zero) return {false, std::numeric_limits<std::int32_t>::min(), 0};
    return unpackFinite(v);
  };
  const Unpacked x = magnitudeKey(a, aKind), y = magnitudeKey(b, bKind);
  Ordering magnitude = Ordering::Equal;
  if (x.exp != y.exp) magnitude = x.exp < y.exp ? Ordering::Less : Ordering::Greater;
  else if (x.sig != y.sig) magnitude = x.sig < y.sig ? Ordering::Less : Ordering::Greater;
  if (!aNegative || magnitude == Ordering::Equal) return magnitude;
  return magnitude == Ordering::Less ? Ordering::Greater : Ordering::Less;
}

// The unsupported encodings count as NaNs: like them they compare
// unordered and turn every operation into an invalid one.
bool extendedIsNaN(Extended value) {
  const Kind kind = classify(value);
  return isNaNKind(kind) || kind == Kind::Unsupported;
}

bool extendedIsInfinity(Extended value) { return classify(value) == Kind::Infinity; }

bool extendedIsZero(Extended value) { return classify(value) == Kind::Zero; }

}  // namespace tilekml

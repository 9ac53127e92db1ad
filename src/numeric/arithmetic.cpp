// Expression evaluation: each operation in extended, checked at once.
#include "numeric/arithmetic.h"

#include "numeric/conversions.h"

namespace tilekml {

Extended Arithmetic::of(double value) { return extendedFromDouble(value, state_); }

Extended Arithmetic::of(std::int32_t value) { return extendedFromInt64(value); }

Extended Arithmetic::add(Extended a, Extended b) {
  const Extended r = extendedAdd(a, b, state_);
  checkArithmetic(state_);
  return r;
}

Extended Arithmetic::sub(Extended a, Extended b) {
  const Extended r = extendedSub(a, b, state_);
  checkArithmetic(state_);
  return r;
}

Extended Arithmetic::mul(Extended a, Extended b) {
  const Extended r = extendedMul(a, b, state_);
  checkArithmetic(state_);
  return r;
}

Extended Arithmetic::div(Extended a, Extended b) {
  const Extended r = extendedDiv(a, b, state_);
  checkArithmetic(state_);
  return r;
}

double Arithmetic::storeDouble(Extended value) {
  const double r = extendedToDouble(value, state_);
  checkArithmetic(state_);
  return r;
}

}  // namespace tilekml

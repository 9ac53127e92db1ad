// Expression evaluation: each operation in extended, checked at once.
#include "numeric/arithmetic.h"

#include "numeric/conversions.h"

namespace tilekml {

Extended Arithmetic::of(double value) { return extendedFromDouble(value, state_); }

Extended Arithmetic::of(std::int32_t value) { return extendedFromInt64(value); }

namespace {

using Operation = Extended (*)(Extended, Extended, ArithmeticState&);

Extended checked(Operation operation, Extended a, Extended b, ArithmeticState& state) {
  const Extended r = operation(a, b, state);
  checkArithmetic(state);
  return r;
}

}  // namespace

Extended Arithmetic::add(Extended a, Extended b) { return checked(extendedAdd, a, b, state_); }
Extended Arithmetic::sub(Extended a, Extended b) { return checked(extendedSub, a, b, state_); }
Extended Arithmetic::mul(Extended a, Extended b) { return checked(extendedMul, a, b, state_); }
Extended Arithmetic::div(Extended a, Extended b) { return checked(extendedDiv, a, b, state_); }

double Arithmetic::storeDouble(Extended value) {
  const double r = extendedToDouble(value, state_);
  checkArithmetic(state_);
  return r;
}

}  // namespace tilekml

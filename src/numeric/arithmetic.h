// Expression evaluation as the program does it: every operation in
// extended precision, checked at once; rounding only when a value is stored.
#pragma once

#include <cstdint>

#include "numeric/extended.h"

namespace tilekml {

class Arithmetic {
 public:
  explicit Arithmetic(ArithmeticState& state) : state_(state) {}

  // Operands, converted exactly.
  Extended of(double value);
  Extended of(std::int32_t value);

  // One operation each, followed by checkArithmetic.
  Extended add(Extended a, Extended b);
  Extended sub(Extended a, Extended b);
  Extended mul(Extended a, Extended b);
  Extended div(Extended a, Extended b);

  // Storing into a double variable: rounded to nearest, then checked.
  double storeDouble(Extended value);

  ArithmeticState& state() { return state_; }

 private:
  ArithmeticState& state_;
};

}  // namespace tilekml

// Number text: the fixed fifteen-digit text form of a number.
#pragma once

#include <cstdint>
#include <string>

#include "numeric/extended.h"
#include "values/string_value.h"

namespace tilekml {

// The number text of a double: a sign position, then at most fifteen
// significant digits in fixed form or in exponent form with "D".
std::string formatNumber(double x);

// The print item text of a double variable: the number text and one blank.
std::string formatPrintNumber(double x);

// The print item text of an expression's value: rounded to double first;
// a value outside the double range is runtime error 6 and gives no text.
std::string formatPrintNumber(Extended x, ArithmeticState& state);

// The number text of a 32-bit integer, without a trailing blank.
StringValue longToText(std::int32_t n);

}  // namespace tilekml

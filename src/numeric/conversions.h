// Numeric conversions and the arithmetic check. Every failure is signalled
// as a runtime error with its own location.
#pragma once

#include <cstdint>

#include "numeric/extended.h"

namespace tilekml {

// Tests the sticky flags, clears them, and signals invalid operation (5),
// division by zero (11) or overflow (6) in that order of precedence.
void checkArithmetic(ArithmeticState& state);

std::int16_t roundToInt16(Extended value, ArithmeticState& state);     // ties to even
std::int32_t roundToInt32(Extended value, ArithmeticState& state);     // ties to even
Extended floorValue(Extended value, ArithmeticState& state);           // toward minus infinity
std::int32_t roundToArgument(Extended value, ArithmeticState& state);  // half away from zero
std::int16_t narrowToInt16(std::int32_t value);
void stepInt16(std::int16_t& variable, std::int16_t step);
void stepInt32(std::int32_t& variable, std::int32_t step);

}  // namespace tilekml

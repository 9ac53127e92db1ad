// Conversions from extended values to the integer variables, and the test
// of the sticky flags that follows every arithmetic operation.
#include "numeric/conversions.h"

#include "errors/error_signal.h"
#include "numeric/integer_bounds.h"

namespace tilekml {
namespace {

// The integer an integral extended value stands for, when it lies in
// [low, high]; false for anything else (NaN and infinity included).
bool integralInRange(Extended integral, std::int64_t low, std::int64_t high, std::int64_t& out) {
  return extendedToInt64(integral, out) && out >= low && out <= high;
}

constexpr Extended HALF{0x8000000000000000u, 0x3FFE};  // 2^63 * 2^(16382 - 16383 - 63)

}  // namespace

void checkArithmetic(ArithmeticState& state) {
  const std::uint8_t flags = state.flags;
  state.flags = 0;
  if (flags & FLAG_INVALID) signalError(ERR_INVALID_ARGUMENT, LOC_ARITH_INVALID);
  if (flags & FLAG_ZERO_DIVIDE) signalError(ERR_DIVISION_BY_ZERO, LOC_ARITH_ZERO_DIVIDE);
  if (flags & FLAG_OVERFLOW) signalError(ERR_OVERFLOW, LOC_ARITH_OVERFLOW);
}

std::int16_t roundToInt16(Extended value, ArithmeticState& state) {
  std::int64_t n;
  if (!integralInRange(extendedRoundToIntegral(value, RoundingMode::NearestEven, state), INT16_LOW, INT16_HIGH, n))
    signalError(ERR_OVERFLOW, LOC_ROUND_INT16);
  return static_cast<std::int16_t>(n);
}

std::int32_t roundToInt32(Extended value, ArithmeticState& state) {
  std::int64_t n;
  if (!integralInRange(extendedRoundToIntegral(value, RoundingMode::NearestEven, state), INT32_LOW, INT32_HIGH, n))
    signalError(ERR_OVERFLOW, LOC_ROUND_INT32);
  return static_cast<std::int32_t>(n);
}

Extended floorValue(Extended value, ArithmeticState& state) {
  return extendedRoundToIntegral(value, RoundingMode::Down, state);
}

std::int32_t roundToArgument(Extended value, ArithmeticState& state) {
  std::int64_t n = 0;
  if (!extendedIsZero(value)) {
    // Half away from zero: move the value half a unit outward (one extended
    // operation, rounded), then cut the fraction off.
    const Extended moved = extendedSign(value) ? extendedSub(value, HALF, state) : extendedAdd(value, HALF, state);
    if (!integralInRange(extendedRoundToIntegral(moved, RoundingMode::TowardZero, state), INT32_LOW, INT32_HIGH, n))
      signalError(ERR_OVERFLOW, LOC_ROUND_ARGUMENT);
  }
  return static_cast<std::int32_t>(n);
}

std::int16_t narrowToInt16(std::int32_t value) {
  if (value < INT16_LOW || value > INT16_HIGH) signalError(ERR_OVERFLOW, LOC_NARROW_INT16);
  return static_cast<std::int16_t>(value);
}

void stepInt16(std::int16_t& variable, std::int16_t step) {
  // The sum in the variable's own width, wrapping: a positive step that
  // lands below the old value (or a negative one above it) overflowed.
  const auto next = static_cast<std::int16_t>(static_cast<std::uint16_t>(variable) + static_cast<std::uint16_t>(step));
  if ((step > 0 && next < variable) || (step < 0 && next > variable)) signalError(ERR_OVERFLOW, LOC_STEP_INT16);
  variable = next;
}

void stepInt32(std::int32_t& variable, std::int32_t step) {
  const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(variable) + static_cast<std::uint32_t>(step));
  if ((step > 0 && next < variable) || (step < 0 && next > variable)) signalError(ERR_OVERFLOW, LOC_STEP_INT32);
  variable = next;
}

}  // namespace tilekml

// The arithmetic check and the conversions to integer variables: rounding
// rules, ranges, and the error each one signals.
#include "numeric/conversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>

#include "errors/error_signal.h"
#include "numeric/arithmetic.h"

namespace tilekml {
namespace {

// The error a call signals, if any.
std::optional<ErrorSignal> signalOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const ErrorSignal& e) {
    return e;
  }
  return std::nullopt;
}

void expectSignal(const std::function<void()>& call, ErrorCode code, LocationCode location, const char* what) {
  const std::optional<ErrorSignal> e = signalOf(call);
  ASSERT_TRUE(e.has_value()) << what << ": no error";
  EXPECT_EQ(e->code, code) << what;
  EXPECT_EQ(e->location, location) << what;
}

Extended ext(double value) {
  ArithmeticState ignored;
  return extendedFromDouble(value, ignored);
}

TEST(CheckArithmetic, PrecedenceAndClearing) {
  struct Case {
    std::uint8_t flags;
    std::optional<ErrorSignal> error;
  };
  const Case cases[] = {
      {0, std::nullopt},
      {FLAG_DENORMAL | FLAG_UNDERFLOW | FLAG_INEXACT, std::nullopt},
      {FLAG_INVALID | FLAG_ZERO_DIVIDE | FLAG_OVERFLOW, ErrorSignal{ERR_INVALID_ARGUMENT, LOC_ARITH_INVALID}},
      {FLAG_INVALID | FLAG_INEXACT, ErrorSignal{ERR_INVALID_ARGUMENT, LOC_ARITH_INVALID}},
      {FLAG_ZERO_DIVIDE | FLAG_OVERFLOW, ErrorSignal{ERR_DIVISION_BY_ZERO, LOC_ARITH_ZERO_DIVIDE}},
      {FLAG_OVERFLOW | FLAG_INEXACT, ErrorSignal{ERR_OVERFLOW, LOC_ARITH_OVERFLOW}},
  };
  for (const Case& c : cases) {
    ArithmeticState state;
    state.flags = c.flags;
    const std::optional<ErrorSignal> e = signalOf([&] { checkArithmetic(state); });
    EXPECT_EQ(e.has_value(), c.error.has_value()) << int{c.flags};
    if (e && c.error) {
      EXPECT_EQ(e->code, c.error->code) << int{c.flags};
      EXPECT_EQ(e->location, c.error->location) << int{c.flags};
    }
    EXPECT_EQ(state.flags, 0) << "flags left after " << int{c.flags};
  }
}

// A rounding table: the input, then the result or nullopt for error 6.
template <class T>
struct RoundCase {
  double in;
  std::optional<T> out;
};

TEST(RoundToInt16, NearestTiesToEvenWithinRange) {
  const RoundCase<std::int16_t> cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {0.5, 0},
      {-0.5, 0},
      {32767.4, 32767},
      {32767.5, {}},
      {-32768.5, -32768},
      {-32768.6, {}},
      {1e10, {}},
      {-1.4999999999999998, -1},
  };
  for (const auto& c : cases) {
    ArithmeticState state;
    if (c.out) {
      EXPECT_EQ(roundToInt16(ext(c.in), state), *c.out) << c.in;
    } else {
      expectSignal([&] { roundToInt16(ext(c.in), state); }, ERR_OVERFLOW, LOC_ROUND_INT16, "roundToInt16");
    }
  }
}

TEST(RoundToInt32, NearestTiesToEvenWithinRange) {
  const RoundCase<std::int32_t> cases[] = {
      {2147483647.4, 2147483647}, {2147483647.5, {}}, {-2147483648.5, -2147483648}, {-2147483648.6, {}},
      {-2147483649.5, {}},        {1e300, {}},        {128265.0, 128265},           {-0.0, 0},
  };
  for (const auto& c : cases) {
    ArithmeticState state;
    if (c.out) {
      EXPECT_EQ(roundToInt32(ext(c.in), state), *c.out) << c.in;
    } else {
      expectSignal([&] { roundToInt32(ext(c.in), state); }, ERR_OVERFLOW, LOC_ROUND_INT32, "roundToInt32");
    }
  }
}

TEST(RoundToIntegers, NoNumberIsOutOfRange) {
  const Extended notNumbers[] = {ext(std::numeric_limits<double>::quiet_NaN()),
                                 ext(std::numeric_limits<double>::infinity()),
                                 Extended{0x4000000000000000u, 0x3FFF}};  // unnormal
  for (const Extended& v : notNumbers) {
    ArithmeticState state;
    expectSignal([&] { roundToInt16(v, state); }, ERR_OVERFLOW, LOC_ROUND_INT16, "int16");
    expectSignal([&] { roundToInt32(v, state); }, ERR_OVERFLOW, LOC_ROUND_INT32, "int32");
    expectSignal([&] { roundToArgument(v, state); }, ERR_OVERFLOW, LOC_ROUND_ARGUMENT, "argument");
  }
}

TEST(RoundToArgument, HalfAwayFromZero) {
  const RoundCase<std::int32_t> cases[] = {
      {2.5, 3},
      {-2.5, -3},
      {0.5, 1},
      {-0.5, -1},
      {2.4, 2},
      {0.49999999999999994, 0},  // the largest double below 0.5
      {1.4999999999999998, 1},   // + 0.5 is exact in extended: 1.9999999999999998
      {0.0, 0},
      {-0.0, 0},
      {2147483647.4, 2147483647},
      {-2147483648.4, -2147483648},
      {2147483647.5, {}},
      {-2147483648.5, {}},
  };
  for (const auto& c : cases) {
    ArithmeticState state;
    if (c.out) {
      EXPECT_EQ(roundToArgument(ext(c.in), state), *c.out) << c.in;
    } else {
      expectSignal([&] { roundToArgument(ext(c.in), state); }, ERR_OVERFLOW, LOC_ROUND_ARGUMENT, "argument");
    }
  }
}

TEST(FloorValue, TowardMinusInfinityStayingExtended) {
  const struct {
    double in, out;
  } cases[] = {{2.9, 2}, {-2.5, -3}, {-0.5, -1}, {-0.041666666666666664, -1}, {35.63333333333333, 35}, {3.0, 3}};
  for (const auto& c : cases) {
    ArithmeticState state;
    const Extended r = floorValue(ext(c.in), state);
    EXPECT_EQ(extendedCompare(r, ext(c.out)), Ordering::Equal) << c.in;
  }
}

TEST(NarrowToInt16, AcceptsOnlyTheInt16Range) {
  EXPECT_EQ(narrowToInt16(32767), 32767);
  EXPECT_EQ(narrowToInt16(-32768), -32768);
  EXPECT_EQ(narrowToInt16(0), 0);
  for (std::int32_t v : {32768, -32769, std::numeric_limits<std::int32_t>::max()}) {
    expectSignal([&] { narrowToInt16(v); }, ERR_OVERFLOW, LOC_NARROW_INT16, "narrow");
  }
}

template <class T>
struct StepCase {
  T variable, step;
  std::optional<T> next;  // nullopt: error 6, variable unchanged
};

TEST(StepInt16, ExactOrOverflowLeavingTheVariable) {
  constexpr std::int16_t MAX = 32767, MIN = -32768;
  const StepCase<std::int16_t> cases[] = {
      {32766, 1, MAX}, {MAX, 1, {}},  {MAX, -1, 32766}, {MIN, -1, {}}, {-32767, -1, MIN}, {5, 0, 5},
      {MAX, 0, MAX},   {0, MAX, MAX}, {1, MAX, {}},     {-1, MIN, {}}, {MIN, MAX, -1},    {100, -15, 85},
  };
  for (const auto& c : cases) {
    std::int16_t v = c.variable;
    if (c.next) {
      stepInt16(v, c.step);
      EXPECT_EQ(v, *c.next) << c.variable << " + " << c.step;
    } else {
      expectSignal([&] { stepInt16(v, c.step); }, ERR_OVERFLOW, LOC_STEP_INT16, "stepInt16");
      EXPECT_EQ(v, c.variable) << "changed by the failed step";
    }
  }
}

TEST(StepInt32, ExactOrOverflowLeavingTheVariable) {
  constexpr std::int32_t MAX = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t MIN = std::numeric_limits<std::int32_t>::min();
  const StepCase<std::int32_t> cases[] = {
      {MAX - 15, 15, MAX},  {MAX - 14, 15, {}}, {MIN, -1, {}},  {MIN + 15, -15, MIN},
      {502785, 15, 502800}, {7, 0, 7},          {MIN, MAX, -1}, {-1, MIN, {}},
  };
  for (const auto& c : cases) {
    std::int32_t v = c.variable;
    if (c.next) {
      stepInt32(v, c.step);
      EXPECT_EQ(v, *c.next) << c.variable << " + " << c.step;
    } else {
      expectSignal([&] { stepInt32(v, c.step); }, ERR_OVERFLOW, LOC_STEP_INT32, "stepInt32");
      EXPECT_EQ(v, c.variable) << "changed by the failed step";
    }
  }
}

// ((d - 35) - 11/60) * 3600 with d = 35.1875. In extended, 11/60 rounds to
// 0xBBBBBBBBBBBBBBBC * 2^-66, the difference from 0.1875 is exact, and the
// product rounds to 15 - 15 * 2^-60 = 14.99999999999999998698...: the floor
// is 14. Rounded to double after each step the product would be
// 15.000000000000046, floor 15.
TEST(GridBoundary, ExtendedIntermediatesDecideTheFloor) {
  ArithmeticState state;
  Arithmetic arith(state);
  const Extended d = arith.of(35.1875);
  const Extended product =
      arith.mul(arith.sub(arith.sub(d, arith.of(35)), arith.div(arith.of(11), arith.of(60))), arith.of(3600));
  EXPECT_EQ(product.signExp, 0x4002);
  EXPECT_EQ(product.signif, 0xEFFFFFFFFFFFFFF1u);  // 15 * 2^60 - 15, scaled
  EXPECT_EQ(roundToInt16(floorValue(product, state), state), 14);

  const double minutes = arith.storeDouble(arith.sub(d, arith.of(35)));
  const double eleven60 = arith.storeDouble(arith.div(arith.of(11), arith.of(60)));
  const double diff = arith.storeDouble(arith.sub(arith.of(minutes), arith.of(eleven60)));
  const double doubleProduct = arith.storeDouble(arith.mul(arith.of(diff), arith.of(3600)));
  EXPECT_EQ(doubleProduct, 15.000000000000046);
  EXPECT_EQ(roundToInt16(floorValue(arith.of(doubleProduct), state), state), 15);
}

}  // namespace
}  // namespace tilekml

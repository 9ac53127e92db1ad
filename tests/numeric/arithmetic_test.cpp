// Expression evaluation: every operation checked at once, rounding only at
// the store into a double.
#include "numeric/arithmetic.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>

#include "errors/error_signal.h"

namespace tilekml {
namespace {

class ArithmeticTest : public ::testing::Test {
 protected:
  // The error a call signals; fails the test when there is none.
  ErrorSignal signalOf(const std::function<void()>& call) {
    try {
      call();
    } catch (const ErrorSignal& e) {
      EXPECT_EQ(state.flags, 0) << "flags left after the error";
      return e;
    }
    ADD_FAILURE() << "no error";
    return {};
  }

  ArithmeticState state;
  Arithmetic arith{state};
};

TEST_F(ArithmeticTest, OverflowShowsOnlyWhenStoredAsDouble) {
  const Extended big = arith.mul(arith.of(1e300), arith.of(1e300));  // fine in extended
  EXPECT_EQ(state.flags, 0);
  const ErrorSignal e = signalOf([&] { arith.storeDouble(big); });
  EXPECT_EQ(e.code, ERR_OVERFLOW);
  EXPECT_EQ(e.location, LOC_ARITH_OVERFLOW);
}

TEST_F(ArithmeticTest, DivisionByZeroAndZeroByZero) {
  ErrorSignal e = signalOf([&] { arith.div(arith.of(1), arith.of(0)); });
  EXPECT_EQ(e.code, ERR_DIVISION_BY_ZERO);
  EXPECT_EQ(e.location, LOC_ARITH_ZERO_DIVIDE);
  e = signalOf([&] { arith.div(arith.of(0), arith.of(0)); });
  EXPECT_EQ(e.code, ERR_INVALID_ARGUMENT);
  EXPECT_EQ(e.location, LOC_ARITH_INVALID);
}

TEST_F(ArithmeticTest, InvalidOperationsOfEachKind) {
  const Extended inf = arith.of(std::numeric_limits<double>::infinity());
  EXPECT_EQ(signalOf([&] { arith.sub(inf, inf); }).code, ERR_INVALID_ARGUMENT);
  EXPECT_EQ(signalOf([&] { arith.mul(inf, arith.of(0)); }).code, ERR_INVALID_ARGUMENT);
  // A signalling NaN is already invalid when loaded; the next operation's
  // check reports it.
  const Extended nan = arith.of(std::bit_cast<double>(std::uint64_t{0x7FF0000000000001u}));
  EXPECT_EQ(signalOf([&] { arith.add(nan, arith.of(1)); }).code, ERR_INVALID_ARGUMENT);
}

TEST_F(ArithmeticTest, UnderflowAndInexactPassSilently) {
  const double tiny = arith.storeDouble(arith.mul(arith.of(1e-300), arith.of(1e-300)));
  EXPECT_EQ(tiny, 0.0);
  const double subnormal = arith.storeDouble(arith.mul(arith.of(1e-300), arith.of(1e-20)));
  EXPECT_GT(subnormal, 0.0);
  EXPECT_LT(subnormal, std::numeric_limits<double>::min());
  EXPECT_EQ(arith.storeDouble(arith.div(arith.of(1), arith.of(3))), 1.0 / 3.0);
  EXPECT_EQ(state.flags, 0) << "every check clears the flags";
}

TEST_F(ArithmeticTest, StoringRoundsOnceFromExtended) {
  // The tile edges: the count divided by 3600 in extended, then stored.
  EXPECT_EQ(arith.storeDouble(arith.div(arith.of(std::int32_t{128265}), arith.of(3600.0))), 35.62916666666667);
  EXPECT_EQ(arith.storeDouble(arith.div(arith.of(std::int32_t{502785}), arith.of(3600.0))), 139.6625);
  // 2^53 + 1 is exact in extended; stored, the tie goes to even.
  const Extended sum = arith.add(arith.of(9007199254740992.0), arith.of(1));
  EXPECT_EQ(arith.storeDouble(arith.sub(sum, arith.of(9007199254740992.0))), 1.0);
  EXPECT_EQ(arith.storeDouble(sum), 9007199254740992.0);
  EXPECT_EQ(arith.storeDouble(arith.of(std::numeric_limits<std::int32_t>::min())), -2147483648.0);
}

}  // namespace
}  // namespace tilekml

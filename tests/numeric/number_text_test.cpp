#include "numeric/number_text.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "errors/error_signal.h"
#include "numeric/number_text_writer.h"

namespace tilekml {
namespace {

struct TextCase {
  double value;
  const char* text;  // sign position and body
};

// The fixed cases: zero, whole numbers, fractions below 1, both forms and
// the boundaries between them, the carry through nines, the largest double.
TEST(FormatNumber, KnownTexts) {
  const TextCase cases[] = {
      {0.0, " 0"},
      {-0.0, " 0"},
      {1, " 1"},
      {-1, "-1"},
      {100, " 100"},
      {35.6875, " 35.6875"},
      {139.75, " 139.75"},
      {128265.0 / 3600.0, " 35.6291666666667"},
      {35.633333333550645, " 35.6333333335506"},
      {139.74166666666667, " 139.741666666667"},
      {0.5, " .5"},
      {-0.25, "-.25"},
      {0.1, " .1"},
      {2.0 / 3.0, " .666666666666667"},
      {1.0 / 240.0, " 4.16666666666667D-003"},
      {-1.0 / 240.0, "-4.16666666666667D-003"},
      {0.001, " .001"},
      {1e-15, " .000000000000001"},
      {1e-16, " 1D-016"},
      {1.5e-15, " 1.5D-015"},
      {0.0123456789012345, " 1.23456789012345D-002"},
      {12843000, " 12843000"},
      {2147483647, " 2147483647"},
      {123456789012345, " 123456789012345"},
      {1234567890123456, " 1.23456789012346D+015"},
      {999999999999999, " 999999999999999"},
      {999999999999999.9, " 1D+015"},
      {1e15, " 1D+015"},
      {1e100, " 1D+100"},
      {9.999999999999998, " 10"},
      {99.99999999999999, " 100"},
      {DBL_MAX, " 1.79769313486232D+308"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

// The extremes of the range and of the text length.
TEST(FormatNumber, SmallestValues) {
  const TextCase cases[] = {
      // The smallest subnormal, 4.9406564584124654e-324: the longest text.
      {std::numeric_limits<double>::denorm_min(), " 4.94065645841247D-324"},
      {-std::numeric_limits<double>::denorm_min(), "-4.94065645841247D-324"},
      // The smallest normal double: the fifteenth digit is a 0 and goes.
      {DBL_MIN, " 2.2250738585072D-308"},
      // The largest double below 1 carries into " 1".
      {0.99999999999999989, " 1"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
  EXPECT_EQ(formatNumber(-std::numeric_limits<double>::denorm_min()).size(), NUMBER_TEXT_MAX_BYTES);
}

// Values whose sixteenth decimal digit sits so close to a rounding boundary
// that the table constants decide: N(k) above the true powers pulls small
// values down, P(256) below 1e256 pushes large values up. The decimal value
// rounded to fifteen digits would end in the digit after the one shown
// (expected texts derived from the scaling rules in exact arithmetic).
TEST(FormatNumber, TableConstantsDecideNearBoundaries) {
  const TextCase cases[] = {
      {0x1.2217bdbc496cbp-1022, " 2.52139753841142D-308"},  // decimal 2.5213975384114250...
      {0x1.ae31d8096c696p-423, " 7.75777049142038D-128"},
      {0x1.0300593717684p+1023, " 9.09384705386026D+307"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(formatNumber(c.value), c.text) << c.value;
}

// Every power of ten in the normal double range is a single "1": the digit
// string of the nearest double never reaches the fifteenth place.
TEST(FormatNumber, PowersOfTen) {
  for (int k = -307; k <= 308; ++k) {
    const double value = std::stod("1e" + std::to_string(k));
    std::string expected;
    if (k >= 0 && k <= 14) {
      expected = " 1" + std::string(static_cast<std::size_t>(k), '0');
    } else if (k < 0 && k >= -15) {
      expected = " ." + std::string(static_cast<std::size_t>(-k - 1), '0') + "1";
    } else {
      const int magnitude = k < 0 ? -k : k;
      expected = std::string(" 1D") + (k < 0 ? '-' : '+') + static_cast<char>('0' + magnitude / 100) +
                 static_cast<char>('0' + magnitude / 10 % 10) + static_cast<char>('0' + magnitude % 10);
    }
    EXPECT_EQ(formatNumber(value), expected) << k;
  }
}

TEST(FormatNumber, NanAndInfinityHaveNoSignPosition) {
  EXPECT_EQ(formatNumber(std::numeric_limits<double>::quiet_NaN()), "nan");
  EXPECT_EQ(formatNumber(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(formatNumber(-std::numeric_limits<double>::infinity()), "inf");
}

TEST(FormatPrintNumber, AddsOneBlank) {
  EXPECT_EQ(formatPrintNumber(5.0), " 5 ");
  EXPECT_EQ(formatPrintNumber(35.6875), " 35.6875 ");
  EXPECT_EQ(formatPrintNumber(35.6875).size(), 9u);
  EXPECT_EQ(formatPrintNumber(-1.0 / 240.0), "-4.16666666666667D-003 ");
}

// An expression's value: extended bit patterns around the top of the
// double range (DBL_MAX is significand 0xFFFFFFFFFFFFF800, field 0x43FE).
class PrintExpression : public ::testing::Test {
 protected:
  ArithmeticState state;

  void expectRangeError(Extended x) {
    try {
      formatPrintNumber(x, state);
      ADD_FAILURE() << "no error for " << std::hex << x.signExp << " " << x.signif;
    } catch (const ErrorSignal& e) {
      EXPECT_EQ(e.code, ERR_OVERFLOW);
      EXPECT_EQ(e.location, LOC_PRINT_EXPRESSION_RANGE);
    }
  }
};

TEST_F(PrintExpression, RoundedToDoubleFirst) {
  // 1/3 in extended rounds to the double 1/3.
  const Extended third = extendedDiv(extendedFromUint64(1), extendedFromUint64(3), state);
  EXPECT_EQ(formatPrintNumber(third, state), " .333333333333333 ");
  EXPECT_EQ(formatPrintNumber(extendedFromUint64(5), state), " 5 ");
  // Just below half a double unit above DBL_MAX: rounds down to it.
  EXPECT_EQ(formatPrintNumber(Extended{0xFFFFFFFFFFFFFBFF, 0x43FE}, state), " 1.79769313486232D+308 ");
}

TEST_F(PrintExpression, OutsideTheDoubleRangeIsError6) {
  expectRangeError(Extended{0xFFFFFFFFFFFFFC00, 0x43FE});  // the tie rounds up to 2^1024
  expectRangeError(Extended{0xFFFFFFFFFFFFFC00, 0xC3FE});
  const Extended big = extendedFromDouble(1e300, state);
  expectRangeError(extendedMul(big, big, state));
  expectRangeError(Extended{0x8000000000000000, 0x7FFF});  // infinity
}

TEST(LongToText, ExactDecimalWithoutTrailingBlank) {
  struct Case {
    std::int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {12843000, " 12843000"}, {-5, "-5"}, {0, " 0"}, {2147483647, " 2147483647"}, {-2147483647 - 1, "-2147483648"},
      {50278500, " 50278500"},
  };
  for (const Case& c : cases) EXPECT_EQ(longToText(c.value), c.text) << c.value;
  EXPECT_EQ(longToText(12843000).size(), 9u);
}

}  // namespace
}  // namespace tilekml

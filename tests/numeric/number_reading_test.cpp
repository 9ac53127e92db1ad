#include "numeric/number_reading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

#include "errors/error_signal.h"

namespace tilekml {
namespace {

using namespace std::string_view_literals;

struct ReadCase {
  std::string_view text;
  NumberType type;
  double value;  // the exact value of the typed result
};

const char* typeName(NumberType type) {
  switch (type) {
    case NumberType::Int16:
      return "int16";
    case NumberType::Int32:
      return "int32";
    case NumberType::Single:
      return "single";
    case NumberType::Double:
      return "double";
  }
  return "?";
}

void expectReads(const ReadCase& c) {
  const NumberReading r = readNumber(c.text);
  EXPECT_EQ(r.error, ERR_NONE) << '"' << c.text << '"';
  EXPECT_STREQ(typeName(r.number.type), typeName(c.type)) << '"' << c.text << '"';
  EXPECT_EQ(r.number.value, c.value) << '"' << c.text << '"';
  // A zero read from the digits is always positive zero.
  if (c.value == 0) {
    EXPECT_FALSE(std::signbit(r.number.value)) << '"' << c.text << '"';
  }
}

// Texts that are no number, blanks, stop bytes, and the whole-number types.
TEST(ReadNumber, FrontPartAndWholeNumbers) {
  const ReadCase cases[] = {
      {""sv, NumberType::Int16, 0},
      {"   "sv, NumberType::Int16, 0},
      {" 12"sv, NumberType::Int16, 12},
      {"+5"sv, NumberType::Int16, 5},
      {"- 5"sv, NumberType::Int16, 0},
      {"1 2"sv, NumberType::Int16, 1},
      {"12abc"sv, NumberType::Int16, 12},
      {"35_41_15"sv, NumberType::Int16, 35},
      {"abc"sv, NumberType::Int16, 0},
      {"5."sv, NumberType::Int16, 5},
      {"123.0"sv, NumberType::Int16, 123},
      {"40000"sv, NumberType::Int32, 40000},
      {"-32768"sv, NumberType::Int16, -32768},
      {"2147483648"sv, NumberType::Double, 2147483648.0},
      {"-0"sv, NumberType::Int16, 0},
      {"-.x"sv, NumberType::Int16, 0},
      {"\t5"sv, NumberType::Int16, 0},
      {"12345678"sv, NumberType::Int32, 12345678},
      {"-2147483648"sv, NumberType::Int32, -2147483648.0},
      {"1\0"
       "5"sv,
       NumberType::Int16, 1},
  };
  for (const ReadCase& c : cases) expectReads(c);
}

// Fractions and exponents: single below eight digits held, double from
// eight on; values are the exact values of the rounded results.
TEST(ReadNumber, FractionsAndExponents) {
  const ReadCase cases[] = {
      {".5"sv, NumberType::Single, 0.5},
      {"-.5"sv, NumberType::Single, -0.5},
      {"35.6875"sv, NumberType::Single, 35.6875},
      {"35.68"sv, NumberType::Single, 35.68000030517578125},
      {"139.7416"sv, NumberType::Single, 139.7415924072265625},
      {"139.74167"sv, NumberType::Double, 139.7416699999999991632648743689060211181640625},
      {"0.1"sv, NumberType::Single, 0.100000001490116119384765625},
      {"0.10000000"sv, NumberType::Double, 0.1000000000000000055511151231257827021181583404541015625},
      {"0.00000001234"sv, NumberType::Single, 1.234000013283775842864997684955596923828125e-8},
      {"1E3"sv, NumberType::Single, 1000},
      {"1D3"sv, NumberType::Double, 1000},
      {"2.5E"sv, NumberType::Single, 2.5},
      {"1e-2"sv, NumberType::Single, 0.00999999977648258209228515625},
      {"1234567.5"sv, NumberType::Double, 1234567.5},
      // One unit above the nearest double, 58.82659277589999646806973032653331756591796875.
      {"58.8265927759"sv, NumberType::Double, 58.82659277590000357349708792753517627716064453125},
      // Too small for a single: zero without an error.
      {".000000000000000000000000000000000000000000000001"sv, NumberType::Single, 0},
  };
  for (const ReadCase& c : cases) expectReads(c);
}

// The type suffixes after the digits.
TEST(ReadNumber, TypeSuffixes) {
  const ReadCase cases[] = {
      {"7%"sv, NumberType::Int16, 7},           {"70000%"sv, NumberType::Int32, 70000},
      {"70000%!"sv, NumberType::Single, 70000}, {"3.5%#"sv, NumberType::Double, 3.5},
      {"3.5%&"sv, NumberType::Single, 3.5},  // only "!" and "#" count after "%"
      {"9&"sv, NumberType::Int32, 9},           {"3.25&"sv, NumberType::Double, 3.25},
      {"5!"sv, NumberType::Single, 5},          {"1#"sv, NumberType::Double, 1},
      {"1E3#"sv, NumberType::Single, 1000},  // the marker comes first
  };
  for (const ReadCase& c : cases) expectReads(c);
}

// Hexadecimal and octal: always a double, each step rounded to double.
TEST(ReadNumber, HexadecimalAndOctal) {
  const ReadCase cases[] = {
      {"&H20"sv, NumberType::Double, 32},
      {"&HFFFF"sv, NumberType::Double, 65535},
      {"&hff"sv, NumberType::Double, 255},
      {"&O17"sv, NumberType::Double, 15},
      {"&o777"sv, NumberType::Double, 511},
      {"&O8"sv, NumberType::Double, 0},
      {"&H "sv, NumberType::Double, 0},
      {"&H"sv, NumberType::Int16, 0},
      {"&X1"sv, NumberType::Int16, 0},
      {"  &H10"sv, NumberType::Double, 16},
      // 2^53 + 1 rounds to 2^53 before the last digit: 2^57, where the
      // exact 2^57 + 24 would round to 2^57 + 32.
      {"&H200000000000018"sv, NumberType::Double, 144115188075855872.0},
  };
  for (const ReadCase& c : cases) expectReads(c);
}

// Long digit strings: at most 28 digits are held, and the accumulator is
// cut to 64 bits by dropping its low bits. Expected values are derived
// from the reading rules in exact arithmetic; rounding the cut instead
// would give 0x1.82076f2ce09fdp+6 for the first.
TEST(ReadNumber, AccumulatorCutAndTableConstants) {
  const ReadCase cases[] = {
      {"96.5072600376224229096432143"sv, NumberType::Double, 0x1.82076f2ce09fcp+6},
      {"1234567890123456789012345678999"sv, NumberType::Double, 0x1.f2a353f47450ep+99},
      {"1234567890123456789012345678999.5"sv, NumberType::Double, 0x1.f2a353f47450ep+99},
      {"99999999999999999999999999999999999999999"sv, NumberType::Double, 0x1.25dfa371a19e7p+136},
      // N(256) above 1e-256 makes this one unit above the nearest double.
      {"8.37804700488096D-251"sv, NumberType::Double, 0x1.331ee93dfc52dp-831},
  };
  for (const ReadCase& c : cases) expectReads(c);
}

TEST(ReadNumber, OutOfRangeIsError6) {
  const std::string longHex = "&H1" + std::string(256, '0');  // 2^1024
  const std::string_view cases[] = {
      "1e39"sv,
      "1D309"sv,
      "1e512"sv,
      "1e-600"sv,
      "-1e39"sv,
      "1000000000000000000000000000000000000000E512"sv,  // D is 524
      // An exponent that does not fit 32 bits, even before a zero.
      "1E99999999999"sv,
      "0E99999999999"sv,
      longHex,
  };
  for (const std::string_view text : cases) {
    EXPECT_EQ(readNumber(text).error, ERR_OVERFLOW) << text;
  }
  // Within reach: the exponent fits, the zero needs no scaling.
  expectReads({"0E-600"sv, NumberType::Single, 0});
  expectReads({"1E0000000003"sv, NumberType::Single, 1000});
  const std::string hex1020 = "&H1" + std::string(255, '0');
  expectReads({hex1020, NumberType::Double, 0x1p1020});
}

TEST(TextToNumber, RaisesError6AtItsLocation) {
  EXPECT_EQ(textToNumber("35.6875").value, 35.6875);
  try {
    textToNumber("1e39");
    ADD_FAILURE() << "no error";
  } catch (const ErrorSignal& e) {
    EXPECT_EQ(e.code, ERR_OVERFLOW);
    EXPECT_EQ(e.location, LOC_TEXT_TO_NUMBER);
  }
}

}  // namespace
}  // namespace tilekml

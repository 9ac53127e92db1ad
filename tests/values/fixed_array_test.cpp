#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>

#include "values/error_outcome.h"
#include "values/fixed_array.h"
#include "values/string_ops.h"

namespace tilekml {
namespace {

// The tool's two tile arrays, declared as the program declares them.
class TileArrays : public ::testing::Test {
 protected:
  void SetUp() override {
    declareArray(addresses, {5000});
    declareArray(corners, {5000, 1});
  }

  FixedArray<StringValue> addresses;
  FixedArray<double, 2> corners;
};

TEST_F(TileArrays, StartEmptyAndZero) {
  EXPECT_EQ(addresses.elements.size(), 5001u);
  EXPECT_EQ(corners.elements.size(), 10002u);
  EXPECT_EQ(elementAt(addresses, {0}), "");
  EXPECT_EQ(elementAt(addresses, {5000}), "");
  EXPECT_EQ(elementAt(corners, {0, 0}), 0.0);
  EXPECT_EQ(elementAt(corners, {5000, 1}), 0.0);
}

TEST_F(TileArrays, ElementsAreSeparateVariables) {
  assignString(elementAt(addresses, {1}), "tile one");
  assignString(elementAt(addresses, {2}), "tile two");
  elementAt(corners, {5000, 0}) = 139.5;
  elementAt(corners, {5000, 1}) = 35.25;
  EXPECT_EQ(elementAt(addresses, {1}), "tile one");
  EXPECT_EQ(elementAt(addresses, {2}), "tile two");
  EXPECT_EQ(elementAt(corners, {5000, 0}), 139.5);
  EXPECT_EQ(elementAt(corners, {5000, 1}), 35.25);
  EXPECT_EQ(elementAt(corners, {4999, 1}), 0.0);
}

TEST_F(TileArrays, SubscriptsOutOfRange) {
  struct Case {
    const char* what;
    Outcome got;
    LocationCode location;
  };
  const auto address = [&](std::int32_t s) { return outcomeOf([&] { elementAt(addresses, {s}); }); };
  const auto corner = [&](std::int32_t s0, std::int32_t s1) {
    return outcomeOf([&] { elementAt(corners, {s0, s1}); });
  };
  const Case cases[] = {
      {"address 5001", address(5001), LOC_ELEMENT_LAST_SUBSCRIPT},
      {"address -1", address(-1), LOC_ELEMENT_LAST_SUBSCRIPT},
      {"address most negative", address(INT32_MIN), LOC_ELEMENT_LAST_SUBSCRIPT},
      {"corner (3, 2)", corner(3, 2), LOC_ELEMENT_LAST_SUBSCRIPT},
      {"corner (5000, -1)", corner(5000, -1), LOC_ELEMENT_LAST_SUBSCRIPT},
      {"corner (5001, 0)", corner(5001, 0), LOC_ELEMENT_OTHER_SUBSCRIPT},
      {"corner (-1, 1)", corner(-1, 1), LOC_ELEMENT_OTHER_SUBSCRIPT},
      // Both out of range: the last subscript is checked first.
      {"corner (5001, 2)", corner(5001, 2), LOC_ELEMENT_LAST_SUBSCRIPT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got.code, ERR_SUBSCRIPT);
    EXPECT_EQ(c.got.location, c.location);
  }
}

TEST_F(TileArrays, DeclaredOnlyOnce) {
  // The second declaration is refused before its bounds are looked at.
  for (const std::uint32_t bound : {5000u, 0xFFFFFFFFu}) {
    const Outcome got = outcomeOf([&] { declareArray(addresses, {bound}); });
    EXPECT_EQ(got.code, ERR_REDECLARED);
    EXPECT_EQ(got.location, LOC_ARRAY_REDECLARED);
  }
  const Outcome got = outcomeOf([&] { declareArray(corners, {5000, 1}); });
  EXPECT_EQ(got.code, ERR_REDECLARED);
  EXPECT_EQ(got.location, LOC_ARRAY_REDECLARED);
}

template <typename T, std::size_t DIMENSIONS>
Outcome declareOutcome(std::initializer_list<std::uint32_t> upperBounds) {
  FixedArray<T, DIMENSIONS> array;
  return outcomeOf([&] { declareArray(array, upperBounds); });
}

// Every row fails before any storage is taken, so none allocates.
TEST(DeclareArray, RefusesBoundsAndSizesOverTheLimits) {
  struct Case {
    const char* what;
    Outcome got;
    ErrorCode code;
    LocationCode location;
  };
  const Case cases[] = {
      {"bound -1", declareOutcome<double, 1>({0xFFFFFFFF}), ERR_INVALID_ARGUMENT, LOC_ARRAY_BOUND},
      {"bound 2^31 - 1", declareOutcome<StringValue, 1>({0x7FFFFFFF}), ERR_INVALID_ARGUMENT, LOC_ARRAY_BOUND},
      // Each bound is checked before the sizes are multiplied.
      {"second bound -1", declareOutcome<double, 2>({0x7FFFFFFE, 0xFFFFFFFF}), ERR_INVALID_ARGUMENT, LOC_ARRAY_BOUND},
      // Largest bound: 2147483647 elements, whose bytes overflow 32 bits.
      {"double bound 2^31 - 2", declareOutcome<double, 1>({0x7FFFFFFE}), ERR_SUBSCRIPT, LOC_ARRAY_BYTES_32},
      {"string bound 2^31 - 2", declareOutcome<StringValue, 1>({0x7FFFFFFE}), ERR_SUBSCRIPT, LOC_ARRAY_BYTES_32},
      // 65536 x 65536 = 2^32 elements: a 32-bit product would wrap to 0.
      {"count 2^32", declareOutcome<double, 2>({65535, 65535}), ERR_SUBSCRIPT, LOC_ARRAY_COUNT},
      {"count 2^32 in three", declareOutcome<double, 3>({2047, 2047, 1023}), ERR_SUBSCRIPT, LOC_ARRAY_COUNT},
      // 2^64 elements: a 64-bit product of the whole would wrap to 0.
      {"count 2^64", declareOutcome<double, 4>({65535, 65535, 65535, 65535}), ERR_SUBSCRIPT, LOC_ARRAY_COUNT},
      // 65536 x 65535 elements fit in 32 bits; their 8-byte slots do not.
      {"bytes over 2^32", declareOutcome<double, 2>({65535, 65534}), ERR_SUBSCRIPT, LOC_ARRAY_BYTES_32},
      // 2^28 doubles are 2^31 bytes, one byte over the limit.
      {"double bytes 2^31", declareOutcome<double, 1>({268435455}), ERR_SUBSCRIPT, LOC_ARRAY_BYTES_LIMIT},
      // 178956971 string slots of 12 bytes are 2147483652 bytes.
      {"string bytes over 2^31 - 1", declareOutcome<StringValue, 1>({178956970}), ERR_SUBSCRIPT, LOC_ARRAY_BYTES_LIMIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.got.code, c.code);
    EXPECT_EQ(c.got.location, c.location);
  }
}

TEST(DeclareArray, FailureLeavesTheArrayUndeclared) {
  FixedArray<double, 2> array;
  const Outcome got = outcomeOf([&] { declareArray(array, {3, 0xFFFFFFFF}); });
  EXPECT_EQ(got.code, ERR_INVALID_ARGUMENT);
  EXPECT_FALSE(array.declared);
  EXPECT_TRUE(array.elements.empty());

  declareArray(array, {3, 1});
  EXPECT_TRUE(array.declared);
  EXPECT_EQ(array.elements.size(), 8u);
}

TEST(DeclareArray, WrongNumberOfBoundsIsAProgramFault) {
  FixedArray<double, 2> array;
  EXPECT_THROW(declareArray(array, {5000}), std::invalid_argument);
  EXPECT_THROW(elementAt(array, {1, 2, 3}), std::invalid_argument);
}

TEST(ElementAt, FirstSubscriptVariesFastest) {
  FixedArray<double, 3> array;
  declareArray(array, {1, 2, 3});  // sizes 2, 3, 4
  for (std::int32_t s2 = 0; s2 < 4; ++s2) {
    for (std::int32_t s1 = 0; s1 < 3; ++s1) {
      for (std::int32_t s0 = 0; s0 < 2; ++s0) elementAt(array, {s0, s1, s2}) = s0 + 2 * (s1 + 3 * s2);
    }
  }
  ASSERT_EQ(array.elements.size(), 24u);
  for (std::size_t i = 0; i < array.elements.size(); ++i) EXPECT_EQ(array.elements[i], i) << "position " << i;
}

TEST(ElementAt, DeclaresAnUndeclaredArrayWithBoundTen) {
  FixedArray<double, 2> corners;
  EXPECT_EQ(elementAt(corners, {10, 10}), 0.0);
  EXPECT_TRUE(corners.declared);
  EXPECT_EQ(corners.elements.size(), 121u);
  const Outcome outside = outcomeOf([&] { elementAt(corners, {11, 0}); });
  EXPECT_EQ(outside.code, ERR_SUBSCRIPT);
  EXPECT_EQ(outside.location, LOC_ELEMENT_OTHER_SUBSCRIPT);

  // The declaration happens before the subscript check, and counts as the
  // array's one declaration.
  FixedArray<StringValue> addresses;
  const Outcome tooFar = outcomeOf([&] { elementAt(addresses, {11}); });
  EXPECT_EQ(tooFar.code, ERR_SUBSCRIPT);
  EXPECT_EQ(tooFar.location, LOC_ELEMENT_LAST_SUBSCRIPT);
  const Outcome again = outcomeOf([&] { declareArray(addresses, {5000}); });
  EXPECT_EQ(again.code, ERR_REDECLARED);
  EXPECT_EQ(again.location, LOC_ARRAY_REDECLARED);
}

}  // namespace
}  // namespace tilekml

/*
 * Table-driven GoogleTest checks for byte-string operations: searching, cutting, building from
 * codes, joining, comparing, measuring and assigning. Positions count bytes from 1, and 0 is the
 * search result for "not found". Calls that can be refused run inside outcomeOf, which yields an
 * error code and a location to compare with the table row. Operations returning a string share
 * StringCase and checkStringCases, while the search, length-limit and comparison tests keep their
 * own row types and loops. Expected values containing NUL are written with the s suffix, since a
 * plain literal would end at its first NUL when converted.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "values/error_outcome.h"
#include "values/string_ops.h"

namespace tilekml {
namespace {

using namespace std::string_literals;  // "..."s keeps embedded NUL bytes

// The katakana "da" in code page 932: its second byte is the byte of "_".
const StringValue KATAKANA_DA = "\x83\x5F"s;

// A result is a position in the whole of s, not an offset from start. In "123_45_30" the
// underscores are bytes 4 and 7, so start 5 gives 7, start 7 still gives 7 because the start byte
// itself is examined, and start 8 gives 0.
TEST(StringSearch, FollowsStartAndResultRules) {
  struct Case {
    std::int32_t start;
    StringValue s;
    StringValue pattern;
    std::int32_t result;
    // Rows that leave out the last two fields expect success. In rows that expect an error, result
    // is only a filler and is not compared.
    ErrorCode code = ERR_NONE;
    LocationCode location = LOC_NONE;
  };
  const Case cases[] = {
      // The fields of a degrees_minutes_seconds answer.
      {1, "123_45_30", "_", 4},
      {5, "123_45_30", "_", 7},
      {7, "123_45_30", "_", 7},
      {8, "123_45_30", "_", 0},
      {1, "123.567", "_", 0},
      // A start below 1 is refused before anything else is looked at.
      {0, "123_45_30", "_", 0, ERR_INVALID_ARGUMENT, LOC_SEARCH_START},
      {-1, "", "", 0, ERR_INVALID_ARGUMENT, LOC_SEARCH_START},
      {INT32_MIN, "abc", "a", 0, ERR_INVALID_ARGUMENT, LOC_SEARCH_START},
      // Empty pattern: found at start while start is inside s.
      {3, "abc", "", 3},
      {4, "abc", "", 0},
      {1, "", "", 0},
      {INT32_MAX, "abc", "", 0},
      // Pattern longer than s, or fewer bytes left than the pattern holds.
      {1, "ab", "abc", 0},
      {4, "abcab", "ab", 4},
      {5, "abcab", "ab", 0},
      // The first match at or after start; partial matches do not hide one.
      {2, "abcbc", "bc", 2},
      {3, "abcbc", "bc", 4},
      {1, "aaab", "aab", 2},
      // Byte-wise: NUL is an ordinary byte, and a two-byte character's
      // second byte can match.
      {1, "a\0b"s, "\0b"s, 2},
      {1, "A" + KATAKANA_DA, "_", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " in \"" << c.s << "\" for \"" << c.pattern << "\"");
    // No row expects -1, so a call that fails unexpectedly also shows up as a wrong result.
    std::int32_t result = -1;
    const Outcome got = outcomeOf([&] { result = stringSearch(c.start, c.s, c.pattern); });
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.location, c.location);
    if (c.code == ERR_NONE) {
      EXPECT_EQ(result, c.result);
    }
  }
}

// A string-valued operation with its expected result or error.
struct StringCase {
  const char* what;
  // Wrapped in a callable so that the operation runs inside outcomeOf and not while the table is
  // being built, where an error would escape the check.
  std::function<StringValue()> operation;
  StringValue result;
  ErrorCode code = ERR_NONE;
  LocationCode location = LOC_NONE;
};

// EXPECT checks do not stop the loop, so one run reports every failing row, each labelled with its
// what text.
void checkStringCases(const std::vector<StringCase>& cases) {
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A value that no row expects; it stays in place when the operation fails before returning a
    // string.
    StringValue result = "unset";
    const Outcome got = outcomeOf([&] { result = c.operation(); });
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.location, c.location);
    if (c.code == ERR_NONE) {
      EXPECT_EQ(result, c.result);
    }
  }
}

// A start beyond the end or too large a count shortens the result, but a bad argument is refused
// even where the answer would be empty: start 5 in "123" gives "" with count 2 and an error with
// count -1. Count INT32_MAX from start 8 also guards the clamping, as adding the two in 32 bits
// would overflow.
TEST(StringCuts, ClampCountsAndRefuseNegatives) {
  checkStringCases({
      {"mid 1,3", [] { return stringMid("123_45_30", 1, 3); }, "123"},
      {"mid 5,2", [] { return stringMid("123_45_30", 5, 2); }, "45"},
      {"mid count past end", [] { return stringMid("123_45_30", 8, 100); }, "30"},
      {"mid largest count", [] { return stringMid("123_45_30", 8, INT32_MAX); }, "30"},
      {"mid last byte", [] { return stringMid("123", 3, 1); }, "3"},
      {"mid just past end", [] { return stringMid("123", 4, 1); }, ""},
      {"mid beyond end", [] { return stringMid("123", 5, 2); }, ""},
      {"mid count 0", [] { return stringMid("123", 1, 0); }, ""},
      {"mid of empty", [] { return stringMid("", 1, 0); }, ""},
      {"mid keeps NUL", [] { return stringMid("a\0b\0"s, 2, 2); }, "\0b"s},
      {"mid start 0", [] { return stringMid("123", 0, 2); }, "", ERR_INVALID_ARGUMENT, LOC_MID_ARGUMENTS},
      // A failed search (0) used as a length minus one.
      {"mid count -1", [] { return stringMid("123", 1, 0 - 1); }, "", ERR_INVALID_ARGUMENT, LOC_MID_ARGUMENTS},
      {"mid count -1 past end", [] { return stringMid("123", 5, -1); }, "", ERR_INVALID_ARGUMENT, LOC_MID_ARGUMENTS},
      {"left 2", [] { return stringLeft("abc", 2); }, "ab"},
      {"left past end", [] { return stringLeft("abc", 5); }, "abc"},
      {"left 0", [] { return stringLeft("abc", 0); }, ""},
      {"left of empty", [] { return stringLeft("", INT32_MAX); }, ""},
      {"left splits a character", [] { return stringLeft(KATAKANA_DA, 1); }, "\x83"},
      {"left -1", [] { return stringLeft("abc", -1); }, "", ERR_INVALID_ARGUMENT, LOC_LEFT_LENGTH},
      {"right 2", [] { return stringRight("abc", 2); }, "bc"},
      {"right past end", [] { return stringRight("abc", 5); }, "abc"},
      {"right 0", [] { return stringRight("abc", 0); }, ""},
      {"right keeps NUL", [] { return stringRight("a\0b"s, 2); }, "\0b"s},
      {"right -1", [] { return stringRight("abc", -1); }, "", ERR_INVALID_ARGUMENT, LOC_RIGHT_LENGTH},
      {"right most negative", [] { return stringRight("abc", INT32_MIN); }, "", ERR_INVALID_ARGUMENT, LOC_RIGHT_LENGTH},
  });
}

// Codes are unsigned, so -1 arrives as 4294967295 and is refused for being above 255, just like
// 256.
TEST(CharsFromCodes, OneBytePerCodeUpTo255) {
  checkStringCases({
      {"double quote", [] { return charsFromCodes({34}); }, "\""},
      {"NUL", [] { return charsFromCodes({0}); }, "\0"s},
      {"255", [] { return charsFromCodes({255}); }, "\xFF"},
      {"argument order",
       [] {
         return charsFromCodes({72, 105});
       },
       "Hi"},
      {"256", [] { return charsFromCodes({256}); }, "", ERR_INVALID_ARGUMENT, LOC_CHR_CODE},
      {"negative", [] { return charsFromCodes({static_cast<std::uint32_t>(-1)}); }, "", ERR_INVALID_ARGUMENT,
       LOC_CHR_CODE},
      {"bad later code",
       [] {
         // The valid 65 comes first, so this row shows that one bad code fails the whole call
         // instead of returning a partial string.
         return charsFromCodes({65, 256});
       },
       "", ERR_INVALID_ARGUMENT, LOC_CHR_CODE},
  });
}

TEST(Concatenate, JoinsAllBytes) {
  checkStringCases({
      {"two empty", [] { return concatenate("", ""); }, ""},
      {"empty right", [] { return concatenate("ab", ""); }, "ab"},
      {"empty left", [] { return concatenate("", "cd"); }, "cd"},
      {"NUL on both sides", [] { return concatenate("a\0"s, "\0b"s); }, "a\0\0b"s},
  });
}

// The check takes only the two lengths, so the limit can be tested without allocating strings of
// that size.
TEST(Concatenate, RefusesResultsOverTheLengthLimit) {
  const std::size_t max = MAX_STRING_LENGTH;
  struct Case {
    std::size_t left;
    std::size_t right;
    bool fits;
  };
  // The row marked as exactly the limit relies on MAX_STRING_LENGTH being odd: 7 would give 4 + 3
  // = 7, but 8 would give 5 + 4 = 9, which is over.
  const Case cases[] = {
      {0, 0, true},
      {max, 0, true},
      {0, max, true},
      {max / 2 + 1, max / 2, true},  // exactly the limit
      {max / 2 + 1, max / 2 + 1, false},
      {max, 1, false},
      {1, max, false},
      {0, max + 1, false},
      {max + 1, 0, false},
      {SIZE_MAX, 1, false},  // a sum would wrap around to 0
      {1, SIZE_MAX, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << " + " << c.right);
    const Outcome got = outcomeOf([&] { checkConcatenationLength(c.left, c.right); });
    EXPECT_EQ(got.code, c.fits ? ERR_NONE : ERR_STRING_TOO_LONG);
    EXPECT_EQ(got.location, c.fits ? LOC_NONE : LOC_CONCAT_LENGTH);
  }
}

// Signed bytes would break the 0x7F and 0x80 row, because 0x80 would count as -128 and sort first.
TEST(CompareStrings, UnsignedBytesThenLength) {
  struct Case {
    StringValue left;
    StringValue right;
    Comparison result;
  };
  const Case cases[] = {
      {" ", " ", Comparison::Equal},
      {"", "", Comparison::Equal},
      {"", " ", Comparison::Less},
      {"a", "a ", Comparison::Less},    // no blank padding
      {"a", "a\0"s, Comparison::Less},  // NUL is part of the value
      {"a\0b"s, "a\0c"s, Comparison::Less},
      {"\x7F", "\x80", Comparison::Less},      // bytes are unsigned
      {"\x01\x01", "\xFF", Comparison::Less},  // the first differing byte decides
      {"B", "a", Comparison::Less},            // no case folding
      {KATAKANA_DA, KATAKANA_DA, Comparison::Equal},
  };
  // Gives the result expected with the operands swapped, leaving Equal as it is. Each row thus
  // covers both directions, and the table needs no Greater rows.
  const auto mirrored = [](Comparison c) {
    return c == Comparison::Less ? Comparison::Greater : c == Comparison::Greater ? Comparison::Less : c;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.left << "\" vs \"" << c.right << '"');
    EXPECT_EQ(compareStrings(c.left, c.right), c.result);
    EXPECT_EQ(compareStrings(c.right, c.left), mirrored(c.result));
  }
}

// Neither an embedded NUL nor a two-byte character changes the count: the single katakana has
// length 2.
TEST(StringLength, CountsBytes) {
  EXPECT_EQ(stringLength(""), 0);
  EXPECT_EQ(stringLength("a\0b"s), 3);
  EXPECT_EQ(stringLength(KATAKANA_DA), 2);
}

TEST(AssignString, TargetHoldsItsOwnCopy) {
  StringValue source = "a\0b"s;
  // Longer than the new value, so any leftover tail would make the comparison fail.
  StringValue target = "previous value, longer than the new one";
  assignString(target, source);
  EXPECT_EQ(target, "a\0b"s);
  // Changing the source afterwards would show through in target if the two shared storage.
  source[0] = 'z';
  EXPECT_EQ(target, "a\0b"s);

  // Self-assignment must keep the value; clearing the target before reading the source would lose
  // it.
  assignString(target, target);
  EXPECT_EQ(target, "a\0b"s);

  assignString(target, "");
  EXPECT_EQ(target, "");
}

}  // namespace
}  // namespace tilekml

// The software extended arithmetic against the vectors the x87 computed
// (tests/data/extended_vectors.txt): results bit for bit, NaN payloads
// included, and the sticky flags flag for flag. Unlike the differential
// test it needs no x87, so it checks the arithmetic on every machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "extended_vector_text.h"
#include "numeric/extended.h"

namespace tilekml {
namespace {

using namespace vector_text;

using Fields = std::vector<std::string_view>;

// The software's result fields for a vector's operand fields, in the
// file's text; false when an operand is malformed.
using Compute = bool (*)(const Fields& operands, std::string& result);

// One row of the dispatch table. The name must equal a line's first field exactly and also becomes
// the test's name suffix. The operand count must cover every index that compute reads, since the
// compute functions index their fields without checking.
struct Operation {
  const char* name;
  std::size_t operands;
  Compute compute;
};

// Joins result and flags with the file's single space, as the whole line is later compared as
// text.
std::string withFlags(const std::string& result, const ArithmeticState& state) {
  return result + " " + flags(state.flags);
}

// The arithmetic function is a template argument, so each instantiation is a plain function that
// fits the Compute pointer type.
template <Extended (*OPERATION)(Extended, Extended, ArithmeticState&)>
bool binary(const Fields& in, std::string& result) {
  Extended a, b;
  if (!readExtended(in[0], a) || !readExtended(in[1], b)) return false;
  // A fresh state for each vector: the flags are sticky, so a shared one would carry earlier flags
  // into this result.
  ArithmeticState state;
  const Extended r = OPERATION(a, b, state);
  result = withFlags(extended(r), state);
  return true;
}

bool compare(const Fields& in, std::string& result) {
  Extended a, b;
  if (!readExtended(in[0], a) || !readExtended(in[1], b)) return false;
  // No state and no flags field here, so a compare line ends with the ordering word.
  result = ordering(extendedCompare(a, b));
  return true;
}

bool toDouble(const Fields& in, std::string& result) {
  Extended a;
  if (!readExtended(in[0], a)) return false;
  ArithmeticState state;
  const double d = extendedToDouble(a, state);
  // The bits are written, not the value, so that -0 and +0 or two different NaNs stay distinct.
  result = withFlags(hex(std::bit_cast<std::uint64_t>(d), 16), state);
  return true;
}

bool toSingle(const Fields& in, std::string& result) {
  Extended a;
  if (!readExtended(in[0], a)) return false;
  ArithmeticState state;
  const float f = extendedToSingle(a, state);
  result = withFlags(hex(std::bit_cast<std::uint32_t>(f), 8), state);
  return true;
}

// The rounding mode is fixed at compile time because Compute has no parameter for it; each mode is
// an operation of its own in the table.
template <RoundingMode MODE>
bool roundToIntegral(const Fields& in, std::string& result) {
  Extended a;
  if (!readExtended(in[0], a)) return false;
  ArithmeticState state;
  const Extended r = extendedRoundToIntegral(a, MODE, state);
  result = withFlags(extended(r), state);
  return true;
}

bool fromDouble(const Fields& in, std::string& result) {
  std::uint64_t bits;
  if (!readHex(in[0], 16, bits)) return false;
  ArithmeticState state;
  const Extended r = extendedFromDouble(std::bit_cast<double>(bits), state);
  result = withFlags(extended(r), state);
  return true;
}

bool fromSingle(const Fields& in, std::string& result) {
  std::uint64_t bits;
  if (!readHex(in[0], 8, bits)) return false;
  ArithmeticState state;
  // The narrowing loses nothing: readHex accepted exactly 8 digits, which fit 32 bits.
  const Extended r = extendedFromSingle(std::bit_cast<float>(static_cast<std::uint32_t>(bits)), state);
  result = withFlags(extended(r), state);
  return true;
}

bool fromInt64(const Fields& in, std::string& result) {
  std::uint64_t bits;
  // The digits are read unsigned and reinterpreted below: FFFFFFFFFFFFFFFF becomes -1.
  if (!readHex(in[0], 16, bits)) return false;
  // An exact conversion: it raises no flag.
  result = withFlags(extended(extendedFromInt64(static_cast<std::int64_t>(bits))), ArithmeticState{});
  return true;
}

const Operation OPERATIONS[] = {
    {"add", 2, binary<extendedAdd>},
    {"sub", 2, binary<extendedSub>},
    {"mul", 2, binary<extendedMul>},
    {"div", 2, binary<extendedDiv>},
    {"compare", 2, compare},
    {"todouble", 1, toDouble},
    {"tosingle", 1, toSingle},
    {"round_nearest", 1, roundToIntegral<RoundingMode::NearestEven>},
    {"round_down", 1, roundToIntegral<RoundingMode::Down>},
    {"round_up", 1, roundToIntegral<RoundingMode::Up>},
    {"round_toward_zero", 1, roundToIntegral<RoundingMode::TowardZero>},
    {"fromdouble", 1, fromDouble},
    {"fromsingle", 1, fromSingle},
    {"fromint64", 1, fromInt64},
};

struct VectorLine {
  int number;
  std::string text;
};

// The file's vector lines, read once.
const std::vector<VectorLine>& vectorLines() {
  static const std::vector<VectorLine> lines = [] {
    std::vector<VectorLine> out;
    // A file that cannot be opened gives no lines and no error here; the tests' checks for
    // emptiness report it.
    std::ifstream in(TILEKML_EXTENDED_VECTORS);
    std::string text;
    // Counts skipped lines too, so the number in a failure message is the line's place in the
    // file.
    for (int number = 1; std::getline(in, text); ++number) {
      if (!text.empty() && text[0] != '#') out.push_back({number, text});
    }
    return out;
  }();
  return lines;
}

// The fields are views into text, which must outlive them. Two spaces in a row or one at the end
// give an empty field, which no operand reader accepts. For "a b", start goes 0, 2, 4 and the loop
// ends past size 3.
Fields split(std::string_view text) {
  Fields fields;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    fields.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return fields;
}

// Without a space, find returns npos and the whole line is the name.
std::string operationOf(const std::string& line) { return line.substr(0, line.find(' ')); }

// The vector line as the software would write it for the line's operands;
// empty when the line is malformed.
std::string softwareLine(const Operation& operation, const std::string& text) {
  const Fields fields = split(text);
  // Asks for at least one field after the operands: an add line needs four or more. Surplus fields
  // are not rejected here but make the final text comparison fail.
  if (fields.size() <= 1 + operation.operands) return "";
  const Fields operands(fields.begin() + 1, fields.begin() + 1 + static_cast<std::ptrdiff_t>(operation.operands));
  std::string result;
  if (!operation.compute(operands, result)) return "";
  std::string line = operation.name;
  // Operands are copied as read, so a difference from the file can only come after them.
  for (std::string_view operand : operands) line += " " + std::string(operand);
  return line + " " + result;
}

class ExtendedVectors : public ::testing::TestWithParam<Operation> {};

TEST_P(ExtendedVectors, SoftwareGivesTheX87Result) {
  const Operation& operation = GetParam();
  int checked = 0, failures = 0;
  for (const VectorLine& line : vectorLines()) {
    if (operationOf(line.text) != operation.name) continue;
    ++checked;
    const std::string mine = softwareLine(operation, line.text);
    // Vector lines are never empty, so the empty text of a malformed line counts as a failure. The
    // count rises on every mismatch, but only the first eight are printed.
    if (mine != line.text && ++failures <= 8)
      ADD_FAILURE() << "line " << line.number << ", x87:\n  " << line.text << "\nsoftware:\n  " << mine;
  }
  // Without this, an operation with no vectors would pass having checked nothing.
  EXPECT_GT(checked, 0) << "no " << operation.name << " vectors in " << TILEKML_EXTENDED_VECTORS;
  EXPECT_EQ(failures, 0) << operation.name << " differs from the x87 on " << failures << " of " << checked
                         << " vectors";
}

// GoogleTest requires these names to be unique and made of letters, digits and underscores, which
// limits what the table may call an operation.
INSTANTIATE_TEST_SUITE_P(, ExtendedVectors, ::testing::ValuesIn(OPERATIONS),
                         [](const ::testing::TestParamInfo<Operation>& each) { return each.param.name; });

// A line the test cannot place would otherwise be skipped unseen.
TEST(ExtendedVectorFile, EveryLineNamesAnOperation) {
  // The loop below would pass on an empty list.
  ASSERT_FALSE(vectorLines().empty()) << "no vectors read from " << TILEKML_EXTENDED_VECTORS;
  for (const VectorLine& line : vectorLines()) {
    bool known = false;
    for (const Operation& operation : OPERATIONS) known = known || operationOf(line.text) == operation.name;
    EXPECT_TRUE(known) << "line " << line.number << ": " << line.text;
  }
}

}  // namespace
}  // namespace tilekml

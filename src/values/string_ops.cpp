// String operations on byte strings.
//
// String expressions are evaluated with ordinary values: operands are
// function arguments and results are returned, so there is no operand stack
// as a structure. Its limit of 85 pending operands (error 16) can therefore
// never be reached; no expression of the tool holds more than a handful.
#include "values/string_ops.h"

#include <algorithm>

#include "errors/error_signal.h"

namespace tilekml {
// Every string result is a fresh copy; running out of memory while making
// one is runtime error 7 at the copy's site.

void assignString(StringValue& target, const StringValue& value) {
  // The copy is made before the target is touched, so a failed copy leaves
  // the target as it was.
  StringValue copy = allocateOrSignal([&] { return value; }, LOC_STRING_COPY_MEMORY);
  target.swap(copy);
}

void checkConcatenationLength(std::size_t leftLength, std::size_t rightLength) {
  const std::size_t limit = static_cast<std::size_t>(MAX_STRING_LENGTH);
  // Written as a subtraction so that no sum can wrap around.
  if (leftLength > limit || rightLength > limit - leftLength) {
    signalError(ERR_STRING_TOO_LONG, LOC_CONCAT_LENGTH);
  }
}

StringValue concatenate(const StringValue& left, const StringValue& right) {
  checkConcatenationLength(left.size(), right.size());
  return allocateOrSignal(
      [&] {
        StringValue result;
        result.reserve(left.size() + right.size());
        result.append(left).append(right);
        return result;
      },
      LOC_STRING_COPY_MEMORY);
}

Comparison compareStrings(const StringValue& left, const StringValue& right) {
  // std::char_traits<char> compares bytes as unsigned char, and a string
  // that is a beginning of the other is the lesser one.
  const int order = left.compare(right);
  if (order < 0) return Comparison::Less;
  if (order > 0) return Comparison::Greater;
  return Comparison::Equal;
}

std::int32_t stringSearch(std::int32_t start, const StringValue& s, const StringValue& pattern) {
  if (start < 1) signalError(ERR_INVALID_ARGUMENT, LOC_SEARCH_START);
  const std::size_t from = static_cast<std::size_t>(start);
  if (s.empty() || from > s.size() || pattern.size() > s.size()) return 0;
  if (pattern.empty()) return start;
  // find only tries positions with pattern.size() bytes left from them.
  const std::size_t found = s.find(pattern, from - 1);
  if (found == StringValue::npos) return 0;
  return static_cast<std::int32_t>(found + 1);
}

StringValue stringMid(const StringValue& s, std::int32_t start, std::int32_t count) {
  if (start < 1 || count < 0) signalError(ERR_INVALID_ARGUMENT, LOC_MID_ARGUMENTS);
  const std::size_t from = static_cast<std::size_t>(start);
  if (from > s.size()) return StringValue();
  // substr keeps at most the bytes up to the end of s.
  return allocateOrSignal([&] { return s.substr(from - 1, static_cast<std::size_t>(count)); }, LOC_STRING_COPY_MEMORY);
}

StringValue stringLeft(const StringValue& s, std::int32_t n) {
  if (n < 0) signalError(ERR_INVALID_ARGUMENT, LOC_LEFT_LENGTH);
  return allocateOrSignal([&] { return s.substr(0, static_cast<std::size_t>(n)); }, LOC_STRING_COPY_MEMORY);
}

StringValue stringRight(const StringValue& s, std::int32_t n) {
  if (n < 0) signalError(ERR_INVALID_ARGUMENT, LOC_RIGHT_LENGTH);
  const std::size_t kept = std::min(s.size(), static_cast<std::size_t>(n));
  return allocateOrSignal([&] { return s.substr(s.size() - kept); }, LOC_STRING_COPY_MEMORY);
}

std::int32_t stringLength(const StringValue& s) { return static_cast<std::int32_t>(s.size()); }

StringValue charsFromCodes(std::initializer_list<std::uint32_t> codes) {
  // Negative codes arrive here as large unsigned numbers and fail the same
  // test.
  for (const std::uint32_t code : codes) {
    if (code > 255) signalError(ERR_INVALID_ARGUMENT, LOC_CHR_CODE);
  }
  return allocateOrSignal(
      [&] {
        StringValue result;
        result.reserve(codes.size());
        for (const std::uint32_t code : codes) result.push_back(static_cast<char>(code));
        return result;
      },
      LOC_CHR_MEMORY);
}

}  // namespace tilekml

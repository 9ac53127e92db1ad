// The string operations of the tool. Positions and lengths count bytes,
// positions from 1; nothing here knows of two-byte characters. Every
// failure is signalled as a runtime error with its own location.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "values/string_value.h"

namespace tilekml {

enum class Comparison { Less, Equal, Greater };

void assignString(StringValue& target, const StringValue& value);
StringValue concatenate(const StringValue& left, const StringValue& right);
Comparison compareStrings(const StringValue& left, const StringValue& right);
std::int32_t stringSearch(std::int32_t start, const StringValue& s, const StringValue& pattern);
StringValue stringMid(const StringValue& s, std::int32_t start, std::int32_t count);
StringValue stringLeft(const StringValue& s, std::int32_t n);
StringValue stringRight(const StringValue& s, std::int32_t n);
std::int32_t stringLength(const StringValue& s);
StringValue charsFromCodes(std::initializer_list<std::uint32_t> codes);

}  // namespace tilekml

namespace tilekml {

// The length rule of concatenate on its own: signals 15 when the two
// lengths together exceed MAX_STRING_LENGTH. Taking lengths lets the limit
// be checked (and tested) without building strings of that size.
void checkConcatenationLength(std::size_t leftLength, std::size_t rightLength);

}  // namespace tilekml

// The string operations of the tool. Positions and lengths count bytes,
// positions from 1; nothing here knows of two-byte characters. Every
// failure is signalled as a runtime error with its own location.
#pragma once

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

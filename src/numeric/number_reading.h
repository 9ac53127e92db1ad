// Reading a number from text.
#pragma once

#include <string_view>

#include "errors/error_codes.h"

namespace tilekml {

enum class NumberType { Int16, Int32, Single, Double };

// A typed number. Every type widens to double exactly, so the value is
// kept as the double it widens to.
struct TypedNumber {
  NumberType type = NumberType::Int16;
  double value = 0;
};

struct NumberReading {
  TypedNumber number;
  ErrorCode error = ERR_NONE;  // ERR_OVERFLOW for a number out of range
};

// The pure reader: never throws, never allocates.
NumberReading readNumber(std::string_view text);

// The reader as statements use it: a number out of range is runtime
// error 6 at its location.
TypedNumber textToNumber(std::string_view text);

}  // namespace tilekml

// A string value: any bytes (NUL included), text in code page 932 by
// convention. Positions and lengths count bytes.
#pragma once

#include <cstdint>
#include <string>

namespace tilekml {

using StringValue = std::string;

inline constexpr std::int32_t MAX_STRING_LENGTH = 2147483647;

}  // namespace tilekml

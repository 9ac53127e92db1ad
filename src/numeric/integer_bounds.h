// The ranges of the program's 16-bit and 32-bit integer variables, as 64-bit
// numbers, so that any integral value can be compared with them.
#pragma once

#include <cstdint>
#include <limits>

namespace tilekml {

inline constexpr std::int64_t INT16_LOW = std::numeric_limits<std::int16_t>::min();
inline constexpr std::int64_t INT16_HIGH = std::numeric_limits<std::int16_t>::max();
inline constexpr std::int64_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int64_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

}  // namespace tilekml

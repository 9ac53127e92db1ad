// The powers of ten shared by the number text (scaling into [1, 10), and
// the digits read off as integers) and the number reader (scaling the digits
// by a power of ten, and joining groups of digits).
//
// Each extended entry is an extended bit pattern, significand first, then the sign
// and exponent field (biased by 0x3FFF). These exact patterns decide the
// digits of every number text and the value of every number read, so they
// are written out rather than computed; several are deliberately not the
// extended value nearest to the power they stand for. "Unit" below means
// one unit in the last place of the 64-bit significand.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "numeric/extended.h"

namespace tilekml {

inline constexpr int POWER_STEP_COUNT = 9;

// The exponents k of the table, largest first. Every decimal exponent of
// magnitude below 512 is a sum of distinct entries, taken in this order.
inline constexpr std::array<int, POWER_STEP_COUNT> POWER_STEPS = {256, 128, 64, 32, 16, 8, 4, 2, 1};

// P(k): ten to the power k, in the order of POWER_STEPS.
inline constexpr std::array<Extended, POWER_STEP_COUNT> POSITIVE_POWERS = {{
    {0xAA7EEBFB9DF9DE8C, 0x4351},  // 1e256: 2 units below the nearest value
    {0x93BA47C980E98CDF, 0x41A8},  // 1e128: 1 unit below the nearest value
    {0xC2781F49FFCFA6D5, 0x40D3},  // 1e64: nearest
    {0x9DC5ADA82B70B59E, 0x4069},  // 1e32: nearest
    {0x8E1BC9BF04000000, 0x4034},  // 1e16: exact
    {0xBEBC200000000000, 0x4019},  // 1e8: exact
    {0x9C40000000000000, 0x400C},  // 1e4: exact
    {0xC800000000000000, 0x4005},  // 1e2: exact
    {0xA000000000000000, 0x4002},  // 1e1: exact
}};

// N(k): ten to the power minus k, in the order of POWER_STEPS.
inline constexpr std::array<Extended, POWER_STEP_COUNT> NEGATIVE_POWERS = {{
    {0xC0314325637A19CA, 0x3CAC},  // 1e-256: 144 units above the nearest value
    {0xDDD0467C64BCE4F4, 0x3E55},  // 1e-128: 83 units above
    {0xA87FEA27A539E9C5, 0x3F2A},  // 1e-64: 32 units above
    {0xCFB11EAD453994CE, 0x3F94},  // 1e-32: 20 units above
    {0xE69594BEC44DE166, 0x3FC9},  // 1e-16: 11 units above
    {0xABCC77118461CF01, 0x3FE4},  // 1e-8: 4 units above
    {0xD1B71758E219652E, 0x3FF1},  // 1e-4: 2 units above
    {0xA3D70A3D70A3D70B, 0x3FF8},  // 1e-2: 1 unit above
    {0xCCCCCCCCCCCCCCCD, 0x3FFB},  // 1e-1: nearest
}};

// P(1), the factor of the last scaling step of a value below 1.
inline constexpr Extended POWER_TEN = POSITIVE_POWERS[POWER_STEP_COUNT - 1];

// Ten to the power n as an integer, n = 0 to 19 (10^19 < 2^64).
inline constexpr std::array<std::uint64_t, 20> INTEGER_POWERS_OF_TEN = [] {
  std::array<std::uint64_t, 20> powers{};
  powers[0] = 1;
  for (std::size_t n = 1; n < powers.size(); ++n) powers[n] = powers[n - 1] * 10;
  return powers;
}();

}  // namespace tilekml

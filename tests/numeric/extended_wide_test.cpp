// The 128-bit helpers against the compiler's own 128-bit arithmetic.
#include <gtest/gtest.h>

#include <cstdint>

#include "numeric/extended_wide.h"
#include "numeric/int128.h"

namespace tilekml {
namespace {

// Operands biased towards the carries: all ones, single bits, random.
std::uint64_t operand(std::uint64_t& seed) {
  std::uint64_t z = (seed += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  switch (z % 4) {
    case 0:
      return ~std::uint64_t{0} - (z >> 60);
    case 1:
      return std::uint64_t{1} << (z >> 58);
    default:
      return z * 0x2545F4914F6CDD1Du;
  }
}

// On x86-64 the division is one divq instruction of its own.
TEST(ExtendedWide, DivideMatchesTheCompiler) {
  std::uint64_t seed = 2;
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t d = operand(seed) | 0x8000000000000000u;  // normalized divisor
    const std::uint64_t hi = operand(seed) % d, lo = operand(seed);
    const Uint128 n = (static_cast<Uint128>(hi) << 64) | lo;
    std::uint64_t rem = 0;
    const std::uint64_t q = wide::div128By64(hi, lo, d, rem);
    ASSERT_EQ(q, static_cast<std::uint64_t>(n / d)) << hi << ":" << lo << " / " << d;
    ASSERT_EQ(rem, static_cast<std::uint64_t>(n % d));
  }
}

TEST(ExtendedWide, ShiftRightJamKeepsLostBits) {
  const struct {
    std::uint64_t hi, lo;
    std::uint32_t count;
    std::uint64_t wantHi, wantLo;
  } cases[] = {
      {0x8000000000000000u, 0, 0, 0x8000000000000000u, 0},
      {0x8000000000000001u, 0, 1, 0x4000000000000000u, 0x8000000000000000u},
      {0, 1, 1, 0, 1},  // the lost bit jams
      {0x8000000000000000u, 0, 64, 0, 0x8000000000000000u},
      {0x8000000000000000u, 1, 64, 0, 0x8000000000000001u},
      {0x8000000000000001u, 0, 65, 0, 0x4000000000000001u},
      {0x8000000000000000u, 0, 127, 0, 1},
      {0x8000000000000000u, 0, 128, 0, 1},
      {0, 0, 300, 0, 0},
  };
  for (const auto& c : cases) {
    const wide::U128 r = wide::shiftRightJam128(c.hi, c.lo, c.count);
    EXPECT_EQ(r.hi, c.wantHi) << c.count;
    EXPECT_EQ(r.lo, c.wantLo) << c.count;
  }
}

}  // namespace
}  // namespace tilekml

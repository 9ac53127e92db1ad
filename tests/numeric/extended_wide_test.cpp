// The portable 128-bit helpers, for targets without a 128-bit integer,
// against the compiler's own 128-bit arithmetic.
#include <gtest/gtest.h>

#include <cstdint>

#include "numeric/extended_wide.h"

namespace tilekml {
namespace {

#if defined(__SIZEOF_INT128__)

using U128 = unsigned __int128;

// Operands biased towards the carries: all ones, single bits, random.
std::uint64_t operand(std::uint64_t& seed) {
  std::uint64_t z = (seed += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  switch (z % 4) {
    case 0: return ~std::uint64_t{0} - (z >> 60);
    case 1: return std::uint64_t{1} << (z >> 58);
    default: return z * 0x2545F4914F6CDD1Du;
  }
}

TEST(ExtendedWide, PortableMultiplyMatchesTheCompiler) {
  std::uint64_t seed = 1;
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t a = operand(seed), b = operand(seed);
    const U128 p = static_cast<U128>(a) * b;
    const wide::U128 mine = wide::mul64To128Portable(a, b);
    ASSERT_EQ(mine.hi, static_cast<std::uint64_t>(p >> 64)) << a << " * " << b;
    ASSERT_EQ(mine.lo, static_cast<std::uint64_t>(p)) << a << " * " << b;
  }
}

TEST(ExtendedWide, PortableDivideMatchesTheCompiler) {
  std::uint64_t seed = 2;
  for (int i = 0; i < 100000; ++i) {
    const std::uint64_t d = operand(seed) | 0x8000000000000000u;  // normalized divisor
    const std::uint64_t hi = operand(seed) % d, lo = operand(seed);
    const U128 n = (static_cast<U128>(hi) << 64) | lo;
    std::uint64_t rem = 0, portableRem = 0;
    const std::uint64_t q = wide::div128By64(hi, lo, d, rem);
    const std::uint64_t portable = wide::div128By64Portable(hi, lo, d, portableRem);
    ASSERT_EQ(q, static_cast<std::uint64_t>(n / d)) << hi << ":" << lo << " / " << d;
    ASSERT_EQ(rem, static_cast<std::uint64_t>(n % d));
    ASSERT_EQ(portable, q) << hi << ":" << lo << " / " << d;
    ASSERT_EQ(portableRem, rem);
  }
}

#endif

TEST(ExtendedWide, ShiftRightJamKeepsLostBits) {
  const struct {
    std::uint64_t hi, lo;
    std::uint32_t count;
    std::uint64_t wantHi, wantLo;
  } cases[] = {
      {0x8000000000000000u, 0, 0, 0x8000000000000000u, 0},
      {0x8000000000000001u, 0, 1, 0x4000000000000000u, 0x8000000000000000u},
      {0, 1, 1, 0, 1},                                       // the lost bit jams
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

// Unsigned 128-bit helpers for the software extended format: a 64-bit
// significand and the 64 bits below it travel together as a high and a low
// word.
#pragma once

#include <bit>
#include <cstdint>

#include "numeric/int128.h"

namespace tilekml::wide {

struct U128 {
  std::uint64_t hi;
  std::uint64_t lo;
};

inline U128 mul64To128(std::uint64_t a, std::uint64_t b) {
  const Uint128 p = static_cast<Uint128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
}

// Divides hi:lo by d, which must be greater than hi, so that the quotient
// fits 64 bits.
inline std::uint64_t div128By64(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& rem) {
#if defined(__x86_64__) && defined(__GNUC__)
  // One divq: the compiler's 128-bit division would call a library routine
  // that cannot know the quotient fits 64 bits.
  std::uint64_t q;
  __asm__("divq %[d]" : "=a"(q), "=d"(rem) : [d] "r"(d), "a"(lo), "d"(hi));
  return q;
#else
  const Uint128 n = (static_cast<Uint128>(hi) << 64) | lo;
  rem = static_cast<std::uint64_t>(n % d);
  return static_cast<std::uint64_t>(n / d);
#endif
}

// Shifts hi:lo right by count (any count), keeping a lost non-zero bit as a
// 1 in the lowest position ("jamming"), so that rounding still sees it.
inline U128 shiftRightJam128(std::uint64_t hi, std::uint64_t lo, std::uint32_t count) {
  if (count == 0) return {hi, lo};
  if (count < 64) {
    const std::uint64_t lost = lo << (64 - count);
    return {hi >> count, (hi << (64 - count)) | (lo >> count) | (lost != 0)};
  }
  if (count == 64) return {0, hi | (lo != 0)};
  if (count < 128) {
    const std::uint64_t lost = (hi << (128 - count)) | lo;
    return {0, (hi >> (count - 64)) | (lost != 0)};
  }
  return {0, (hi | lo) != 0};
}

// Shifts hi:lo left by count (0 <= count < 128).
inline U128 shiftLeft128(std::uint64_t hi, std::uint64_t lo, std::uint32_t count) {
  if (count == 0) return {hi, lo};
  if (count < 64) return {(hi << count) | (lo >> (64 - count)), lo << count};
  return {lo << (count - 64), 0};
}

inline int leadingZeros(std::uint64_t x) { return std::countl_zero(x); }

// condition ? x : y with masks instead of a jump, for conditions that are
// data (which operand is larger, whether a sum carried): a compiler may
// turn a plain ?: into a branch that random operands mispredict half the
// time.
inline std::uint64_t select(bool condition, std::uint64_t x, std::uint64_t y) {
  return y ^ ((x ^ y) & (0 - static_cast<std::uint64_t>(condition)));
}

}  // namespace tilekml::wide

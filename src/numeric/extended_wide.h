// Unsigned 128-bit helpers for the software extended format: a 64-bit
// significand and the 64 bits below it travel together as a high and a low
// word. The compiler's 128-bit integer is used where it has one; the
// portable forms are kept beside it (and tested against it) for targets
// without one.
#pragma once

#include <bit>
#include <cstdint>

namespace tilekml::wide {

struct U128 {
  std::uint64_t hi;
  std::uint64_t lo;
};

inline U128 mul64To128Portable(std::uint64_t a, std::uint64_t b) {
  // Four 32 x 32 -> 64-bit partial products; the middle sum needs one carry.
  const std::uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32;
  const std::uint64_t bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
  const std::uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
  const std::uint64_t middle = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
  return {hh + (lh >> 32) + (hl >> 32) + (middle >> 32), (middle << 32) | (ll & 0xFFFFFFFFu)};
}

inline U128 mul64To128(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
  const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
  return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
  return mul64To128Portable(a, b);
#endif
}

// Divides hi:lo by d, which must be normalized (top bit set) and greater
// than hi, so that the quotient fits 64 bits. Schoolbook division in two
// 32-bit digits, each estimated from the top digit of d and corrected at
// most twice (Knuth, algorithm D).
inline std::uint64_t div128By64Portable(std::uint64_t hi, std::uint64_t lo, std::uint64_t d,
                                        std::uint64_t& rem) {
  const std::uint64_t dHi = d >> 32, dLo = d & 0xFFFFFFFFu;
  const std::uint64_t loHi = lo >> 32, loLo = lo & 0xFFFFFFFFu;
  std::uint64_t digits[2];
  std::uint64_t partial = hi;  // always < d
  const std::uint64_t next[2] = {loHi, loLo};
  for (int i = 0; i < 2; ++i) {
    std::uint64_t q = partial / dHi;
    std::uint64_t r = partial % dHi;
    while (q > 0xFFFFFFFFu || q * dLo > ((r << 32) | next[i])) {
      --q;
      r += dHi;
      if (r > 0xFFFFFFFFu) break;
    }
    partial = ((partial << 32) | next[i]) - q * d;  // wraps exactly to the remainder
    digits[i] = q;
  }
  rem = partial;
  return (digits[0] << 32) | digits[1];
}

inline std::uint64_t div128By64(std::uint64_t hi, std::uint64_t lo, std::uint64_t d, std::uint64_t& rem) {
#if defined(__x86_64__) && defined(__GNUC__)
  // One divq: the compiler's 128-bit division would call a library routine
  // that cannot know the quotient fits 64 bits.
  std::uint64_t q;
  __asm__("divq %[d]" : "=a"(q), "=d"(rem) : [d] "r"(d), "a"(lo), "d"(hi));
  return q;
#elif defined(__SIZEOF_INT128__)
  const unsigned __int128 n = (static_cast<unsigned __int128>(hi) << 64) | lo;
  rem = static_cast<std::uint64_t>(n % d);
  return static_cast<std::uint64_t>(n / d);
#else
  return div128By64Portable(hi, lo, d, rem);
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

// Rounding, in one place: the rounding decision shared by every operation,
// and the round-and-pack step that every arithmetic result and every
// narrowing conversion ends in. Internal to the extended operations.
#pragma once

#include <cstdint>

#include "numeric/extended.h"
#include "numeric/extended_wide.h"

namespace tilekml::extended_rounding {

// Whether discarding `dropped` (the bits below the last kept one, read
// against `half`, the weight of the first discarded bit) moves the kept
// value one unit away from zero.
inline bool roundsAway(RoundingMode mode, bool negative, bool lastKeptOdd, std::uint64_t dropped, std::uint64_t half) {
  switch (mode) {
    case RoundingMode::NearestEven:
      // Above one half, or exactly one half with an odd last bit: one
      // comparison, since rounding bits are too random for a branch.
      return dropped > half - (lastKeptOdd ? 1 : 0);
    case RoundingMode::Down:
      return negative && dropped != 0;
    case RoundingMode::Up:
      return !negative && dropped != 0;
    case RoundingMode::TowardZero:
      return false;
  }
  return false;
}

// A destination format: significant bits kept and the biased exponent of
// its infinities. Its values all share the extended layout here: a 64-bit
// significand with the integer bit at the top, so a narrower format just
// keeps fewer of those bits.
struct Format {
  int precision;
  std::int32_t infinityExp;
};

inline constexpr Format EXTENDED_FORMAT{64, 0x7FFF};
inline constexpr Format DOUBLE_FORMAT{53, 0x7FF};
inline constexpr Format SINGLE_FORMAT{24, 0xFF};

// A packed result in the destination's terms: biased exponent (0 for zero
// and subnormal results) and the significand, integer bit at the top for a
// normal result, clear for a subnormal one; the bits below the precision
// are zero.
struct Packed {
  std::uint32_t exp;
  std::uint64_t sig;
};

namespace detail {

struct RoundedSig {
  std::uint64_t sig;
  bool carry;  // the significand rounded up past its top bit (it is then 0)
  bool inexact;
};

// Rounds sig:extra to the top `precision` bits of sig, to nearest, ties to
// even. For precisions below 64, extra only counts as a sticky bit below
// the discarded part of sig (at least 11 bits there, so jamming it into the
// lowest one never makes a tie).
template <int PRECISION>
inline RoundedSig roundSignificand(std::uint64_t sig, std::uint64_t extra) {
  constexpr int DROP = 64 - PRECISION;
  if constexpr (DROP == 0) {
    const bool away = roundsAway(RoundingMode::NearestEven, false, (sig & 1) != 0, extra, std::uint64_t{1} << 63);
    const std::uint64_t rounded = sig + away;
    return {rounded, away && rounded == 0, extra != 0};
  } else {
    // roundsAway's decision, taken by the addition itself: the discarded
    // bits plus (one half - 1 + the last kept bit) reach the next unit
    // exactly when they exceed one half less that bit.
    constexpr std::uint64_t UNIT = std::uint64_t{1} << DROP;
    const std::uint64_t jammed = sig | (extra != 0);
    const std::uint64_t sum = jammed + (UNIT / 2 - 1) + ((sig >> DROP) & 1);
    return {sum & ~(UNIT - 1), sum < jammed, (jammed & (UNIT - 1)) != 0};
  }
}

// The results at the edges of the exponent range: exp below 1, or so high
// that rounding may reach the infinity exponent.
template <Format F>
Packed roundAndPackAtEdge(std::int32_t exp, std::uint64_t sig, std::uint64_t extra, ArithmeticState& state) {
  if (exp < 1) {
    const bool tiny = exp < 0 || !roundSignificand<F.precision>(sig, extra).carry;
    // Any shift past 128 bits leaves only the sticky bit.
    const std::uint32_t shift = exp < -256 ? 257u : static_cast<std::uint32_t>(1 - exp);
    const wide::U128 shifted = wide::shiftRightJam128(sig, extra, shift);
    // The shifted significand is below 2^63, so rounding cannot carry out; it
    // may reach the integer bit, which makes it the smallest normal.
    const RoundedSig r = roundSignificand<F.precision>(shifted.hi, shifted.lo);
    if (r.inexact) state.flags |= tiny ? FLAG_UNDERFLOW | FLAG_INEXACT : FLAG_INEXACT;
    return {(r.sig >> 63) != 0 ? 1u : 0u, r.sig};
  }
  RoundedSig r = roundSignificand<F.precision>(sig, extra);
  if (r.carry) {
    r.sig = std::uint64_t{1} << 63;
    ++exp;
  }
  if (exp >= F.infinityExp) {
    state.flags |= FLAG_OVERFLOW | FLAG_INEXACT;
    return {static_cast<std::uint32_t>(F.infinityExp), std::uint64_t{1} << 63};
  }
  if (r.inexact) state.flags |= FLAG_INEXACT;
  return {static_cast<std::uint32_t>(exp), r.sig};
}

}  // namespace detail

// The test that lets a result skip the edges: exp in 1 .. infinityExp - 2
// can neither be tiny nor overflow, even when rounding carries into the
// next exponent.
template <Format F>
inline bool clearOfEdges(std::int32_t exp) {
  return static_cast<std::uint32_t>(exp - 1) < static_cast<std::uint32_t>(F.infinityExp - 2);
}

// roundAndPack for a result already known to be clear of the edges.
template <Format F>
inline Packed roundAndPackInRange(std::int32_t exp, std::uint64_t sig, std::uint64_t extra, ArithmeticState& state) {
  const detail::RoundedSig r = detail::roundSignificand<F.precision>(sig, extra);
  // The carry without a branch, as it is as random as the bits: a carry
  // past the top bit left zero and means the next power of two. The flag
  // is stored only when it is not set yet (see raiseFlag).
  extended_fast::raiseFlag(state, FLAG_INEXACT, r.inexact);
  return {static_cast<std::uint32_t>(exp) + r.carry, r.sig | (static_cast<std::uint64_t>(r.carry) << 63)};
}

// Rounds the exact result sig:extra * 2^(exp - bias - 63), sig normalized
// (top bit set), exp biased for the destination format and unbounded, to
// nearest with ties to even, and packs it with the x87 masked responses:
//   - too large: infinity, overflow and inexact;
//   - below the smallest normal: a subnormal or zero; underflow when it is
//     both tiny and inexact, tininess being judged after rounding (a value
//     that rounds up to the smallest normal at full precision is not tiny);
//   - any rounding: inexact.
template <Format F>
inline Packed roundAndPack(std::int32_t exp, std::uint64_t sig, std::uint64_t extra, ArithmeticState& state) {
  if (!clearOfEdges<F>(exp)) [[unlikely]]
    return detail::roundAndPackAtEdge<F>(exp, sig, extra, state);
  return roundAndPackInRange<F>(exp, sig, extra, state);
}

// The same for a significand whose top bit may be clear (sums and
// differences): shifts hi:lo left until it is set. hi:lo must not be zero.
template <Format F>
inline Packed normalizeRoundAndPack(std::int32_t exp, std::uint64_t hi, std::uint64_t lo, ArithmeticState& state) {
  const int shift = hi != 0 ? wide::leadingZeros(hi) : 64 + wide::leadingZeros(lo);
  const wide::U128 n = wide::shiftLeft128(hi, lo, static_cast<std::uint32_t>(shift));
  return roundAndPack<F>(exp - shift, n.hi, n.lo, state);
}

}  // namespace tilekml::extended_rounding

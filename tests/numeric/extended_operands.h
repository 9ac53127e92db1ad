// Operands for checking the software extended arithmetic against the x87.
// The differential test draws a million sets from them; the test-vector
// generator draws its random sample.
#pragma once

#include <bit>
#include <cstdint>
#include <utility>

#include "numeric/extended.h"

namespace tilekml {

// A fixed-seed generator (splitmix64) and the operand families drawn from
// it. Exponents favour the places where results change character: zero and
// all ones, the edges of the normal range, the double and single overflow
// and subnormal ranges, and the integers around the bias.
class Operands {
 public:
  explicit Operands(std::uint64_t seed = 0x5EED0F7117E5u) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
  }
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(next() % n); }

  std::uint64_t significand() {
    constexpr std::uint64_t TOP = 0x8000000000000000u;
    switch (below(11)) {
      case 0:
        return TOP;  // powers of two, infinity
      case 7:
        return 0;  // zeros, pseudo-infinities
      case 1:
        return ~std::uint64_t{0};  // all ones: carries
      case 2:
        return TOP | (next() & 0xFFFF);  // short tails: ties, exact sums
      case 3:
        return TOP | (next() >> below(64) << 24);  // few significant bits
      case 4:
        return TOP | (next() << 24 >> below(64));  // short values around the middle
      case 5:
        return next();  // integer bit either way
      case 6:
        return 0xC000000000000000u | (next() & 0xF);  // quiet NaNs near the indefinite
      default:
        return TOP | next();
    }
  }

  std::uint16_t exponent() {
    constexpr int BIAS = 16383;
    switch (below(12)) {
      case 0:
        return 0;
      case 1:
        return 0x7FFF;
      case 2:
        return static_cast<std::uint16_t>(1 + below(4));
      case 3:
        return static_cast<std::uint16_t>(0x7FFE - below(4));
      case 4:
        return static_cast<std::uint16_t>(BIAS + 1020 + below(8));  // double overflow
      case 5:
        return static_cast<std::uint16_t>(BIAS - 1080 + below(64));  // double subnormals
      case 6:
        return static_cast<std::uint16_t>(BIAS + 124 + below(8));  // single overflow
      case 7:
        return static_cast<std::uint16_t>(BIAS - 152 + below(32));  // single subnormals
      case 8:
      case 9:
        return static_cast<std::uint16_t>(BIAS - 4 + below(72));  // integers and fractions
      default:
        return static_cast<std::uint16_t>(below(0x8000));
    }
  }

  Extended value() {
    const std::uint16_t sign = (next() & 1) ? 0x8000 : 0;
    const std::uint16_t exp = exponent();
    return Extended{significand(), static_cast<std::uint16_t>(sign | exp)};
  }

  // A value near a in magnitude: cancellation, alignment shifts of every
  // size, equal significands.
  Extended near(Extended a) {
    const int exp = (a.signExp & 0x7FFF) + static_cast<int>(below(141)) - 70;
    const std::uint16_t clamped = static_cast<std::uint16_t>(exp < 0 ? 0 : exp > 0x7FFF ? 0x7FFF : exp);
    std::uint64_t sig = significand();
    if (below(3) == 0) sig = a.signif + below(5) - 2;
    const std::uint16_t sign = (next() & 1) ? 0x8000 : 0;
    return Extended{sig, static_cast<std::uint16_t>(sign | clamped)};
  }

  double randomDouble() {
    switch (below(16)) {
      case 0:
      case 1:
      case 2:
        return std::bit_cast<double>(next());
      case 3: {
        // Zeros, infinities, subnormals and NaNs of either sign.
        const std::uint64_t sign = next() & 0x8000000000000000u;
        const std::uint64_t fraction = (next() & 0x000FFFFFFFFFFFFFu) >> below(53);
        const std::uint64_t exp = below(2) ? 0 : 0x7FF;
        return std::bit_cast<double>(sign | (exp << 52) | fraction);
      }
      default:
        break;
    }
    // Moderate magnitudes, as a program's own values are.
    const std::uint64_t exp = 1023 - 40 + below(80);
    return std::bit_cast<double>((next() & 0x800FFFFFFFFFFFFFu) | (exp << 52));
  }

  Extended widened(double d) {
    ArithmeticState ignored;
    return extendedFromDouble(d, ignored);
  }

  Extended sumOfDoubles() {
    ArithmeticState ignored;
    return extendedAdd(widened(randomDouble()), widened(randomDouble()), ignored);
  }

  // Significands whose products and quotients land on or next to a
  // rounding boundary.
  std::uint64_t edgeSignificand() {
    constexpr std::uint64_t TOP = 0x8000000000000000u;
    switch (below(4)) {
      case 0:
        return ~std::uint64_t{0} - below(4);
      case 1:
        return TOP + below(4);
      case 2:
        return TOP | (next() >> 1);
      default:
        return significand();
    }
  }

  // A pair whose product (or quotient) has the biased exponent `target`
  // give or take two: the edges of the normal range.
  void edgePair(bool quotient, Extended& a, Extended& b) {
    constexpr int BIAS = 16383;
    const int target = below(2) ? 0 : 0x7FFE;
    const int expA = 1 + static_cast<int>(below(0x7FFE));
    int expB = quotient ? expA - target + BIAS : target - expA + BIAS;
    expB += static_cast<int>(below(5)) - 2;
    if (expB < 1 || expB > 0x7FFE) expB = 1 + static_cast<int>(below(0x7FFE));
    a = Extended{edgeSignificand(), static_cast<std::uint16_t>(expA | ((next() & 1) ? 0x8000 : 0))};
    b = Extended{edgeSignificand(), static_cast<std::uint16_t>(expB | ((next() & 1) ? 0x8000 : 0))};
  }

  // An operand pair of one of the families, in rotation.
  void pair(int i, Extended& a, Extended& b) {
    switch (i % 8) {
      case 6:
        edgePair(false, a, b);
        return;
      case 7:
        edgePair(true, a, b);
        return;
      case 0:
      case 1:
        a = value();
        b = value();
        break;
      case 2:
      case 3:
        a = value();
        b = near(a);
        break;
      case 4:
        a = widened(randomDouble());
        b = widened(randomDouble());
        break;
      default:
        a = sumOfDoubles();
        b = below(2) ? sumOfDoubles() : widened(randomDouble());
        break;
    }
    if (next() & 1) std::swap(a, b);
  }

 private:
  std::uint64_t state_;
};

// Unary operands: the generator's values, widened doubles and sums.
inline Extended unaryOperand(Operands& source, int i) {
  switch (i % 4) {
    case 0:
    case 1:
      return source.value();
    case 2:
      return source.widened(source.randomDouble());
    default:
      return source.sumOfDoubles();
  }
}

}  // namespace tilekml

// The software extended arithmetic against the x87 itself: every operation
// on over a million operand sets, results compared bit for bit (NaN
// payloads included) and all six sticky flags compared with the status
// word. The hardware side is inline assembly with the control word set
// explicitly, so neither the compiler nor the process's floating-point
// environment can change what it computes.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <string>

#include "numeric/extended.h"

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
#define TILEKML_X87_ORACLE 1
#endif

namespace tilekml {
namespace {

#if defined(TILEKML_X87_ORACLE)

constexpr int OPERAND_SETS = 1 << 20;

// x87 control words: every exception masked, 64-bit precision, and the
// rounding control in bits 10-11.
constexpr std::uint16_t CW_NEAREST = 0x037F;
constexpr std::uint16_t CW_DOWN = 0x077F;
constexpr std::uint16_t CW_UP = 0x0B7F;
constexpr std::uint16_t CW_TOWARD_ZERO = 0x0F7F;

// The status word's exception bits are in the order of the FLAG_ bits.
constexpr std::uint16_t STATUS_FLAGS = 0x3F;

struct Outcome {
  std::uint64_t hi;  // significand or the narrowed bits
  std::uint16_t lo;  // sign and exponent (extended results only)
  std::uint8_t flags;
  bool operator==(const Outcome&) const = default;
};

// Extended's first ten bytes are exactly the x87 memory format, so the
// struct itself is the operand of fldt / fstpt.
#define X87_BINARY(NAME, INSTRUCTION)                                                          \
  Outcome NAME(Extended a, Extended b) {                                                      \
    Extended r{};                                                                             \
    std::uint16_t status, saved;                                                              \
    const std::uint16_t control = CW_NEAREST;                                                 \
    __asm__ volatile(                                                                         \
        "fnstcw %[saved]\n\t"                                                                 \
        "fldcw %[control]\n\t"                                                                \
        "fnclex\n\t"                                                                          \
        "fldt %[b]\n\t"                                                                       \
        "fldt %[a]\n\t" INSTRUCTION                                                           \
        " %%st(1), %%st\n\t" /* st(0) = a op b */                                             \
        "fstpt %[r]\n\t"                                                                      \
        "fstp %%st(0)\n\t"                                                                    \
        "fnstsw %[status]\n\t"                                                                \
        "fldcw %[saved]"                                                                      \
        : [r] "=m"(r), [status] "=m"(status), [saved] "=m"(saved)                             \
        : [a] "m"(a), [b] "m"(b), [control] "m"(control));                                    \
    return {r.signif, r.signExp, static_cast<std::uint8_t>(status & STATUS_FLAGS)};           \
  }

X87_BINARY(x87Add, "fadd")
X87_BINARY(x87Sub, "fsub")
X87_BINARY(x87Mul, "fmul")
X87_BINARY(x87Div, "fdiv")

Outcome x87ToDouble(Extended a) {
  double r;
  std::uint16_t status, saved;
  const std::uint16_t control = CW_NEAREST;
  __asm__ volatile(
      "fnstcw %[saved]\n\tfldcw %[control]\n\tfnclex\n\t"
      "fldt %[a]\n\tfstpl %[r]\n\t"
      "fnstsw %[status]\n\tfldcw %[saved]"
      : [r] "=m"(r), [status] "=m"(status), [saved] "=m"(saved)
      : [a] "m"(a), [control] "m"(control));
  return {std::bit_cast<std::uint64_t>(r), 0, static_cast<std::uint8_t>(status & STATUS_FLAGS)};
}

Outcome x87ToSingle(Extended a) {
  float r;
  std::uint16_t status, saved;
  const std::uint16_t control = CW_NEAREST;
  __asm__ volatile(
      "fnstcw %[saved]\n\tfldcw %[control]\n\tfnclex\n\t"
      "fldt %[a]\n\tfstps %[r]\n\t"
      "fnstsw %[status]\n\tfldcw %[saved]"
      : [r] "=m"(r), [status] "=m"(status), [saved] "=m"(saved)
      : [a] "m"(a), [control] "m"(control));
  return {std::bit_cast<std::uint32_t>(r), 0, static_cast<std::uint8_t>(status & STATUS_FLAGS)};
}

Outcome x87FromDouble(double d) {
  Extended r{};
  std::uint16_t status, saved;
  const std::uint16_t control = CW_NEAREST;
  __asm__ volatile(
      "fnstcw %[saved]\n\tfldcw %[control]\n\tfnclex\n\t"
      "fldl %[d]\n\tfstpt %[r]\n\t"
      "fnstsw %[status]\n\tfldcw %[saved]"
      : [r] "=m"(r), [status] "=m"(status), [saved] "=m"(saved)
      : [d] "m"(d), [control] "m"(control));
  return {r.signif, r.signExp, static_cast<std::uint8_t>(status & STATUS_FLAGS)};
}

Outcome x87FromSingle(float f) {
  Extended r{};
  std::uint16_t status, saved;
  const std::uint16_t control = CW_NEAREST;
  __asm__ volatile(
      "fnstcw %[saved]\n\tfldcw %[control]\n\tfnclex\n\t"
      "flds %[f]\n\tfstpt %[r]\n\t"
      "fnstsw %[status]\n\tfldcw %[saved]"
      : [r] "=m"(r), [status] "=m"(status), [saved] "=m"(saved)
      : [f] "m"(f), [control] "m"(control));
  return {r.signif, r.signExp, static_cast<std::uint8_t>(status & STATUS_FLAGS)};
}

Outcome x87RoundToIntegral(Extended a, std::uint16_t control) {
  Extended r{};
  std::uint16_t status, saved;
  __asm__ volatile(
      "fnstcw %[saved]\n\tfldcw %[control]\n\tfnclex\n\t"
      "fldt %[a]\n\tfrndint\n\tfstpt %[r]\n\t"
      "fnstsw %[status]\n\tfldcw %[saved]"
      : [r] "=m"(r), [status] "=m"(status), [saved] "=m"(saved)
      : [a] "m"(a), [control] "m"(control));
  return {r.signif, r.signExp, static_cast<std::uint8_t>(status & STATUS_FLAGS)};
}

Ordering x87Compare(Extended a, Extended b) {
  bool zero, parity, carry;
  __asm__ volatile(
      "fldt %[b]\n\tfldt %[a]\n\t"
      "fucomip %%st(1), %%st\n\t"  // a against b
      "fstp %%st(0)"
      : "=@ccz"(zero), "=@ccp"(parity), "=@ccc"(carry)
      : [a] "m"(a), [b] "m"(b));
  if (parity) return Ordering::Unordered;
  return zero ? Ordering::Equal : carry ? Ordering::Less : Ordering::Greater;
}

Outcome ofExtended(Extended r, const ArithmeticState& s) { return {r.signif, r.signExp, s.flags}; }

// A fixed-seed generator (splitmix64) and the operand families drawn from
// it. Exponents favour the places where results change character: zero and
// all ones, the edges of the normal range, the double and single overflow
// and subnormal ranges, and the integers around the bias.
class Operands {
 public:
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
      case 0: return TOP;                                  // powers of two, infinity
      case 7: return 0;                                    // zeros, pseudo-infinities
      case 1: return ~std::uint64_t{0};                    // all ones: carries
      case 2: return TOP | (next() & 0xFFFF);              // short tails: ties, exact sums
      case 3: return TOP | (next() >> below(64) << 24);    // few significant bits
      case 4: return TOP | (next() << 24 >> below(64));    // short values around the middle
      case 5: return next();                               // integer bit either way
      case 6: return 0xC000000000000000u | (next() & 0xF); // quiet NaNs near the indefinite
      default: return TOP | next();
    }
  }

  std::uint16_t exponent() {
    constexpr int BIAS = 16383;
    switch (below(12)) {
      case 0: return 0;
      case 1: return 0x7FFF;
      case 2: return static_cast<std::uint16_t>(1 + below(4));
      case 3: return static_cast<std::uint16_t>(0x7FFE - below(4));
      case 4: return static_cast<std::uint16_t>(BIAS + 1020 + below(8));   // double overflow
      case 5: return static_cast<std::uint16_t>(BIAS - 1080 + below(64));  // double subnormals
      case 6: return static_cast<std::uint16_t>(BIAS + 124 + below(8));    // single overflow
      case 7: return static_cast<std::uint16_t>(BIAS - 152 + below(32));   // single subnormals
      case 8:
      case 9: return static_cast<std::uint16_t>(BIAS - 4 + below(72));     // integers and fractions
      default: return static_cast<std::uint16_t>(below(0x8000));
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
      case 2: return std::bit_cast<double>(next());
      case 3: {
        // Zeros, infinities, subnormals and NaNs of either sign.
        const std::uint64_t sign = next() & 0x8000000000000000u;
        const std::uint64_t fraction = (next() & 0x000FFFFFFFFFFFFFu) >> below(53);
        const std::uint64_t exp = below(2) ? 0 : 0x7FF;
        return std::bit_cast<double>(sign | (exp << 52) | fraction);
      }
      default: break;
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
      case 0: return ~std::uint64_t{0} - below(4);
      case 1: return TOP + below(4);
      case 2: return TOP | (next() >> 1);
      default: return significand();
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
  std::uint64_t state_ = 0x5EED0F7117E5u;
};

std::string hex(Extended v) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", v.signExp, static_cast<unsigned long long>(v.signif));
  return text;
}

std::string describe(const Outcome& o) {
  char text[48];
  std::snprintf(text, sizeof text, "%04X:%016llX flags %02X", o.lo, static_cast<unsigned long long>(o.hi), o.flags);
  return text;
}

// Runs `count` operand sets through both sides and reports the first few
// differences.
template <class Compare>
void expectAllEqual(const char* what, Compare compare) {
  int mismatches = 0;
  for (int i = 0; i < OPERAND_SETS; ++i) {
    std::string detail;
    if (!compare(i, detail)) {
      if (++mismatches <= 8) ADD_FAILURE() << what << ": " << detail;
    }
  }
  EXPECT_EQ(mismatches, 0) << what << " differs from the x87 on " << mismatches << " of " << OPERAND_SETS;
}

using SoftBinary = Extended (*)(Extended, Extended, ArithmeticState&);
using HardBinary = Outcome (*)(Extended, Extended);

void compareBinary(const char* what, SoftBinary soft, HardBinary hard) {
  Operands source;
  expectAllEqual(what, [&](int i, std::string& detail) {
    Extended a, b;
    source.pair(i, a, b);
    ArithmeticState state;
    const Outcome mine = ofExtended(soft(a, b, state), state);
    const Outcome x87 = hard(a, b);
    if (mine == x87) return true;
    detail = hex(a) + " , " + hex(b) + ": x87 " + describe(x87) + ", software " + describe(mine);
    return false;
  });
}

TEST(ExtendedDifferential, HardwareSideComputesWhatItClaims) {
  // Guards the operand order of the assembly: 7 - 2 = 5 and 8 / 2 = 4.
  const Extended seven{0xE000000000000000u, 0x4001}, two{0x8000000000000000u, 0x4000};
  EXPECT_EQ(x87Sub(seven, two), (Outcome{0xA000000000000000u, 0x4001, 0}));
  const Extended eight{0x8000000000000000u, 0x4002};
  EXPECT_EQ(x87Div(eight, two), (Outcome{0x8000000000000000u, 0x4001, 0}));
  // 1.5 rounded down is 1, inexact.
  EXPECT_EQ(x87RoundToIntegral(Extended{0xC000000000000000u, 0x3FFF}, CW_DOWN),
            (Outcome{0x8000000000000000u, 0x3FFF, FLAG_INEXACT}));
}

TEST(ExtendedDifferential, Add) { compareBinary("add", extendedAdd, x87Add); }
TEST(ExtendedDifferential, Subtract) { compareBinary("subtract", extendedSub, x87Sub); }
TEST(ExtendedDifferential, Multiply) { compareBinary("multiply", extendedMul, x87Mul); }
TEST(ExtendedDifferential, Divide) { compareBinary("divide", extendedDiv, x87Div); }

TEST(ExtendedDifferential, Compare) {
  Operands source;
  expectAllEqual("compare", [&](int i, std::string& detail) {
    Extended a, b;
    source.pair(i, a, b);
    if (i % 16 == 0) b = a;  // equal values, and +0 against -0
    if (i % 16 == 1) b = extendedNegate(a);
    const Ordering mine = extendedCompare(a, b), x87 = x87Compare(a, b);
    if (mine == x87) return true;
    detail = hex(a) + " , " + hex(b) + ": x87 " + std::to_string(static_cast<int>(x87)) + ", software " +
             std::to_string(static_cast<int>(mine));
    return false;
  });
}

// Unary operands: the generator's values, widened doubles and sums.
Extended unaryOperand(Operands& source, int i) {
  switch (i % 4) {
    case 0:
    case 1: return source.value();
    case 2: return source.widened(source.randomDouble());
    default: return source.sumOfDoubles();
  }
}

TEST(ExtendedDifferential, RoundToDouble) {
  Operands source;
  expectAllEqual("to double", [&](int i, std::string& detail) {
    const Extended a = unaryOperand(source, i);
    ArithmeticState state;
    const Outcome mine{std::bit_cast<std::uint64_t>(extendedToDouble(a, state)), 0, state.flags};
    const Outcome x87 = x87ToDouble(a);
    if (mine == x87) return true;
    detail = hex(a) + ": x87 " + describe(x87) + ", software " + describe(mine);
    return false;
  });
}

TEST(ExtendedDifferential, RoundToSingle) {
  Operands source;
  expectAllEqual("to single", [&](int i, std::string& detail) {
    const Extended a = unaryOperand(source, i);
    ArithmeticState state;
    const Outcome mine{std::bit_cast<std::uint32_t>(extendedToSingle(a, state)), 0, state.flags};
    const Outcome x87 = x87ToSingle(a);
    if (mine == x87) return true;
    detail = hex(a) + ": x87 " + describe(x87) + ", software " + describe(mine);
    return false;
  });
}

void compareRoundToIntegral(const char* what, RoundingMode mode, std::uint16_t control) {
  Operands source;
  expectAllEqual(what, [&](int i, std::string& detail) {
    const Extended a = unaryOperand(source, i);
    ArithmeticState state;
    const Outcome mine = ofExtended(extendedRoundToIntegral(a, mode, state), state);
    const Outcome x87 = x87RoundToIntegral(a, control);
    if (mine == x87) return true;
    detail = hex(a) + ": x87 " + describe(x87) + ", software " + describe(mine);
    return false;
  });
}

TEST(ExtendedDifferential, FloorRoundsDown) { compareRoundToIntegral("floor", RoundingMode::Down, CW_DOWN); }
TEST(ExtendedDifferential, RoundToNearestInteger) {
  compareRoundToIntegral("nearest integer", RoundingMode::NearestEven, CW_NEAREST);
}
TEST(ExtendedDifferential, TruncateAndRoundUp) {
  compareRoundToIntegral("truncation", RoundingMode::TowardZero, CW_TOWARD_ZERO);
  compareRoundToIntegral("ceiling", RoundingMode::Up, CW_UP);
}

TEST(ExtendedDifferential, WidenDoubleAndSingle) {
  Operands source;
  expectAllEqual("from double", [&](int, std::string& detail) {
    const double d = source.randomDouble();
    ArithmeticState state;
    const Outcome mine = ofExtended(extendedFromDouble(d, state), state);
    const Outcome x87 = x87FromDouble(d);
    if (mine == x87) return true;
    detail = "bits " + std::to_string(std::bit_cast<std::uint64_t>(d)) + ": x87 " + describe(x87) + ", software " +
             describe(mine);
    return false;
  });
  expectAllEqual("from single", [&](int, std::string& detail) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(source.next()));
    ArithmeticState state;
    const Outcome mine = ofExtended(extendedFromSingle(f, state), state);
    const Outcome x87 = x87FromSingle(f);
    if (mine == x87) return true;
    detail = "bits " + std::to_string(std::bit_cast<std::uint32_t>(f)) + ": x87 " + describe(x87) + ", software " +
             describe(mine);
    return false;
  });
}

#else

TEST(ExtendedDifferential, NeedsX87Hardware) {
  GTEST_SKIP() << "no x87 80-bit long double on this target: the differential test against the hardware "
                  "runs on x86-64 only";
}

#endif

}  // namespace
}  // namespace tilekml

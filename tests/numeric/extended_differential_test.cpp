// The software extended arithmetic against the x87 itself: every operation
// on over a million operand sets, results compared bit for bit (NaN
// payloads included) and all six sticky flags compared with the status
// word. The hardware side is x87_oracle.h.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "extended_operands.h"
#include "numeric/extended.h"
#include "x87_oracle.h"

namespace tilekml {
namespace {

#if defined(TILEKML_X87_ORACLE)

// Draws pseudo-random operands, runs each set through a software routine and its x87 counterpart,
// and counts the sets on which the two disagree. Each test passes expectAllEqual a lambda that
// returns true on agreement and otherwise fills in a description, which the loop there turns into
// a test failure. Where flags are compared, a fresh ArithmeticState per set keeps one operation's
// flags out of the next. Without TILEKML_X87_ORACLE all of this drops out and one skipped test
// takes its place.
constexpr int OPERAND_SETS = 1 << 20;

std::string hex(Extended v) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", v.signExp, static_cast<unsigned long long>(v.signif));
  return text;
}

// Results narrowed to double or single keep their bits in hi and leave lo at 0, so they print as
// 0000: followed by the bits.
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
      // Only the first eight differences are spelled out, since one broken rule can fail on
      // thousands of sets; the count goes on so that the closing check can give the full extent.
      if (++mismatches <= 8) ADD_FAILURE() << what << ": " << detail;
    }
  }
  EXPECT_EQ(mismatches, 0) << what << " differs from the x87 on " << mismatches << " of " << OPERAND_SETS;
}

using SoftBinary = Extended (*)(Extended, Extended, ArithmeticState&);
using HardBinary = Outcome (*)(Extended, Extended);

void compareBinary(const char* what, SoftBinary soft, HardBinary hard) {
  // The default seed is fixed, so a failing set turns up again at the same index on the next run,
  // and the four arithmetic tests all see the same pairs.
  Operands source;
  expectAllEqual(what, [&](int i, std::string& detail) {
    Extended a, b;
    source.pair(i, a, b);
    ArithmeticState state;
    const Outcome mine = ofExtended(soft(a, b, state), state);
    const Outcome x87 = hard(a, b);
    if (mine == x87) return true;
    // Built only on a mismatch, which spares the matching sets the cost of formatting.
    detail = hex(a) + " , " + hex(b) + ": x87 " + describe(x87) + ", software " + describe(mine);
    return false;
  });
}

// With the operands swapped the subtraction would give -5 (sign and exponent C001) and the
// division 1/4 (3FFD), so neither mistake can pass here.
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
    // Indices 0 and 1 modulo 16 both fall in the family of pair() that draws two unrelated values,
    // where equality would be rare. The draws for b are still consumed, so later sets do not
    // shift.
    if (i % 16 == 0) b = a;  // equal values, and +0 against -0
    if (i % 16 == 1) b = extendedNegate(a);
    // extendedCompare takes no state, so only the ordering is checked here, not the flags.
    const Ordering mine = extendedCompare(a, b), x87 = x87Compare(a, b);
    if (mine == x87) return true;
    detail = hex(a) + " , " + hex(b) + ": x87 " + std::to_string(static_cast<int>(x87)) + ", software " +
             std::to_string(static_cast<int>(mine));
    return false;
  });
}

TEST(ExtendedDifferential, RoundToDouble) {
  Operands source;
  expectAllEqual("to double", [&](int i, std::string& detail) {
    const Extended a = unaryOperand(source, i);
    ArithmeticState state;
    // Braced initializers are evaluated left to right, so state.flags is read after the conversion
    // has set it. Moving the flags ahead of the conversion would compare an untouched state.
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

// mode steers the software and control the hardware; the caller must pass two that name the same
// direction, or nearly every fractional operand is reported as different.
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
  // Carries on from the generator state the double sweep left behind. The low 32 bits of a draw
  // are taken as they are, so about one float in 256 has an all-ones exponent and is an infinity
  // or a NaN.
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

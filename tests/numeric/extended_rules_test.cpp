// The x87 rules of the extended arithmetic, case by case, with results
// worked out by hand from the encodings. These hold on every target; on
// x86-64 the differential test checks the same rules against the hardware
// over millions of operands.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "numeric/extended.h"

namespace tilekml {
namespace {

// Feeds hand-picked encodings to the extended routines and checks the exact result bits together
// with the exact set of flags raised. The constants name the special encodings; tables of cases
// combine them, and each loop runs its cases with a fresh ArithmeticState. Extended results are
// compared as text through show, so that +0 and -0, NaN payloads and two encodings of one value
// all count as different. TOP is the explicit integer bit of the significand, which every normal
// number, infinity and true NaN has set.
constexpr std::uint64_t TOP = 0x8000000000000000u;

// Values by their fields: sign and biased exponent, then the significand.
constexpr Extended X(std::uint16_t signExp, std::uint64_t signif) { return Extended{signif, signExp}; }

// The exponent bias is 0x3FFF and TOP alone is a significand of 1.0, so each step of the exponent
// doubles the value: 0x4000 gives 2 and 0x3FFE gives 1/2. Bit 15 is the sign, which turns 3FFF
// into BFFF for -1.
constexpr Extended ONE = X(0x3FFF, TOP);
constexpr Extended MINUS_ONE = X(0xBFFF, TOP);
constexpr Extended TWO = X(0x4000, TOP);
constexpr Extended HALF = X(0x3FFE, TOP);
constexpr Extended ZERO = X(0x0000, 0);
constexpr Extended MINUS_ZERO = X(0x8000, 0);
constexpr Extended INF = X(0x7FFF, TOP);
constexpr Extended MINUS_INF = X(0xFFFF, TOP);
// The default answer to an invalid operation: a quiet NaN with the sign set and no payload beyond
// the quiet bit.
constexpr Extended INDEFINITE = X(0xFFFF, 0xC000000000000000u);
// Bit 62 separates quiet from signalling. Setting it in SNAN_1 gives exactly QNAN_1, which is why
// the quieting cases can expect that constant.
constexpr Extended QNAN_1 = X(0x7FFF, 0xC000000000000001u);
constexpr Extended MINUS_QNAN_1 = X(0xFFFF, 0xC000000000000001u);
constexpr Extended QNAN_2 = X(0x7FFF, 0xC000000000000002u);
constexpr Extended SNAN_1 = X(0x7FFF, 0x8000000000000001u);
constexpr Extended SNAN_2 = X(0x7FFF, 0x8000000000000002u);
constexpr Extended UNNORMAL = X(0x3FFF, 0x4000000000000000u);  // exponent 3FFF, integer bit clear
// An all-ones exponent with the integer bit clear is no longer a valid encoding on the x87, so
// this and PSEUDO_NAN must be caught before any test for infinity or NaN looks at the remaining
// bits.
constexpr Extended PSEUDO_INFINITY = X(0x7FFF, 0);
constexpr Extended PSEUDO_NAN = X(0x7FFF, 1);
// A zero exponent field scales like exponent 1, that is 2^-16382, and the lowest significand bit
// is worth 2^-63 of that.
constexpr Extended DENORMAL_MIN = X(0x0000, 1);                       // 2^-16445
constexpr Extended PSEUDO_DENORMAL = X(0x0000, 0x8000000000000001u);  // worth exponent 1
constexpr Extended MIN_NORMAL = X(0x0001, TOP);                       // 2^-16382
// One more ulp would carry out of the significand into exponent 7FFF, which is infinity.
constexpr Extended MAX = X(0x7FFE, ~std::uint64_t{0});

// Flags are compared for equality, so a case fails on an extra flag as well as on a missing one.
struct Outcome {
  Extended value;
  std::uint8_t flags;
};

std::string show(Extended v) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", v.signExp, static_cast<unsigned long long>(v.signif));
  return text;
}

void expectOutcome(const char* what, Extended got, std::uint8_t gotFlags, Outcome want) {
  // Comparing the texts makes a failure print both encodings in hex.
  EXPECT_EQ(show(got), show(want.value)) << what;
  EXPECT_EQ(gotFlags, want.flags) << what;
}

using Binary = Extended (*)(Extended, Extended, ArithmeticState&);

struct BinaryCase {
  const char* what;
  Binary op;
  Extended a, b;
  Outcome want;
};

// Exponents in the table can be read off against 3FFF: 3FBF is 64 less, so X(0x3FBF, TOP) is
// 2^-64, half an ulp of 1. Added to 1 it is a tie, and the even significand 8000000000000000 wins;
// added to 1 + 2^-63 the tie goes up to ...0002.
TEST(ExtendedRules, TwoOperandResultsAndFlags) {
  // The two products next to the smallest normal differ only in when tininess is judged. Times 1 -
  // 2^-64, the product already fits 64 bits and stays below the limit, so it is tiny; fitting it
  // to the denormal range then rounds it back up to the limit. In the other case the product is 1
  // - 2^-126 times the limit, which rounds to the limit at 64 bits, so no underflow is raised.
  const BinaryCase cases[] = {
      // Rounding to 64 bits, ties to even (1 ulp of 1 is 2^-63).
      {"1 + 2^-64 ties to even, down", extendedAdd, ONE, X(0x3FBF, TOP), {ONE, FLAG_INEXACT}},
      {"(1 + 2^-63) + 2^-64 ties to even, up",
       extendedAdd,
       X(0x3FFF, TOP | 1),
       X(0x3FBF, TOP),
       {X(0x3FFF, TOP | 2), FLAG_INEXACT}},
      {"1 - 2^-65 rounds to 1", extendedSub, ONE, X(0x3FBE, TOP), {ONE, FLAG_INEXACT}},
      {"all ones + 1 ulp carries into the exponent",
       extendedAdd,
       X(0x3FFF, ~std::uint64_t{0}),
       X(0x3FC0, TOP),
       {TWO, 0}},
      // Signed zeros, rounding to nearest.
      {"1 - 1 is +0", extendedSub, ONE, ONE, {ZERO, 0}},
      {"-0 + -0 is -0", extendedAdd, MINUS_ZERO, MINUS_ZERO, {MINUS_ZERO, 0}},
      {"+0 + -0 is +0", extendedAdd, ZERO, MINUS_ZERO, {ZERO, 0}},
      {"-0 - +0 is -0", extendedSub, MINUS_ZERO, ZERO, {MINUS_ZERO, 0}},
      {"-1 * 0 is -0", extendedMul, MINUS_ONE, ZERO, {MINUS_ZERO, 0}},
      // Invalid operations give the real indefinite.
      {"inf - inf", extendedSub, INF, INF, {INDEFINITE, FLAG_INVALID}},
      {"inf + -inf", extendedAdd, INF, MINUS_INF, {INDEFINITE, FLAG_INVALID}},
      {"0 * inf", extendedMul, ZERO, INF, {INDEFINITE, FLAG_INVALID}},
      {"0 / 0", extendedDiv, ZERO, MINUS_ZERO, {INDEFINITE, FLAG_INVALID}},
      {"inf / inf", extendedDiv, INF, MINUS_INF, {INDEFINITE, FLAG_INVALID}},
      // Division by zero: only a finite non-zero dividend raises it.
      {"1 / 0", extendedDiv, ONE, ZERO, {INF, FLAG_ZERO_DIVIDE}},
      {"1 / -0", extendedDiv, ONE, MINUS_ZERO, {MINUS_INF, FLAG_ZERO_DIVIDE}},
      {"inf / 0", extendedDiv, INF, ZERO, {INF, 0}},
      {"denormal / 0 raises no denormal flag", extendedDiv, DENORMAL_MIN, ZERO, {INF, FLAG_ZERO_DIVIDE}},
      {"1 / inf", extendedDiv, ONE, MINUS_INF, {MINUS_ZERO, 0}},
      // Unsupported encodings come before everything else, NaNs included.
      {"unnormal + 1", extendedAdd, UNNORMAL, ONE, {INDEFINITE, FLAG_INVALID}},
      {"pseudo-infinity * 1", extendedMul, PSEUDO_INFINITY, ONE, {INDEFINITE, FLAG_INVALID}},
      {"pseudo-NaN + quiet NaN", extendedAdd, PSEUDO_NAN, QNAN_1, {INDEFINITE, FLAG_INVALID}},
      {"signalling NaN / unnormal", extendedDiv, SNAN_1, UNNORMAL, {INDEFINITE, FLAG_INVALID}},
      // NaN propagation: quieted; a quiet one first; then the larger significand.
      {"signalling NaN + 1 is quieted", extendedAdd, SNAN_1, ONE, {QNAN_1, FLAG_INVALID}},
      {"1 - signalling NaN keeps its sign", extendedSub, ONE, SNAN_1, {QNAN_1, FLAG_INVALID}},
      {"quiet before signalling", extendedAdd, QNAN_1, SNAN_2, {QNAN_1, FLAG_INVALID}},
      {"two quiet: the larger significand", extendedMul, QNAN_1, QNAN_2, {QNAN_2, 0}},
      {"two signalling: the larger, quieted",
       extendedMul,
       SNAN_2,
       SNAN_1,
       {X(0x7FFF, 0xC000000000000002u), FLAG_INVALID}},
      {"equal significands: the positive one", extendedAdd, MINUS_QNAN_1, QNAN_1, {QNAN_1, 0}},
      {"equal significands, other order", extendedDiv, QNAN_1, MINUS_QNAN_1, {QNAN_1, 0}},
      {"a NaN hides the denormal operand", extendedAdd, QNAN_1, DENORMAL_MIN, {QNAN_1, 0}},
      {"NaN / 0 is no division by zero", extendedDiv, QNAN_1, ZERO, {QNAN_1, 0}},
      // Denormal and pseudo-denormal operands.
      {"denormal + 0", extendedAdd, DENORMAL_MIN, ZERO, {DENORMAL_MIN, FLAG_DENORMAL}},
      {"denormal + denormal", extendedAdd, DENORMAL_MIN, DENORMAL_MIN, {X(0x0000, 2), FLAG_DENORMAL}},
      {"pseudo-denormal + 0 comes out normal",
       extendedAdd,
       PSEUDO_DENORMAL,
       ZERO,
       {X(0x0001, 0x8000000000000001u), FLAG_DENORMAL}},
      {"inf * denormal", extendedMul, INF, DENORMAL_MIN, {INF, FLAG_DENORMAL}},
      {"0 / denormal", extendedDiv, ZERO, DENORMAL_MIN, {ZERO, FLAG_DENORMAL}},
      {"denormal / denormal", extendedDiv, DENORMAL_MIN, DENORMAL_MIN, {ONE, FLAG_DENORMAL}},
      {"denormal * denormal underflows to 0",
       extendedMul,
       DENORMAL_MIN,
       DENORMAL_MIN,
       {ZERO, FLAG_DENORMAL | FLAG_UNDERFLOW | FLAG_INEXACT}},
      // Overflow and underflow of the results.
      {"max * 2 overflows", extendedMul, MAX, TWO, {INF, FLAG_OVERFLOW | FLAG_INEXACT}},
      {"-max - max overflows",
       extendedSub,
       X(0xFFFE, ~std::uint64_t{0}),
       MAX,
       {MINUS_INF, FLAG_OVERFLOW | FLAG_INEXACT}},
      {"smallest normal / 2 is an exact denormal", extendedDiv, MIN_NORMAL, TWO, {X(0x0000, TOP >> 1), 0}},
      {"smallest normal * (1 - 2^-64): tiny, rounds up to it",
       extendedMul,
       MIN_NORMAL,
       X(0x3FFE, ~std::uint64_t{0}),
       {MIN_NORMAL, FLAG_UNDERFLOW | FLAG_INEXACT}},
      // (1 - 2^-63)(1 + 2^-63) 2^-16382 lies below the smallest normal but
      // rounds to it at 64 bits: not tiny after rounding, so no underflow.
      {"tininess after rounding",
       extendedMul,
       X(0x3FFE, 0xFFFFFFFFFFFFFFFEu),
       X(0x0001, TOP | 1),
       {MIN_NORMAL, FLAG_INEXACT}},
      // Division rounds its 64 quotient bits once: 1/3 = 0.AAAA..., 2/3 up.
      {"1 / 3", extendedDiv, ONE, X(0x4000, 0xC000000000000000u), {X(0x3FFD, 0xAAAAAAAAAAAAAAABu), FLAG_INEXACT}},
      {"2 / 3", extendedDiv, TWO, X(0x4000, 0xC000000000000000u), {X(0x3FFE, 0xAAAAAAAAAAAAAAABu), FLAG_INEXACT}},
  };
  for (const BinaryCase& c : cases) {
    // A new state for each case, since flags are only ever added: with a shared one, the inexact
    // flag of the first case would fail every later exact one.
    ArithmeticState state;
    const Extended r = c.op(c.a, c.b, state);
    expectOutcome(c.what, r, state.flags, c.want);
  }
}

TEST(ExtendedRules, FlagsAreStickyAndOnlyAdded) {
  ArithmeticState state;
  // Starts with a flag that neither operation below raises. The exact 1 + 1 must leave it alone,
  // and 1 / 3 must add inexact beside it.
  state.flags = FLAG_OVERFLOW;
  (void)extendedAdd(ONE, ONE, state);
  EXPECT_EQ(state.flags, FLAG_OVERFLOW);
  (void)extendedDiv(ONE, X(0x4000, 0xC000000000000000u), state);
  EXPECT_EQ(state.flags, FLAG_OVERFLOW | FLAG_INEXACT);
}

struct NarrowCase {
  const char* what;
  Extended in;
  // Wide enough for either format; the single cases put their 32-bit pattern in the low half.
  std::uint64_t bits;
  std::uint8_t flags;
};

// A double keeps 53 of the 64 significand bits, so the low 11 are dropped: one ulp is 0x800 and a
// tie is 0x400. TOP | 0xC00 is one and a half ulps above 1, and the tie goes to the even
// neighbour, two ulps up. NaN payloads are cut off instead of rounded: the low bits FFF leave a 1
// after the shift by 11, while the payload 1 of SNAN_1 disappears.
TEST(ExtendedRules, RoundingToDouble) {
  const NarrowCase cases[] = {
      {"1 + 2^-53: a tie, to even", X(0x3FFF, TOP | 0x400), 0x3FF0000000000000u, FLAG_INEXACT},
      {"1 + 3 * 2^-53: a tie, to even (up)", X(0x3FFF, TOP | 0xC00), 0x3FF0000000000002u, FLAG_INEXACT},
      {"1 + 2^-53 + 2^-63: above the tie", X(0x3FFF, TOP | 0x401), 0x3FF0000000000001u, FLAG_INEXACT},
      {"the largest double, exactly", X(0x43FE, 0xFFFFFFFFFFFFF800u), 0x7FEFFFFFFFFFFFFFu, 0},
      {"half an ulp above it overflows", X(0x43FE, 0xFFFFFFFFFFFFFC00u), 0x7FF0000000000000u,
       FLAG_OVERFLOW | FLAG_INEXACT},
      {"-2^1024 overflows", X(0xC3FF, TOP), 0xFFF0000000000000u, FLAG_OVERFLOW | FLAG_INEXACT},
      {"2^-1074 exactly: no underflow", X(0x3FFF - 1074, TOP), 0x0000000000000001u, 0},
      {"2^-1075: a tie, to 0", X(0x3FFF - 1075, TOP), 0x0000000000000000u, FLAG_UNDERFLOW | FLAG_INEXACT},
      {"0.75 * 2^-1074 rounds up", X(0x3FFF - 1075, 0xC000000000000000u), 0x0000000000000001u,
       FLAG_UNDERFLOW | FLAG_INEXACT},
      {"just below 2^-1022, rounds to it: not tiny", X(0x3FFF - 1023, 0xFFFFFFFFFFFFFC00u), 0x0010000000000000u,
       FLAG_INEXACT},
      {"an extended denormal", DENORMAL_MIN, 0, FLAG_UNDERFLOW | FLAG_INEXACT},
      {"-0", MINUS_ZERO, 0x8000000000000000u, 0},
      {"-inf", MINUS_INF, 0xFFF0000000000000u, 0},
      {"a quiet NaN keeps its top fraction bits", X(0xFFFF, 0xC000000000000FFFu), 0xFFF8000000000001u, 0},
      {"a signalling NaN is quieted", SNAN_1, 0x7FF8000000000000u, FLAG_INVALID},
      {"an unnormal gives the double indefinite", UNNORMAL, 0xFFF8000000000000u, FLAG_INVALID},
  };
  for (const NarrowCase& c : cases) {
    ArithmeticState state;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(extendedToDouble(c.in, state)), c.bits) << c.what;
    EXPECT_EQ(state.flags, c.flags) << c.what;
  }
}

// Here 40 bits are dropped, which puts the tie at bit 39. The signalling NaN has its payload in
// bit 40, the lowest one kept, so it survives as the final 1 of FFC00001.
TEST(ExtendedRules, RoundingToSingle) {
  const NarrowCase cases[] = {
      {"1 + 2^-24: a tie, to even", X(0x3FFF, TOP | (std::uint64_t{1} << 39)), 0x3F800000u, FLAG_INEXACT},
      {"2^128 overflows", X(0x3FFF + 128, TOP), 0x7F800000u, FLAG_OVERFLOW | FLAG_INEXACT},
      {"2^-149 exactly", X(0x3FFF - 149, TOP), 0x00000001u, 0},
      {"just below 2^-126, rounds to it: not tiny", X(0x3FFF - 127, 0xFFFFFF8000000000u), 0x00800000u, FLAG_INEXACT},
      {"a signalling NaN is quieted", X(0xFFFF, 0x8000010000000000u), 0xFFC00001u, FLAG_INVALID},
      {"a pseudo-NaN gives the single indefinite", PSEUDO_NAN, 0xFFC00000u, FLAG_INVALID},
  };
  for (const NarrowCase& c : cases) {
    ArithmeticState state;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(extendedToSingle(c.in, state)), c.bits) << c.what;
    EXPECT_EQ(state.flags, c.flags) << c.what;
  }
}

TEST(ExtendedRules, WideningIsExact) {
  struct Case {
    const char* what;
    // Raw bits, because a signalling NaN has no literal and might not survive being handled as a
    // floating-point value.
    std::uint64_t doubleBits;
    Outcome want;
  };
  // The 52 fraction bits move up by 11 places and the integer bit becomes explicit, so the NaN
  // payload 1 arrives as 0x800. A double denormal is within the normal range of the extended
  // format and gets a full leading bit, yet still raises the denormal flag.
  const Case cases[] = {
      {"1.5", 0x3FF8000000000000u, {X(0x3FFF, 0xC000000000000000u), 0}},
      {"-0", 0x8000000000000000u, {MINUS_ZERO, 0}},
      {"the largest double", 0x7FEFFFFFFFFFFFFFu, {X(0x43FE, 0xFFFFFFFFFFFFF800u), 0}},
      {"2^-1074, a denormal operand, normalized", 0x0000000000000001u, {X(0x3FFF - 1074, TOP), FLAG_DENORMAL}},
      {"-inf", 0xFFF0000000000000u, {MINUS_INF, 0}},
      {"a signalling NaN, quieted", 0x7FF0000000000001u, {X(0x7FFF, 0xC000000000000800u), FLAG_INVALID}},
  };
  for (const Case& c : cases) {
    ArithmeticState state;
    const Extended r = extendedFromDouble(std::bit_cast<double>(c.doubleBits), state);
    expectOutcome(c.what, r, state.flags, c.want);
  }
  ArithmeticState state;
  const Extended tiny = extendedFromSingle(std::bit_cast<float>(0x00000001u), state);
  expectOutcome("single 2^-149", tiny, state.flags, {X(0x3FFF - 149, TOP), FLAG_DENORMAL});
  // The magnitude 2^63 does not fit a signed 64-bit integer, so a conversion that negates the
  // input as signed overflows on this one value. The exponent is 3FFF + 63 = 403E, with the sign
  // bit C03E.
  EXPECT_EQ(show(extendedFromInt64(std::numeric_limits<std::int64_t>::min())), show(X(0xC03E, TOP)));
  EXPECT_EQ(show(extendedFromInt64(-3)), show(X(0xC000, 0xC000000000000000u)));
  // All 64 bits fit the significand, so even the largest unsigned value needs no rounding.
  EXPECT_EQ(show(extendedFromUint64(~std::uint64_t{0})), show(X(0x403E, ~std::uint64_t{0})));
  // Zero has no leading one to normalize on and must come out with both fields 0.
  EXPECT_EQ(show(extendedFromInt64(0)), show(ZERO));
}

TEST(ExtendedRules, RoundingToIntegral) {
  using enum RoundingMode;
  struct Case {
    // Inputs and results are written as doubles, which is enough for everything but the encodings
    // in the second table.
    RoundingMode mode;
    double in;
    double out;
  };
  // 0.5 steps are exact in binary, so the ties are real ties.
  const Case cases[] = {
      {NearestEven, 2.5, 2},     {NearestEven, 3.5, 4},  {NearestEven, -2.5, -2},    {NearestEven, 0.5, 0},
      {NearestEven, -0.5, -0.0}, {NearestEven, 0.75, 1}, {NearestEven, -0.25, -0.0}, {NearestEven, 1e300, 1e300},
      {Down, 2.75, 2},           {Down, -2.5, -3},       {Down, -0.5, -1},           {Down, 0.25, 0},
      {Down, -0.0, -0.0},        {Up, 0.25, 1},          {Up, -0.25, -0.0},          {Up, 2.5, 3},
      {TowardZero, -2.5, -2},    {TowardZero, 2.75, 2},  {TowardZero, -0.75, -0.0},
  };
  for (const Case& c : cases) {
    ArithmeticState state;
    // The same state serves the widening and the rounding, so the inputs must be doubles that
    // widen without raising a flag; a denormal or signalling NaN would upset the check on the
    // flags below.
    const Extended r = extendedRoundToIntegral(extendedFromDouble(c.in, state), c.mode, state);
    ArithmeticState ignored;
    const Extended want = extendedFromDouble(c.out, ignored);
    // Tells -0 from +0, which == on doubles would not: -0.25 rounded up must keep its sign and
    // give -0.
    EXPECT_EQ(show(r), show(want)) << c.in << " in mode " << static_cast<int>(c.mode);
    // An input that is already integral comes back unchanged and exact; a changed value means
    // fraction bits were lost.
    EXPECT_EQ(state.flags, c.in == c.out ? 0 : FLAG_INEXACT) << c.in;
  }

  // At exponent 3FFF + 62 the lowest significand bit is worth 1/2, so all ones is 2^63 - 1/2,
  // midway between the odd 2^63 - 1 and the even 2^63; rounding up carries into the next exponent.
  // From 3FFF + 63 on the lowest bit is worth at least 1 and nothing is left to round. However
  // small a non-zero value is, a directed mode can still take it to 1 or -1.
  const struct {
    const char* what;
    RoundingMode mode;
    Extended in;
    Outcome want;
  } special[] = {
      {"2^63 - 1/2: a tie, to the even 2^63",
       NearestEven,
       X(0x3FFF + 62, ~std::uint64_t{0}),
       {X(0x3FFF + 63, TOP), FLAG_INEXACT}},
      {"2^63 + 1 has no fraction bits", Down, X(0x3FFF + 63, TOP | 1), {X(0x3FFF + 63, TOP | 1), 0}},
      {"a negative denormal, down", Down, X(0x8000, 1), {MINUS_ONE, FLAG_DENORMAL | FLAG_INEXACT}},
      {"a pseudo-denormal, up", Up, PSEUDO_DENORMAL, {ONE, FLAG_DENORMAL | FLAG_INEXACT}},
      {"a denormal, to nearest", NearestEven, DENORMAL_MIN, {ZERO, FLAG_DENORMAL | FLAG_INEXACT}},
      {"infinity", Down, MINUS_INF, {MINUS_INF, 0}},
      {"a signalling NaN is quieted", Up, SNAN_1, {QNAN_1, FLAG_INVALID}},
      {"an unnormal", TowardZero, UNNORMAL, {INDEFINITE, FLAG_INVALID}},
  };
  for (const auto& c : special) {
    ArithmeticState state;
    const Extended r = extendedRoundToIntegral(c.in, c.mode, state);
    expectOutcome(c.what, r, state.flags, c.want);
  }
}

// Comparing the raw fields is not enough. PSEUDO_DENORMAL has exponent field 0 but equals the
// number with field 1 and the same significand, for negative numbers the larger magnitude is the
// lesser value, and the two zeros are equal. A NaN or unsupported encoding is unordered even
// against itself.
TEST(ExtendedRules, Comparison) {
  const struct {
    Extended a, b;
    Ordering want;
  } cases[] = {
      {ZERO, MINUS_ZERO, Ordering::Equal},
      {MINUS_ONE, ZERO, Ordering::Less},
      {ZERO, DENORMAL_MIN, Ordering::Less},
      {X(0x8000, 1), MINUS_ZERO, Ordering::Less},
      {PSEUDO_DENORMAL, X(0x0001, TOP | 1), Ordering::Equal},  // same value, two encodings
      {PSEUDO_DENORMAL, X(0x0000, 0x7FFFFFFFFFFFFFFFu), Ordering::Greater},
      {MAX, INF, Ordering::Less},
      {MINUS_INF, X(0xFFFE, ~std::uint64_t{0}), Ordering::Less},
      {X(0xBFFF, TOP | 1), MINUS_ONE, Ordering::Less},
      {TWO, ONE, Ordering::Greater},
      {QNAN_1, QNAN_1, Ordering::Unordered},
      {ONE, SNAN_1, Ordering::Unordered},
      {UNNORMAL, UNNORMAL, Ordering::Unordered},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extendedCompare(c.a, c.b), c.want) << show(c.a) << " vs " << show(c.b);
  }
}

// The conversion does not round: a fraction, however small, makes it fail, as do values out of
// range. The range is lopsided, so -2^63 succeeds and +2^63 fails. The largest int64 is all ones
// at exponent 403D with the lowest bit cleared, because that bit is worth 1/2.
TEST(ExtendedRules, IntegralToInt64) {
  const struct {
    Extended in;
    bool ok;
    std::int64_t value;
  } cases[] = {
      {X(0xC03E, TOP), true, std::numeric_limits<std::int64_t>::min()},
      {X(0x403E, TOP), false, 0},  // 2^63
      {X(0x403D, ~std::uint64_t{0} << 1), true, std::numeric_limits<std::int64_t>::max()},
      {X(0xC000, 0xC000000000000000u), true, -3},
      {MINUS_ZERO, true, 0},
      {X(0x3FFF, 0xC000000000000000u), false, 0},  // 1.5
      {HALF, false, 0},
      {DENORMAL_MIN, false, 0},
      {INF, false, 0},
      {QNAN_1, false, 0},
      {UNNORMAL, false, 0},
  };
  for (const auto& c : cases) {
    // A value none of the cases expects, so a conversion that reports success without storing a
    // result is caught, even where the answer is 0.
    std::int64_t out = 12345;
    EXPECT_EQ(extendedToInt64(c.in, out), c.ok) << show(c.in);
    // After a failed conversion the content of out is left unchecked; the 0 in those rows is only
    // a filler.
    if (c.ok) {
      EXPECT_EQ(out, c.value) << show(c.in);
    }
  }
}

TEST(ExtendedRules, Classification) {
  EXPECT_TRUE(extendedIsNaN(QNAN_1));
  EXPECT_TRUE(extendedIsNaN(SNAN_1));
  EXPECT_TRUE(extendedIsNaN(PSEUDO_NAN));  // unsupported encodings behave as NaNs
  EXPECT_FALSE(extendedIsNaN(INF));
  EXPECT_TRUE(extendedIsInfinity(MINUS_INF));
  // The exponent alone does not make an infinity: the integer bit has to be set too.
  EXPECT_FALSE(extendedIsInfinity(PSEUDO_INFINITY));
  EXPECT_TRUE(extendedIsZero(MINUS_ZERO));
  // An exponent field of 0 is shared by zeros and denormals, so the significand must be looked at
  // as well.
  EXPECT_FALSE(extendedIsZero(DENORMAL_MIN));
}

}  // namespace
}  // namespace tilekml

// The x87 itself as the reference for the software extended arithmetic:
// each operation in inline assembly with the control word set explicitly,
// so neither the compiler nor the process's floating-point environment can
// change what it computes, and the six sticky flags read from the status
// word. Only an x86-64 target whose long double is the 80-bit format has
// it; TILEKML_X87_ORACLE says so.
#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>

#include "numeric/extended.h"

#if defined(__x86_64__) && LDBL_MANT_DIG == 64
#define TILEKML_X87_ORACLE 1
#endif

#if defined(TILEKML_X87_ORACLE)

namespace tilekml {

// x87 control words: every exception masked, 64-bit precision, and the
// rounding control in bits 10-11.
inline constexpr std::uint16_t CW_NEAREST = 0x037F;
inline constexpr std::uint16_t CW_DOWN = 0x077F;
inline constexpr std::uint16_t CW_UP = 0x0B7F;
inline constexpr std::uint16_t CW_TOWARD_ZERO = 0x0F7F;

// The status word's exception bits are in the order of the FLAG_ bits.
inline constexpr std::uint16_t STATUS_FLAGS = 0x3F;

struct Outcome {
  std::uint64_t hi;  // significand or the narrowed bits
  std::uint16_t lo;  // sign and exponent (extended results only)
  std::uint8_t flags;
  bool operator==(const Outcome&) const = default;
};

inline Outcome ofExtended(Extended r, const ArithmeticState& s) { return {r.signif, r.signExp, s.flags}; }

// Extended's first ten bytes are exactly the x87 memory format, so the
// struct itself is the operand of fldt / fstpt.
#define X87_BINARY(NAME, INSTRUCTION)                                               \
  inline Outcome NAME(Extended a, Extended b) {                                     \
    Extended r{};                                                                   \
    std::uint16_t status, saved;                                                    \
    const std::uint16_t control = CW_NEAREST;                                       \
    __asm__ volatile(                                                               \
        "fnstcw %[saved]\n\t"                                                       \
        "fldcw %[control]\n\t"                                                      \
        "fnclex\n\t"                                                                \
        "fldt %[b]\n\t"                                                             \
        "fldt %[a]\n\t" INSTRUCTION                                                 \
        " %%st(1), %%st\n\t" /* st(0) = a op b */                                   \
        "fstpt %[r]\n\t"                                                            \
        "fstp %%st(0)\n\t"                                                          \
        "fnstsw %[status]\n\t"                                                      \
        "fldcw %[saved]"                                                            \
        : [r] "=m"(r), [status] "=m"(status), [saved] "=m"(saved)                   \
        : [a] "m"(a), [b] "m"(b), [control] "m"(control));                          \
    return {r.signif, r.signExp, static_cast<std::uint8_t>(status & STATUS_FLAGS)}; \
  }

X87_BINARY(x87Add, "fadd")
X87_BINARY(x87Sub, "fsub")
X87_BINARY(x87Mul, "fmul")
X87_BINARY(x87Div, "fdiv")

#undef X87_BINARY

inline Outcome x87ToDouble(Extended a) {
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

inline Outcome x87ToSingle(Extended a) {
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

inline Outcome x87FromDouble(double d) {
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

inline Outcome x87FromSingle(float f) {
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

// fild: every 64-bit integer is exact in 64 significant bits.
inline Outcome x87FromInt64(std::int64_t i) {
  Extended r{};
  std::uint16_t status, saved;
  const std::uint16_t control = CW_NEAREST;
  __asm__ volatile(
      "fnstcw %[saved]\n\tfldcw %[control]\n\tfnclex\n\t"
      "fildq %[i]\n\tfstpt %[r]\n\t"
      "fnstsw %[status]\n\tfldcw %[saved]"
      : [r] "=m"(r), [status] "=m"(status), [saved] "=m"(saved)
      : [i] "m"(i), [control] "m"(control));
  return {r.signif, r.signExp, static_cast<std::uint8_t>(status & STATUS_FLAGS)};
}

inline Outcome x87RoundToIntegral(Extended a, std::uint16_t control) {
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

inline Ordering x87Compare(Extended a, Extended b) {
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

}  // namespace tilekml

#endif

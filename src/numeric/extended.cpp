// Placeholder backed by the x86-64 long double until the software
// implementation lands.
#include "numeric/extended.h"

#include <cfenv>
#include <cmath>
#include <cstring>

namespace tilekml {
namespace {

long double toHost(Extended v) {
  long double r = 0;
  std::memcpy(&r, &v.signif, 8);
  std::memcpy(reinterpret_cast<char*>(&r) + 8, &v.signExp, 2);
  return r;
}

Extended fromHost(long double r) {
  Extended v;
  std::memcpy(&v.signif, &r, 8);
  std::memcpy(&v.signExp, reinterpret_cast<const char*>(&r) + 8, 2);
  return v;
}

template <class F>
auto guarded(ArithmeticState& state, F&& f) {
  std::feclearexcept(FE_ALL_EXCEPT);
  auto r = f();
  int e = std::fetestexcept(FE_ALL_EXCEPT);
  if (e & FE_INVALID) state.flags |= FLAG_INVALID;
  if (e & FE_DIVBYZERO) state.flags |= FLAG_ZERO_DIVIDE;
  if (e & FE_OVERFLOW) state.flags |= FLAG_OVERFLOW;
  if (e & FE_UNDERFLOW) state.flags |= FLAG_UNDERFLOW;
  if (e & FE_INEXACT) state.flags |= FLAG_INEXACT;
  return r;
}

}  // namespace

Extended extendedFromInt64(std::int64_t value) { return fromHost(static_cast<long double>(value)); }
Extended extendedFromUint64(std::uint64_t value) { return fromHost(static_cast<long double>(value)); }
Extended extendedFromDouble(double value, ArithmeticState& state) {
  return guarded(state, [&] { volatile long double r = value; return fromHost(r); });
}
Extended extendedFromSingle(float value, ArithmeticState& state) {
  return guarded(state, [&] { volatile long double r = value; return fromHost(r); });
}
double extendedToDouble(Extended value, ArithmeticState& state) {
  return guarded(state, [&] { volatile double r = static_cast<double>(toHost(value)); return r; });
}
float extendedToSingle(Extended value, ArithmeticState& state) {
  return guarded(state, [&] { volatile float r = static_cast<float>(toHost(value)); return r; });
}
Extended extendedAdd(Extended a, Extended b, ArithmeticState& state) {
  return guarded(state, [&] { volatile long double r = toHost(a) + toHost(b); return fromHost(r); });
}
Extended extendedSub(Extended a, Extended b, ArithmeticState& state) {
  return guarded(state, [&] { volatile long double r = toHost(a) - toHost(b); return fromHost(r); });
}
Extended extendedMul(Extended a, Extended b, ArithmeticState& state) {
  return guarded(state, [&] { volatile long double r = toHost(a) * toHost(b); return fromHost(r); });
}
Extended extendedDiv(Extended a, Extended b, ArithmeticState& state) {
  return guarded(state, [&] { volatile long double r = toHost(a) / toHost(b); return fromHost(r); });
}
Extended extendedRoundToIntegral(Extended value, RoundingMode mode, ArithmeticState& state) {
  int old = std::fegetround();
  int m = mode == RoundingMode::Down ? FE_DOWNWARD
          : mode == RoundingMode::Up ? FE_UPWARD
          : mode == RoundingMode::TowardZero ? FE_TOWARDZERO : FE_TONEAREST;
  std::fesetround(m);
  Extended r = guarded(state, [&] { volatile long double x = std::rintl(toHost(value)); return fromHost(x); });
  std::fesetround(old);
  return r;
}
Ordering extendedCompare(Extended a, Extended b) {
  long double x = toHost(a), y = toHost(b);
  if (std::isnan(x) || std::isnan(y)) return Ordering::Unordered;
  return x < y ? Ordering::Less : x > y ? Ordering::Greater : Ordering::Equal;
}
bool extendedToInt64(Extended integral, std::int64_t& out) {
  long double x = toHost(integral);
  if (!(x >= -9223372036854775808.0L && x < 9223372036854775808.0L)) return false;
  out = static_cast<std::int64_t>(x);
  return true;
}
bool extendedIsNaN(Extended value) { return std::isnan(toHost(value)); }
bool extendedIsInfinity(Extended value) { return std::isinf(toHost(value)); }
bool extendedIsZero(Extended value) { return toHost(value) == 0; }

}  // namespace tilekml

// Each software extended operation beside the same operation on the x87's
// long double, over the same pre-generated operands: normal values with
// full 64-bit significands, random signs and exponents within 2^±32, as an
// expression's intermediates are. The "op" counter is the time of one
// operation.
#include <benchmark/benchmark.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "numeric/extended.h"

namespace tilekml {
namespace {

constexpr std::size_t COUNT = 4096;

struct Operands {
  std::vector<Extended> a, b;
  std::vector<double> doubles;
#if LDBL_MANT_DIG == 64
  std::vector<long double> la, lb;
#endif
};

#if LDBL_MANT_DIG == 64
long double hostOf(Extended v) {
  long double r = 0;
  std::memcpy(&r, &v, 10);
  return r;
}
#endif

const Operands& operands() {
  static const Operands ops = [] {
    Operands o;
    std::uint64_t seed = 0x5EED;
    auto next = [&seed] {
      std::uint64_t z = (seed += 0x9E3779B97F4A7C15u);
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
      return z ^ (z >> 31);
    };
    auto value = [&next] {
      const std::uint64_t r = next();
      const auto exp = static_cast<std::uint16_t>(16383 - 32 + (r & 63));
      const auto sign = static_cast<std::uint16_t>((r >> 8) & 0x8000);
      return Extended{next() | 0x8000000000000000u, static_cast<std::uint16_t>(sign | exp)};
    };
    for (std::size_t i = 0; i < COUNT; ++i) {
      o.a.push_back(value());
      o.b.push_back(value());
      o.doubles.push_back(std::bit_cast<double>((next() & 0x800FFFFFFFFFFFFFu) | ((1023 - 32 + (next() & 63)) << 52)));
#if LDBL_MANT_DIG == 64
      o.la.push_back(hostOf(o.a.back()));
      o.lb.push_back(hostOf(o.b.back()));
#endif
    }
    return o;
  }();
  return ops;
}

void perOperation(benchmark::State& state) {
  state.counters["op"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(COUNT),
                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

template <Extended (*OP)(Extended, Extended, ArithmeticState&)>
void softBinary(benchmark::State& state) {
  const Operands& o = operands();
  std::vector<Extended> out(COUNT);
  ArithmeticState flags;
  for (auto _ : state) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = OP(o.a[i], o.b[i], flags);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perOperation(state);
}

void softToDouble(benchmark::State& state) {
  const Operands& o = operands();
  std::vector<double> out(COUNT);
  ArithmeticState flags;
  for (auto _ : state) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = extendedToDouble(o.a[i], flags);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perOperation(state);
}

void softToSingle(benchmark::State& state) {
  const Operands& o = operands();
  std::vector<float> out(COUNT);
  ArithmeticState flags;
  for (auto _ : state) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = extendedToSingle(o.a[i], flags);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perOperation(state);
}

void softFromDouble(benchmark::State& state) {
  const Operands& o = operands();
  std::vector<Extended> out(COUNT);
  ArithmeticState flags;
  for (auto _ : state) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = extendedFromDouble(o.doubles[i], flags);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perOperation(state);
}

template <RoundingMode MODE>
void softRoundToIntegral(benchmark::State& state) {
  const Operands& o = operands();
  std::vector<Extended> out(COUNT);
  ArithmeticState flags;
  for (auto _ : state) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = extendedRoundToIntegral(o.a[i], MODE, flags);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perOperation(state);
}

void softCompare(benchmark::State& state) {
  const Operands& o = operands();
  std::vector<Ordering> out(COUNT);
  for (auto _ : state) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = extendedCompare(o.a[i], o.b[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perOperation(state);
}

#if LDBL_MANT_DIG == 64

template <class F>
void hostBinary(benchmark::State& state, F op) {
  const Operands& o = operands();
  std::vector<long double> out(COUNT);
  for (auto _ : state) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = op(o.la[i], o.lb[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perOperation(state);
}

template <class F>
void hostUnary(benchmark::State& state, F op) {
  const Operands& o = operands();
  using Result = decltype(op(o.la[0]));
  std::vector<Result> out(COUNT);
  for (auto _ : state) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = op(o.la[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perOperation(state);
}

void hostFromDouble(benchmark::State& state) {
  const Operands& o = operands();
  std::vector<long double> out(COUNT);
  for (auto _ : state) {
    for (std::size_t i = 0; i < COUNT; ++i) out[i] = static_cast<long double>(o.doubles[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perOperation(state);
}

void hostCompare(benchmark::State& state) {
  const Operands& o = operands();
  std::vector<Ordering> out(COUNT);
  for (auto _ : state) {
    for (std::size_t i = 0; i < COUNT; ++i) {
      const long double x = o.la[i], y = o.lb[i];
      out[i] = x < y ? Ordering::Less : x > y ? Ordering::Greater : x == y ? Ordering::Equal : Ordering::Unordered;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  perOperation(state);
}

// FRNDINT with the rounding control as it stands (to nearest).
long double frndint(long double x) {
  __asm__("frndint" : "+t"(x));
  return x;
}
#endif

// The x87 side of each pair, where long double is the x87 format.
#if LDBL_MANT_DIG == 64
#define X87_BESIDE(...) __VA_ARGS__
#else
#define X87_BESIDE(...)
#endif

BENCHMARK(softBinary<extendedAdd>)->Name("Add/software");
X87_BESIDE(BENCHMARK_CAPTURE(hostBinary, add, [](long double x, long double y) { return x + y; })->Name("Add/x87");)
BENCHMARK(softBinary<extendedSub>)->Name("Subtract/software");
X87_BESIDE(BENCHMARK_CAPTURE(hostBinary, sub, [](long double x, long double y) {
             return x - y;
           })->Name("Subtract/x87");)
BENCHMARK(softBinary<extendedMul>)->Name("Multiply/software");
X87_BESIDE(BENCHMARK_CAPTURE(hostBinary, mul, [](long double x, long double y) {
             return x * y;
           })->Name("Multiply/x87");)
BENCHMARK(softBinary<extendedDiv>)->Name("Divide/software");
X87_BESIDE(BENCHMARK_CAPTURE(hostBinary, div, [](long double x, long double y) { return x / y; })->Name("Divide/x87");)
BENCHMARK(softToDouble)->Name("ToDouble/software");
X87_BESIDE(BENCHMARK_CAPTURE(hostUnary, toDouble, [](long double x) {
             return static_cast<double>(x);
           })->Name("ToDouble/x87");)
BENCHMARK(softToSingle)->Name("ToSingle/software");
X87_BESIDE(BENCHMARK_CAPTURE(hostUnary, toSingle, [](long double x) {
             return static_cast<float>(x);
           })->Name("ToSingle/x87");)
BENCHMARK(softFromDouble)->Name("FromDouble/software");
X87_BESIDE(BENCHMARK(hostFromDouble)->Name("FromDouble/x87");)
BENCHMARK(softRoundToIntegral<RoundingMode::NearestEven>)->Name("RoundNearest/software");
X87_BESIDE(BENCHMARK_CAPTURE(hostUnary, frndint, frndint)->Name("RoundNearest/x87");)
BENCHMARK(softRoundToIntegral<RoundingMode::Down>)->Name("Floor/software");
X87_BESIDE(BENCHMARK_CAPTURE(hostUnary, floorl, [](long double x) { return std::floor(x); })->Name("Floor/x87");)
BENCHMARK(softCompare)->Name("Compare/software");
X87_BESIDE(BENCHMARK(hostCompare)->Name("Compare/x87");)

}  // namespace
}  // namespace tilekml

// Number text and number reading beside the C library and <charconv>, on
// the same inputs: one million coordinate-like doubles in [-180, 180] with
// up to fifteen significant digits, and the decimal texts they were read
// from. Each benchmark iteration runs over all of them.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "numeric/number_reading.h"
#include "numeric/number_text.h"
#include "numeric/number_text_writer.h"

namespace {

using namespace tilekml;

constexpr int INPUT_COUNT = 1'000'000;

struct Inputs {
  std::vector<double> values;
  std::vector<std::string> texts;
};

// Degrees 0 to 179 and a fraction of up to 15 - (integer digits) digits,
// with a random sign; the double is the one nearest to the text.
Inputs makeInputs() {
  Inputs in;
  std::mt19937_64 random(20240601);
  in.values.reserve(INPUT_COUNT);
  in.texts.reserve(INPUT_COUNT);
  for (int i = 0; i < INPUT_COUNT; ++i) {
    const unsigned degrees = static_cast<unsigned>(random() % 180);
    const int integerDigits = degrees >= 100 ? 3 : degrees >= 10 ? 2 : 1;
    const int decimals = static_cast<int>(random() % static_cast<unsigned>(16 - integerDigits));
    unsigned long long fraction = 0;
    for (int d = 0; d < decimals; ++d) fraction = fraction * 10 + random() % 10;
    char text[32];
    if (decimals == 0) {
      std::snprintf(text, sizeof text, "%s%u", random() % 2 ? "-" : "", degrees);
    } else {
      std::snprintf(text, sizeof text, "%s%u.%0*llu", random() % 2 ? "-" : "", degrees, decimals, fraction);
    }
    in.texts.emplace_back(text);
    in.values.push_back(std::strtod(text, nullptr));
  }
  return in;
}

const Inputs& inputs() {
  static const Inputs in = makeInputs();
  return in;
}

void BM_FormatNumber(benchmark::State& state) {
  const auto& values = inputs().values;
  for (auto _ : state) {
    for (const double x : values) benchmark::DoNotOptimize(formatNumber(x));
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}

void BM_WriteNumberText(benchmark::State& state) {
  const auto& values = inputs().values;
  char buffer[NUMBER_TEXT_MAX_BYTES];
  for (auto _ : state) {
    for (const double x : values) {
      benchmark::DoNotOptimize(writeNumberText(x, buffer));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}

void BM_Snprintf15G(benchmark::State& state) {
  const auto& values = inputs().values;
  char buffer[32];
  for (auto _ : state) {
    for (const double x : values) {
      benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.15G", x));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}

void BM_ToChars15(benchmark::State& state) {
  const auto& values = inputs().values;
  char buffer[32];
  for (auto _ : state) {
    for (const double x : values) {
      benchmark::DoNotOptimize(std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 15));
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}

void BM_TextToNumber(benchmark::State& state) {
  const auto& texts = inputs().texts;
  for (auto _ : state) {
    for (const std::string& t : texts) benchmark::DoNotOptimize(textToNumber(t));
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}

void BM_ReadNumber(benchmark::State& state) {
  const auto& texts = inputs().texts;
  for (auto _ : state) {
    for (const std::string& t : texts) benchmark::DoNotOptimize(readNumber(t));
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}

void BM_Strtod(benchmark::State& state) {
  const auto& texts = inputs().texts;
  for (auto _ : state) {
    for (const std::string& t : texts) benchmark::DoNotOptimize(std::strtod(t.c_str(), nullptr));
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}

void BM_FromChars(benchmark::State& state) {
  const auto& texts = inputs().texts;
  for (auto _ : state) {
    for (const std::string& t : texts) {
      double value = 0;
      benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), value));
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(state.iterations() * INPUT_COUNT);
}

BENCHMARK(BM_FormatNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteNumberText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snprintf15G)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextToNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Strtod)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FromChars)->Unit(benchmark::kMillisecond);

}  // namespace

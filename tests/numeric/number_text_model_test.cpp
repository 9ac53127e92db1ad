// The number text against a plain model of its steps, built only from the
// public extended operations: exact comparisons and rounded divisions with
// the table, the digits read off by sixteen separate multiplications of the
// fraction by ten, rounding by d15 with an explicit carry, and the layout
// built as a string. The writer computes the same steps by shorter routes
// (fields compared directly, all digits from one product, the text laid out
// in a register), so the two must agree on every bit pattern; the families
// below are where a shortcut would show first.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numeric/extended.h"
#include "numeric/int128.h"
#include "numeric/number_text.h"
#include "numeric/number_text_writer.h"
#include "numeric/power_table.h"

namespace tilekml {
namespace {

std::string modelText(double x) {
  if (x == 0) return " 0";
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return "inf";
  ArithmeticState state;
  Extended v = extendedAbs(extendedFromDouble(x, state));
  const Extended one = extendedFromInt64(1), two = extendedFromInt64(2);
  // Scaling into [1, 10).
  int e = 0;
  if (extendedCompare(v, one) == Ordering::Less) {
    for (std::size_t i = 0; i < POWER_STEPS.size(); ++i) {
      if (extendedCompare(v, NEGATIVE_POWERS[i]) != Ordering::Greater) {
        v = extendedDiv(v, NEGATIVE_POWERS[i], state);
        e += POWER_STEPS[i];
      }
    }
    e = -e;
    if (extendedCompare(v, one) != Ordering::Equal) {
      e -= 1;
      v = extendedMul(v, POWER_TEN, state);
    }
  } else if (extendedCompare(v, two) != Ordering::Less) {
    for (std::size_t i = 0; i < POWER_STEPS.size(); ++i) {
      if (extendedCompare(v, POSITIVE_POWERS[i]) != Ordering::Less) {
        v = extendedDiv(v, POSITIVE_POWERS[i], state);
        e += POWER_STEPS[i];
      }
    }
  }
  // Seventeen digits: the integer part, then the fraction times ten, one
  // digit at a time.
  const int integerBits = (v.signExp & 0x7FFF) - 0x3FFF + 1;
  int digits[17];
  digits[0] = static_cast<int>(v.signif >> (64 - integerBits));
  std::uint64_t fraction = v.signif << integerBits;
  for (int k = 1; k < 17; ++k) {
    const Uint128 product = static_cast<Uint128>(fraction) * 10;
    digits[k] = static_cast<int>(product >> 64);
    fraction = static_cast<std::uint64_t>(product);
  }
  // Fifteen digits rounded by d15, the carry run through the nines.
  if (digits[15] >= 5) {
    int k = 14;
    while (k >= 0 && digits[k] == 9) digits[k--] = 0;
    if (k >= 0) {
      ++digits[k];
    } else {
      digits[0] = 1;
      e += 1;
    }
  }
  std::string text;
  for (int k = 0; k < 15; ++k) text += static_cast<char>('0' + digits[k]);
  while (text.back() == '0') text.pop_back();
  const int length = static_cast<int>(text.size());
  // Layout, built by appending.
  std::string out(1, std::signbit(x) ? '-' : ' ');
  if (e >= 0 && e <= 14) {
    if (length <= e + 1) {
      out.append(text).append(static_cast<std::size_t>(e + 1 - length), '0');
    } else {
      out.append(text, 0, static_cast<std::size_t>(e + 1)).append(1, '.').append(text, static_cast<std::size_t>(e + 1));
    }
  } else if (e < 0 && (-e - 1) + length <= 15) {
    out.append(1, '.').append(static_cast<std::size_t>(-e - 1), '0').append(text);
  } else {
    const int magnitude = e < 0 ? -e : e;
    out.append(text, 0, 1);
    if (length > 1) out.append(1, '.').append(text, 1);
    out.append(1, 'D').append(1, e < 0 ? '-' : '+');
    out.append(1, static_cast<char>('0' + magnitude / 100));
    out.append(1, static_cast<char>('0' + magnitude / 10 % 10));
    out.append(1, static_cast<char>('0' + magnitude % 10));
  }
  return out;
}

// Runs the writer and the model over values, stopping at the first few
// disagreements.
void expectModelAgrees(const std::vector<double>& values, const char* family) {
  int failures = 0;
  for (const double x : values) {
    char buffer[NUMBER_TEXT_MAX_BYTES];
    const std::string written(buffer, writeNumberText(x, buffer));
    const std::string model = modelText(x);
    if (written != model) {
      ADD_FAILURE() << family << ": " << std::hexfloat << x << " writes \"" << written << "\", the model \"" << model
                    << '"';
      if (++failures == 5) return;
    }
  }
}

// x and its neighbours up to count units in the last place either side.
void addNeighbours(std::vector<double>& values, double x, int count) {
  double up = x, down = x;
  values.push_back(x);
  for (int i = 0; i < count; ++i) {
    up = std::nextafter(up, std::numeric_limits<double>::infinity());
    down = std::nextafter(down, 0.0);
    values.push_back(up);
    values.push_back(-down);
  }
}

TEST(NumberTextModel, RandomBitPatterns) {
  std::mt19937_64 random(1);
  std::vector<double> values;
  for (int i = 0; i < 1'000'000; ++i) values.push_back(std::bit_cast<double>(random()));
  expectModelAgrees(values, "bit patterns");
}

TEST(NumberTextModel, CoordinateLikeValues) {
  std::mt19937_64 random(2);
  std::uniform_real_distribution<double> degrees(-180.0, 180.0);
  std::vector<double> values;
  for (int i = 0; i < 1'000'000; ++i) values.push_back(degrees(random));
  expectModelAgrees(values, "coordinates");
}

// Powers of ten and of two, and the values around 1, 2 and 10, where the
// scaling decides between two decades or lands exactly on an entry.
TEST(NumberTextModel, AroundPowersAndDecadeEdges) {
  std::vector<double> values;
  for (int k = -323; k <= 308; ++k) addNeighbours(values, std::strtod(("1e" + std::to_string(k)).c_str(), nullptr), 64);
  for (int k = -1074; k <= 1023; ++k) addNeighbours(values, std::ldexp(1.0, k), 16);
  for (const double edge : {1.0, 2.0, 10.0, 0.1}) addNeighbours(values, edge, 4096);
  expectModelAgrees(values, "powers and edges");
}

// Doubles nearest to sixteen-digit decimals ending in 5 (the rounding
// boundary of the fifteenth place) and their neighbours, at every decimal
// exponent; subnormals; the largest doubles.
TEST(NumberTextModel, RoundingBoundariesAndExtremes) {
  std::mt19937_64 random(3);
  std::vector<double> values;
  for (int i = 0; i < 200'000; ++i) {
    const std::uint64_t mantissa = 100000000000000 + random() % 900000000000000;
    const int exponent = static_cast<int>(random() % 630) - 325;
    const double x = std::strtod((std::to_string(mantissa) + "5e" + std::to_string(exponent)).c_str(), nullptr);
    if (std::isfinite(x) && x != 0) addNeighbours(values, x, 1);
  }
  for (int i = 0; i < 100'000; ++i) values.push_back(std::bit_cast<double>(random() & 0x000FFFFFFFFFFFFF));
  for (std::uint64_t i = 0; i < 10'000; ++i) {
    values.push_back(std::bit_cast<double>(0x7FEFFFFFFFFFFFFF - i));
    values.push_back(std::bit_cast<double>(i + 1));
  }
  expectModelAgrees(values, "boundaries and extremes");
}

}  // namespace
}  // namespace tilekml

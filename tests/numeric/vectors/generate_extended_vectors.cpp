// Writes the extended arithmetic's test vectors: every operation's result
// and sticky flags as the x87 computes them, for the edge families of its
// operands and a seeded random sample. The file lets a machine without an
// x87 check the software arithmetic bit for bit (extended_vectors_test.cpp).
// The output depends on nothing but this program: the same file each run.
//
//   generate_extended_vectors FILE
#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "../extended_operands.h"
#include "../extended_vector_text.h"
#include "../x87_oracle.h"
#include "numeric/extended.h"

#if !defined(TILEKML_X87_ORACLE)
#error "the test vectors come from the x87: build the generator on x86-64"
#endif

namespace tilekml {
namespace {

using namespace vector_text;

constexpr std::uint64_t TOP = 0x8000000000000000u;
constexpr std::uint64_t ALL = ~std::uint64_t{0};
constexpr int BIAS = 16383;

// The random sample's size for each operation, and its seed (not the
// differential test's, so that the sample adds operands of its own).
constexpr int RANDOM_SETS = 768;
constexpr std::uint64_t SEED = 0x7E570F7EC7025u;

Extended magnitude(int biasedExp, std::uint64_t sig) { return Extended{sig, static_cast<std::uint16_t>(biasedExp)}; }

// Each value with either sign.
std::vector<Extended> bothSigns(const std::vector<Extended>& magnitudes) {
  std::vector<Extended> out;
  for (Extended m : magnitudes) {
    out.push_back(m);
    out.push_back(extendedNegate(m));
  }
  return out;
}

// Every class of encoding and the values where the operations change
// character: zeros, denormals and pseudo-denormals, the ends of the normal
// range, carries, a tie against one, infinities, quiet and signalling NaNs
// with payloads, and the unsupported encodings.
std::vector<Extended> edgeMagnitudes() {
  return {
      magnitude(0, 0),        // zero
      magnitude(0, 1),        // smallest denormal
      magnitude(0, TOP - 1),  // largest denormal
      magnitude(0, TOP),      // pseudo-denormal
      magnitude(1, TOP),      // smallest normal
      magnitude(1, ALL),
      magnitude(BIAS - 64, TOP),                 // half an ulp of one: ties
      magnitude(BIAS, TOP),                      // one
      magnitude(BIAS, TOP | 1),                  // one and an ulp
      magnitude(BIAS, ALL),                      // two less an ulp: carries
      magnitude(BIAS + 1, 0xC000000000000000u),  // three
      magnitude(0x7FFE, TOP),
      magnitude(0x7FFE, ALL),                    // largest normal
      magnitude(0x7FFF, TOP),                    // infinity
      magnitude(0x7FFF, 0xC000000000000000u),    // quiet NaN, the indefinite's payload
      magnitude(0x7FFF, 0xC0000000DEADBEEFu),    // quiet NaN, a larger payload
      magnitude(0x7FFF, TOP | 1),                // signalling NaN
      magnitude(0x7FFF, 0xA000000000000123u),    // signalling NaN, a larger payload
      magnitude(BIAS + 1, 0x4000000000000000u),  // unnormal
      magnitude(0x7FFF, 0),                      // pseudo-infinity
      magnitude(0x7FFF, 0x4000000000000001u),    // pseudo-NaN
  };
}

// Significands whose lowest `dropped` bits are cut off by a narrowing:
// just below, at and just above the halfway point, with the kept part even,
// odd and all ones (the carry into the exponent).
std::vector<std::uint64_t> tieSignificands(int dropped) {
  const std::uint64_t unit = std::uint64_t{1} << dropped, half = unit >> 1;
  std::vector<std::uint64_t> out;
  for (std::uint64_t kept : {TOP, TOP | unit, ALL & ~(unit - 1)}) {
    for (std::uint64_t tail : {half - 1, half, half + 1}) out.push_back(kept | tail);
  }
  return out;
}

// The edges of narrowing to a format of `precision` bits and exponents
// `minExp`..`maxExp` (of its normal values): overflow, the smallest normal,
// the subnormal range, and ties in and below the normal range.
std::vector<Extended> narrowingEdges(int precision, int minExp, int maxExp) {
  const int dropped = 64 - precision;
  const std::uint64_t largest = ALL << dropped;
  std::vector<Extended> out = {
      magnitude(BIAS + maxExp, largest),                                        // largest finite
      magnitude(BIAS + maxExp, largest | (std::uint64_t{1} << (dropped - 1))),  // tie: overflow
      magnitude(BIAS + maxExp, largest | ((std::uint64_t{1} << (dropped - 1)) - 1)),
      magnitude(BIAS + maxExp + 1, TOP),               // first overflow
      magnitude(BIAS + minExp, TOP),                   // smallest normal
      magnitude(BIAS + minExp - 1, ALL),               // rounds up to it
      magnitude(BIAS + minExp - precision + 1, TOP),   // smallest subnormal
      magnitude(BIAS + minExp - precision, TOP),       // its half: tie to zero
      magnitude(BIAS + minExp - precision, TOP | 1),   // just above the half
      magnitude(BIAS + minExp - precision - 1, ALL),   // just below the half
      magnitude(BIAS + minExp - precision - 40, TOP),  // far below
  };
  for (int biasedExp : {BIAS, BIAS + minExp - 1, BIAS + minExp - 12}) {
    // Below the normal range the format keeps fewer bits.
    const int lost = biasedExp < BIAS + minExp ? BIAS + minExp - biasedExp : 0;
    for (std::uint64_t sig : tieSignificands(dropped + lost)) out.push_back(magnitude(biasedExp, sig));
  }
  return out;
}

// The edges of rounding to an integral value: fractions around a half and
// around zero, with the integer part even and odd, at every place of the
// binary point that matters, and values already integral.
std::vector<Extended> integralEdges() {
  std::vector<Extended> out = {
      magnitude(BIAS - 2, TOP),  // a quarter
      magnitude(BIAS - 1, TOP),  // a half
      magnitude(BIAS - 1, TOP | 1),
      magnitude(BIAS - 2, ALL),                  // just below a half
      magnitude(BIAS - 1, 0xC000000000000000u),  // three quarters
      magnitude(BIAS - 1, ALL),                  // just below one
      magnitude(BIAS + 63, ALL),                 // integral: the largest with 64 bits
      magnitude(BIAS + 64, TOP),
  };
  for (int integerBits : {1, 2, 3, 12, 32, 53, 62, 63}) {
    const int fractionBits = 64 - integerBits;
    const std::uint64_t unit = std::uint64_t{1} << fractionBits, half = unit >> 1;
    for (std::uint64_t kept : {TOP, TOP | unit}) {
      for (std::uint64_t tail : {std::uint64_t{1}, half - 1, half, half + 1, unit - 1})
        out.push_back(magnitude(BIAS + integerBits - 1, kept | tail));
    }
  }
  return out;
}

std::vector<std::uint64_t> edgeDoubles() {
  const std::vector<std::uint64_t> magnitudes = {
      0,                    // zero
      1,                    // smallest subnormal
      0x0000000080000001u,  // a subnormal
      0x000FFFFFFFFFFFFFu,  // largest subnormal
      0x0010000000000000u,  // smallest normal
      0x3FF0000000000000u,  // one
      0x7FEFFFFFFFFFFFFFu,  // largest finite
      0x7FF0000000000000u,  // infinity
      0x7FF8000000000000u,  // quiet NaN
      0x7FFDEADBEEF00001u,  // quiet NaN with a payload
      0x7FF0000000000001u,  // signalling NaN
      0x7FF4000000000000u,  // signalling NaN, top payload bit
  };
  std::vector<std::uint64_t> out;
  for (std::uint64_t m : magnitudes) {
    out.push_back(m);
    out.push_back(m | TOP);
  }
  return out;
}

std::vector<std::uint32_t> edgeSingles() {
  const std::vector<std::uint32_t> magnitudes = {
      0,           1,           0x00012345u, 0x007FFFFFu, 0x00800000u, 0x3F800000u,
      0x7F7FFFFFu, 0x7F800000u, 0x7FC00000u, 0x7FE00001u, 0x7F800001u, 0x7FA00000u,
  };
  std::vector<std::uint32_t> out;
  for (std::uint32_t m : magnitudes) {
    out.push_back(m);
    out.push_back(m | 0x80000000u);
  }
  return out;
}

std::vector<std::int64_t> edgeInt64s() {
  return {0,
          1,
          -1,
          INT64_MAX,
          INT64_MIN,
          INT64_MIN + 1,
          (std::int64_t{1} << 53) + 1,
          -((std::int64_t{1} << 53) + 1),
          std::int64_t{0x7FFFFFFFFFFFFC00},
          std::int64_t{1} << 62};
}

std::vector<Extended> concat(std::vector<Extended> a, const std::vector<Extended>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Collects the lines and the count of each operation.
class VectorFile {
 public:
  void vector(const char* operation, const std::string& fields) {
    if (current_ != operation) {
      current_ = operation;
      counts_.push_back({operation, 0});
    }
    ++counts_.back().second;
    body_ += std::string(operation) + " " + fields + "\n";
  }

  std::string text() const {
    std::string out =
        "# Extended arithmetic test vectors: each operation's result and sticky flags as the x87\n"
        "# computes them, for the edge families of the operands and a seeded random sample.\n"
        "# Written by tests/numeric/vectors/generate_extended_vectors.cpp; the format is in\n"
        "# tests/numeric/extended_vector_text.h. To regenerate, on an x86-64 machine:\n"
        "#   cmake --build build --target extended_vectors\n"
        "#\n";
    for (const auto& [operation, count] : counts_) out += "# " + operation + ": " + std::to_string(count) + "\n";
    return out + body_;
  }

  const std::vector<std::pair<std::string, int>>& counts() const { return counts_; }

 private:
  std::string current_;
  std::string body_;
  std::vector<std::pair<std::string, int>> counts_;
};

std::string outcomeText(const Outcome& o) { return extended(Extended{o.hi, o.lo}) + " " + flags(o.flags); }

void writeBinary(VectorFile& file, const char* name, Outcome (*x87)(Extended, Extended)) {
  const std::vector<Extended> edges = bothSigns(edgeMagnitudes());
  auto write = [&](Extended a, Extended b) {
    file.vector(name, extended(a) + " " + extended(b) + " " + outcomeText(x87(a, b)));
  };
  for (Extended a : edges)
    for (Extended b : edges) write(a, b);
  Operands source(SEED);
  for (int i = 0; i < RANDOM_SETS; ++i) {
    Extended a, b;
    source.pair(i, a, b);
    write(a, b);
  }
}

void writeCompare(VectorFile& file) {
  const std::vector<Extended> edges = bothSigns(edgeMagnitudes());
  auto write = [&](Extended a, Extended b) {
    file.vector("compare", extended(a) + " " + extended(b) + " " + ordering(x87Compare(a, b)));
  };
  for (Extended a : edges)
    for (Extended b : edges) write(a, b);
  Operands source(SEED);
  for (int i = 0; i < RANDOM_SETS; ++i) {
    Extended a, b;
    source.pair(i, a, b);
    if (i % 16 == 0) b = a;  // equal values, and +0 against -0
    if (i % 16 == 1) b = extendedNegate(a);
    write(a, b);
  }
}

// A one-operand operation on the edges given and the random sample.
void writeUnary(VectorFile& file, const char* name, const std::vector<Extended>& edges,
                const std::function<std::string(Extended)>& x87) {
  for (Extended a : bothSigns(edges)) file.vector(name, extended(a) + " " + x87(a));
  Operands source(SEED);
  for (int i = 0; i < RANDOM_SETS; ++i) {
    const Extended a = unaryOperand(source, i);
    file.vector(name, extended(a) + " " + x87(a));
  }
}

void writeNarrowing(VectorFile& file) {
  const std::vector<Extended> edges =
      concat(concat(edgeMagnitudes(), narrowingEdges(53, -1022, 1023)), narrowingEdges(24, -126, 127));
  writeUnary(file, "todouble", edges, [](Extended a) {
    const Outcome o = x87ToDouble(a);
    return hex(o.hi, 16) + " " + flags(o.flags);
  });
  writeUnary(file, "tosingle", edges, [](Extended a) {
    const Outcome o = x87ToSingle(a);
    return hex(o.hi, 8) + " " + flags(o.flags);
  });
}

void writeRoundToIntegral(VectorFile& file) {
  const std::vector<Extended> edges = concat(edgeMagnitudes(), integralEdges());
  const struct {
    const char* name;
    std::uint16_t control;
  } modes[] = {{"round_nearest", CW_NEAREST},
               {"round_down", CW_DOWN},
               {"round_up", CW_UP},
               {"round_toward_zero", CW_TOWARD_ZERO}};
  for (const auto& mode : modes) {
    writeUnary(file, mode.name, edges, [&](Extended a) { return outcomeText(x87RoundToIntegral(a, mode.control)); });
  }
}

void writeWidening(VectorFile& file) {
  Operands source(SEED);
  std::vector<std::uint64_t> doubles = edgeDoubles();
  for (int i = 0; i < RANDOM_SETS; ++i) doubles.push_back(std::bit_cast<std::uint64_t>(source.randomDouble()));
  for (std::uint64_t d : doubles)
    file.vector("fromdouble", hex(d, 16) + " " + outcomeText(x87FromDouble(std::bit_cast<double>(d))));

  std::vector<std::uint32_t> singles = edgeSingles();
  for (int i = 0; i < RANDOM_SETS; ++i) singles.push_back(static_cast<std::uint32_t>(source.next()));
  for (std::uint32_t f : singles)
    file.vector("fromsingle", hex(f, 8) + " " + outcomeText(x87FromSingle(std::bit_cast<float>(f))));

  std::vector<std::int64_t> integers = edgeInt64s();
  for (int i = 0; i < RANDOM_SETS; ++i) {
    // Every magnitude up to 64 bits, either sign.
    std::uint64_t bits = source.next() >> source.below(64);
    if (source.next() & 1) bits = 0 - bits;
    integers.push_back(static_cast<std::int64_t>(bits));
  }
  for (std::int64_t n : integers)
    file.vector("fromint64", hex(static_cast<std::uint64_t>(n), 16) + " " + outcomeText(x87FromInt64(n)));
}

}  // namespace
}  // namespace tilekml

int main(int argc, char** argv) {
  using namespace tilekml;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  VectorFile file;
  writeBinary(file, "add", x87Add);
  writeBinary(file, "sub", x87Sub);
  writeBinary(file, "mul", x87Mul);
  writeBinary(file, "div", x87Div);
  writeCompare(file);
  writeNarrowing(file);
  writeRoundToIntegral(file);
  writeWidening(file);

  const std::string text = file.text();
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size() || std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  for (const auto& [operation, count] : file.counts()) std::fprintf(stderr, "%-18s %6d\n", operation.c_str(), count);
  std::fprintf(stderr, "%zu bytes\n", text.size());
  return 0;
}

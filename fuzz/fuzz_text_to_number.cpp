// Fuzzes the number reader with arbitrary bytes: it never crashes, and
// every typed result holds a value its type can hold.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "errors/error_signal.h"
#include "numeric/number_reading.h"

namespace {

using namespace tilekml;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

bool wholeIn(double v, double low, double high) { return v == std::floor(v) && v >= low && v <= high; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const NumberReading reading = readNumber(text);
  const double v = reading.number.value;
  if (reading.error != ERR_NONE) {
    if (reading.error != ERR_OVERFLOW) fail("error code", text);
  } else {
    switch (reading.number.type) {
      case NumberType::Int16:
        if (!wholeIn(v, -32768, 32767)) fail("int16 value", text);
        break;
      case NumberType::Int32:
        if (!wholeIn(v, -2147483648.0, 2147483647.0)) fail("int32 value", text);
        break;
      case NumberType::Single:
        if (!std::isfinite(v) || static_cast<double>(static_cast<float>(v)) != v) fail("single value", text);
        break;
      case NumberType::Double:
        if (!std::isfinite(v)) fail("double value", text);
        break;
    }
  }
  // The raising reader agrees with the pure one.
  try {
    const TypedNumber number = textToNumber(text);
    if (reading.error != ERR_NONE || number.type != reading.number.type ||
        std::memcmp(&number.value, &v, sizeof v) != 0) {
      fail("textToNumber differs", text);
    }
  } catch (const ErrorSignal& e) {
    if (reading.error == ERR_NONE || e.code != reading.error || e.location != LOC_TEXT_TO_NUMBER) {
      fail("textToNumber error", text);
    }
  }
  return 0;
}

// Fuzzes the number text: every 8 input bytes are a double, every 10 an
// extended value. Each finite double must give a well-formed text of 2 to
// 22 bytes that reads back to within the fifteenth digit.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "errors/error_signal.h"
#include "numeric/number_reading.h"
#include "numeric/number_text.h"
#include "numeric/number_text_writer.h"

namespace {

using namespace tilekml;

[[noreturn]] void fail(const char* what, double x, const std::string& text) {
  std::fprintf(stderr, "%s: %a gives \"%s\"\n", what, x, text.c_str());
  std::abort();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits with at most one "." among them; counts the digits.
bool digitsAndPoint(std::string_view s, int& digits, bool& point) {
  digits = 0;
  point = false;
  for (const char c : s) {
    if (isDigit(c)) {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  return true;
}

// The body after the sign position: fixed form, or exponent form with a
// "D", a sign and three digits.
bool wellFormedBody(std::string_view body) {
  if (body == "0") return true;
  int digits = 0;
  bool point = false;
  const std::size_t d = body.find('D');
  if (d == std::string_view::npos) {
    if (!digitsAndPoint(body, digits, point) || digits == 0 || digits > 15) return false;
    if (body[0] == '0') return false;                                       // no zero before the point
    if (point && (body.back() == '0' || body.back() == '.')) return false;  // no trailing zero
    return true;
  }
  const std::string_view mantissa = body.substr(0, d);
  const std::string_view exponent = body.substr(d + 1);
  if (exponent.size() != 4 || (exponent[0] != '+' && exponent[0] != '-')) return false;
  if (!isDigit(exponent[1]) || !isDigit(exponent[2]) || !isDigit(exponent[3])) return false;
  if (mantissa.empty() || mantissa[0] < '1' || mantissa[0] > '9') return false;
  if (mantissa.size() == 1) return true;
  if (mantissa[1] != '.' || mantissa.size() < 3 || mantissa.back() == '0') return false;
  return digitsAndPoint(mantissa.substr(2), digits, point) && !point && digits <= 14;
}

void checkDouble(double x) {
  const std::string text = formatNumber(x);
  char buffer[NUMBER_TEXT_MAX_BYTES];
  if (std::string_view(buffer, writeNumberText(x, buffer)) != text) fail("writer differs", x, text);
  if (formatPrintNumber(x) != text + " ") fail("print item", x, text);
  if (!std::isfinite(x)) {
    if (text != (std::isnan(x) ? "nan" : "inf")) fail("nan or inf", x, text);
    return;
  }
  if (text.size() < 2 || text.size() > NUMBER_TEXT_MAX_BYTES) fail("length", x, text);
  const bool negative = std::signbit(x) && x != 0;
  if (text[0] != (negative ? '-' : ' ')) fail("sign position", x, text);
  if (!wellFormedBody(std::string_view(text).substr(1))) fail("form", x, text);
  // Read back as a double (a "#" suffix, or the "D" marker), the text is
  // within half a unit of the fifteenth digit, far from the subnormals.
  const double magnitude = std::fabs(x);
  if (magnitude > 1e-300 && magnitude < 1e300) {
    const NumberReading back = readNumber(text + "#");
    if (back.error != ERR_NONE || std::fabs(back.number.value - x) > magnitude * 1e-14) fail("read back", x, text);
  }
}

void checkExtended(Extended x) {
  ArithmeticState state;
  try {
    const std::string text = formatPrintNumber(x, state);
    if (text.empty() || text.back() != ' ') fail("expression item", 0, text);
  } catch (const ErrorSignal& e) {
    if (e.code != ERR_OVERFLOW || e.location != LOC_PRINT_EXPRESSION_RANGE) fail("expression error", 0, "");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (std::size_t i = 0; i + 8 <= size; i += 8) {
    double x;
    std::memcpy(&x, data + i, 8);
    checkDouble(x);
  }
  for (std::size_t i = 0; i + 10 <= size; i += 10) {
    Extended x;
    std::memcpy(&x.signif, data + i, 8);
    std::memcpy(&x.signExp, data + i + 8, 2);
    checkExtended(x);
  }
  if (size >= 4) {
    std::int32_t n;
    std::memcpy(&n, data, 4);
    const std::string text = longToText(n);
    if (text != (n < 0 ? "" : " ") + std::to_string(n)) fail("longToText", n, text);
  }
  return 0;
}

// Scanning a number text: where it starts, which form it has, the digits
// it holds and where it stops. No arithmetic happens here.
#include "numeric/number_scan.h"

namespace tilekml {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isRadixDigit(char c, NumberForm form) {
  if (form == NumberForm::Octal) return c >= '0' && c <= '7';
  return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Exponent digits are accumulated only this far: past it the value no
// longer fits 32 bits anyway, and int64 cannot overflow.
constexpr std::int64_t EXPONENT_SATURATION = 10'000'000'000;

// The digit accumulator: adds one digit while fewer than 28 are held.
void holdDigit(NumberScan& scan, char c) {
  const auto digit = static_cast<std::uint64_t>(c - '0');
  if (scan.digitsHeld < LEAD_DIGITS) {
    scan.leadDigits = scan.leadDigits * 10 + digit;
  } else if (scan.digitsHeld < MAX_DIGITS_HELD) {
    scan.tailDigits = scan.tailDigits * 10 + digit;
  } else {
    return;
  }
  ++scan.digitsHeld;
}

void scanRadix(std::string_view digits, NumberScan& scan) {
  std::size_t length = 0;
  while (length < digits.size() && isRadixDigit(digits[length], scan.form)) ++length;
  scan.radixDigits = digits.substr(0, length);
}

void scanDecimal(std::string_view text, NumberScan& scan) {
  const char* p = text.data();
  const char* const end = p + text.size();
  // Step 6: an optional sign.
  if (p < end && (*p == '+' || *p == '-')) scan.negative = *p++ == '-';
  // Step 7: leading zeros.
  while (p < end && *p == '0') ++p;
  // Step 8: integer digits; all count towards the adjustment, held or not.
  std::int64_t integerDigits = 0;
  while (p < end && isDigit(*p)) {
    holdDigit(scan, *p++);
    ++integerDigits;
  }
  scan.adjustment = integerDigits;
  // Steps 9 and 10: the point and the fraction digits.
  if (p < end && *p == '.') {
    ++p;
    if (scan.digitsHeld == 0) {
      // Zeros right after the point of a number below 1 only scale it.
      while (p < end && *p == '0') {
        ++p;
        --scan.adjustment;
      }
    }
    while (p < end && isDigit(*p)) holdDigit(scan, *p++);
  }
  scan.adjustment -= scan.digitsHeld;
  // Step 11: the exponent after a single ("E") or double ("D") marker.
  if (p < end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
    scan.marker = (*p == 'E' || *p == 'e') ? ExponentMarker::Single : ExponentMarker::Double;
    ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    std::int64_t value = 0;
    while (p < end && isDigit(*p)) {
      if (value < EXPONENT_SATURATION) value = value * 10 + (*p - '0');
      ++p;
    }
    scan.exponentFits = value <= (negative ? 2147483648 : 2147483647);
    scan.exponent = negative ? -value : value;
  }
  // Step 12: the stop byte, and the one after it for a "%" suffix.
  if (p < end) scan.stop = *p;
  if (p + 1 < end) scan.afterStop = p[1];
}

}  // namespace

NumberScan scanNumber(std::string_view text) {
  NumberScan scan;
  // Steps 1 and 2: an empty text or blanks only are no number.
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  if (start == text.size()) return scan;

  // Step 3: the accepted starts.
  const char c = text[start];
  const bool hasC2 = start + 1 < text.size();
  const char c2 = hasC2 ? text[start + 1] : 0;
  if (c == '&') {
    // Step 5: "&H" or "&O", and at least one byte after the letter.
    if (start + 2 >= text.size()) return scan;
    if (c2 == 'H' || c2 == 'h') {
      scan.form = NumberForm::Hexadecimal;
    } else if (c2 == 'O' || c2 == 'o') {
      scan.form = NumberForm::Octal;
    } else {
      return scan;
    }
    scanRadix(text.substr(start + 2), scan);
    return scan;
  }
  const bool accepted = isDigit(c) || ((c == '+' || c == '-') && hasC2 && (isDigit(c2) || c2 == '.')) ||
                        (c == '.' && hasC2 && isDigit(c2));
  if (!accepted) return scan;

  // Step 4: a blank ends a decimal number.
  std::string_view decimal = text.substr(start);
  decimal = decimal.substr(0, decimal.find(' '));
  scan.form = NumberForm::Decimal;
  scanDecimal(decimal, scan);
  return scan;
}

}  // namespace tilekml

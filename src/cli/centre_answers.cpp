#include "cli/centre_answers.h"

#include <charconv>
#include <cmath>

namespace tilekml {
namespace {

constexpr double LATITUDE_LIMIT = 90;
constexpr double LONGITUDE_LIMIT = 180;
constexpr double SIXTY = 60;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t digitsFrom(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end])) ++end;
  return end - at;
}

// Digits with at most one point among or after them, at least one digit
// ("35", "35.6", "35.", ".5").
bool isUnsignedDecimal(std::string_view text) {
  std::size_t whole = digitsFrom(text, 0);
  if (whole == text.size()) return whole > 0;
  if (text[whole] != '.') return false;
  std::size_t fraction = digitsFrom(text, whole + 1);
  return whole + 1 + fraction == text.size() && whole + fraction > 0;
}

bool isWholeNumber(std::string_view text) { return !text.empty() && digitsFrom(text, 0) == text.size(); }

// The value of text the grammar has passed; text too long for a double
// gives infinity, which no range takes.
double valueOf(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{}) return HUGE_VAL;
  return value;
}

struct DegMinSec {
  std::string_view degrees, minutes, seconds;
};

// "D_M_S" cut at its two marks; false when it is not that shape.
bool splitDegMinSec(std::string_view text, DegMinSec& parts) {
  std::size_t first = text.find('_');
  if (first == std::string_view::npos) return false;
  std::size_t second = text.find('_', first + 1);
  if (second == std::string_view::npos) return false;
  parts = {text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)};
  return isWholeNumber(parts.degrees) && isWholeNumber(parts.minutes) && isUnsignedDecimal(parts.seconds);
}

// "-35.675" for "35_40_30": what a negative answer in that form means.
std::string decimalOf(const DegMinSec& parts) {
  double value = valueOf(parts.degrees) + valueOf(parts.minutes) / SIXTY + valueOf(parts.seconds) / (SIXTY * SIXTY);
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, -value, std::chars_format::fixed, 6);
  if (error != std::errc{}) return "a decimal";
  std::string decimal(text, end);
  while (decimal.ends_with('0')) decimal.pop_back();
  if (decimal.ends_with('.')) decimal.pop_back();
  return decimal;
}

std::string notAForm() { return "is not in a form the tool takes: give " + std::string(CENTRE_FORMS); }

const char* formName(CentreTextForm form) {
  return form == CentreTextForm::Decimal ? "decimal degrees" : "degrees_minutes_seconds";
}

std::string beyond(const CentreAnswer& answer, double limit) {
  std::string limitText = std::to_string(static_cast<int>(limit));
  return answer.named + " is outside -" + limitText + ".." + limitText + " degrees";
}

}  // namespace

Result<CentreText> readCentreText(std::string_view text) {
  if (text.empty()) return Refusal{"is empty: give " + std::string(CENTRE_FORMS)};
  if (text.find('_') == std::string_view::npos) {
    std::string_view digits = text;
    if (digits.starts_with('+') || digits.starts_with('-')) digits.remove_prefix(1);
    if (!isUnsignedDecimal(digits)) return Refusal{notAForm()};
    double value = valueOf(digits);
    return CentreText{CentreTextForm::Decimal, text.starts_with('-') ? -value : value};
  }
  std::string_view unsignedText = text;
  if (unsignedText.starts_with('+') || unsignedText.starts_with('-')) unsignedText.remove_prefix(1);
  DegMinSec parts;
  if (!splitDegMinSec(unsignedText, parts)) return Refusal{notAForm()};
  if (text.starts_with('-')) {
    // The run would make the degrees negative and add the minutes and
    // seconds: -35_40_30 is -34.325, not what anyone means by it.
    return Refusal{
        "is negative degrees_minutes_seconds, which the tool reads as negative degrees plus positive "
        "minutes and seconds: give it in decimal degrees (" +
        decimalOf(parts) + ")"};
  }
  double minutes = valueOf(parts.minutes);
  double seconds = valueOf(parts.seconds);
  if (minutes >= SIXTY || seconds >= SIXTY) {
    return Refusal{"has " + std::string(minutes >= SIXTY ? parts.minutes : parts.seconds) +
                   (minutes >= SIXTY ? " minutes" : " seconds") + ": minutes and seconds are below 60"};
  }
  return CentreText{CentreTextForm::DegMinSec, valueOf(parts.degrees) + minutes / SIXTY + seconds / (SIXTY * SIXTY)};
}

Result<> checkCentreAnswers(const CentreAnswer& latitude, const CentreAnswer& longitude) {
  Result<CentreText> north = readCentreText(latitude.text);
  if (!north.ok()) return Refusal{latitude.named + " " + north.refusal().message};
  Result<CentreText> east = readCentreText(longitude.text);
  if (!east.ok()) return Refusal{longitude.named + " " + east.refusal().message};
  if (north.value().form != east.value().form) {
    return Refusal{longitude.named + " is in " + formName(east.value().form) + " and " + latitude.named + " in " +
                   formName(north.value().form) + ": give both in one form"};
  }
  const double lat = north.value().degrees;
  const double lon = east.value().degrees;
  if (std::fabs(lat) > LATITUDE_LIMIT) {
    std::string message = beyond(latitude, LATITUDE_LIMIT);
    if (std::fabs(lon) <= LATITUDE_LIMIT && std::fabs(lat) <= LONGITUDE_LIMIT) {
      message += "; are the two swapped? The latitude comes first";
    }
    return Refusal{message};
  }
  if (std::fabs(lon) > LONGITUDE_LIMIT) return Refusal{beyond(longitude, LONGITUDE_LIMIT)};
  return DONE;
}

}  // namespace tilekml

#include "cli/gsi_maps_address.h"

#include <charconv>
#include <cmath>

namespace tilekml {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// An optional minus, digits, and optionally a point with more digits.
bool isPlainDecimal(std::string_view text) {
  std::size_t at = text.starts_with('-') ? 1 : 0;
  std::size_t digits = at;
  while (digits < text.size() && isDigit(text[digits])) ++digits;
  if (digits == at) return false;
  if (digits == text.size()) return true;
  if (text[digits] != '.' || digits + 1 == text.size()) return false;
  for (std::size_t i = digits + 1; i < text.size(); ++i) {
    if (!isDigit(text[i])) return false;
  }
  return true;
}

bool isZoom(std::string_view text) {
  return !text.empty() && text.size() <= 2 && isDigit(text[0]) && isDigit(text.back());
}

bool withinDegrees(std::string_view text, double limit) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && std::fabs(value) <= limit;
}

// The next "/"-terminated field from `at`; the last field may also end the
// text or meet the optional fields that start with "&".
std::string_view field(std::string_view text, std::size_t& at) {
  std::size_t end = text.find_first_of("/&", at);
  if (end == std::string_view::npos) end = text.size();
  std::string_view result = text.substr(at, end - at);
  at = end < text.size() && text[end] == '/' ? end + 1 : end;
  return result;
}

}  // namespace

std::optional<CentreTexts> centreFromGsiMapsAddress(std::string_view address) {
  std::size_t hash = address.find('#');
  if (hash == std::string_view::npos) return std::nullopt;
  std::string_view fragment = address.substr(hash + 1);
  std::size_t at = 0;
  std::string_view zoom = field(fragment, at);
  std::string_view latitude = field(fragment, at);
  std::string_view longitude = field(fragment, at);
  if (!isZoom(zoom) || !isPlainDecimal(latitude) || !isPlainDecimal(longitude)) return std::nullopt;
  if (!withinDegrees(latitude, 90) || !withinDegrees(longitude, 180)) return std::nullopt;
  return CentreTexts{std::string(latitude), std::string(longitude)};
}

}  // namespace tilekml

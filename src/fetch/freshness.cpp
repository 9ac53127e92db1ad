#include "fetch/freshness.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "fetch/fetch_limits.h"

namespace tilekml::fetch {
namespace {

constexpr std::int64_t LONGEST_MAX_AGE = 0x7fffffff;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The delta-seconds of a directive's value, which may be quoted.
std::optional<std::int64_t> seconds(std::string_view value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  if (value.empty()) return std::nullopt;
  std::int64_t total = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    total = std::min(LONGEST_MAX_AGE, total * 10 + (c - '0'));
  }
  return total;
}

}  // namespace

std::int64_t freshSeconds(std::string_view cacheControl) {
  std::optional<std::int64_t> maxAge;
  while (!cacheControl.empty()) {
    const std::size_t comma = cacheControl.find(',');
    const std::string_view directive = trimmed(cacheControl.substr(0, comma));
    cacheControl = comma == std::string_view::npos ? std::string_view() : cacheControl.substr(comma + 1);
    const std::size_t equals = directive.find('=');
    const std::string_view name = trimmed(directive.substr(0, equals));
    if (sameName(name, "no-cache") || sameName(name, "no-store")) return 0;
    if (sameName(name, "max-age") && equals != std::string_view::npos) {
      if (auto value = seconds(trimmed(directive.substr(equals + 1)))) maxAge = value;
    }
  }
  return maxAge.value_or(DEFAULT_MAX_AGE_SECONDS);
}

}  // namespace tilekml::fetch

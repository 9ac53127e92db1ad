#include "fetch/fetch_settings.h"

#include <charconv>
#include <limits>

#include "fetch/fetch_limits.h"

namespace tilekml::fetch {
namespace {

bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

Refusal badValue(std::string_view variable, std::string_view value, std::string_view expected) {
  return Refusal{std::string(variable) + " must be " + std::string(expected) + ", not \"" + std::string(value) + "\""};
}

}  // namespace

Result<double> fetchTimeScale(const char* value) {
  if (value == nullptr || *value == '\0') return 1.0;
  const std::string_view text(value);
  double scale = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), scale);
  // The negated test also refuses a NaN.
  if (error != std::errc() || end != text.data() + text.size() || !(scale > 0 && scale <= 1)) {
    return badValue(TIME_SCALE_VARIABLE, text, "a number above 0 and at most 1");
  }
  return scale;
}

Result<std::uint64_t> cacheMaxBytes(const char* value) {
  if (value == nullptr || *value == '\0') return DEFAULT_CACHE_MAX_BYTES;
  const std::string_view text(value);
  const auto refuse = [&] {
    return badValue(CACHE_MAX_VARIABLE, text, "a number of bytes, optionally with K, M, G or T");
  };
  std::uint64_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc() || end == text.data()) return refuse();
  std::string_view unit(end, static_cast<std::size_t>(text.data() + text.size() - end));
  int shift = 0;
  if (!unit.empty()) {
    if (unit.size() != 1) return refuse();
    switch (unit[0]) {
      case 'k':
      case 'K':
        shift = 10;
        break;
      case 'm':
      case 'M':
        shift = 20;
        break;
      case 'g':
      case 'G':
        shift = 30;
        break;
      case 't':
      case 'T':
        shift = 40;
        break;
      default:
        return refuse();
    }
  }
  if (count > (std::numeric_limits<std::uint64_t>::max() >> shift)) return refuse();
  return count << shift;
}

Result<std::string> cacheDirectory(const char* xdgCacheHome, const char* home) {
  if (isAbsolute(xdgCacheHome)) return std::string(xdgCacheHome) + "/tilekml";
  if (isAbsolute(home)) return std::string(home) + "/.cache/tilekml";
  return Refusal{"the tile cache has no place: neither XDG_CACHE_HOME nor HOME is an absolute path"};
}

}  // namespace tilekml::fetch

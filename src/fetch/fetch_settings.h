// The environment settings of fetching, each read from the variable's value
// (nullptr when it is not set) so that a caller reads the environment once
// and tests pass values directly. A bad value is refused, naming the
// variable, before anything is fetched.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "values/result.h"

namespace tilekml::fetch {

inline constexpr std::string_view TIME_SCALE_VARIABLE = "TILEKML_FETCH_TIME_SCALE";
inline constexpr std::string_view CACHE_MAX_VARIABLE = "TILEKML_CACHE_MAX";

// TILEKML_FETCH_TIME_SCALE: a number above 0 and at most 1 that every
// timeout, pause and Retry-After wait is multiplied by, so that tests of
// stalls and retries take seconds; 1 when unset or empty.
Result<double> fetchTimeScale(const char* value);

// TILEKML_CACHE_MAX: the cache's size cap in bytes, a whole number with an
// optional K, M, G or T (powers of 1024, either case); 2 GiB when unset or
// empty.
Result<std::uint64_t> cacheMaxBytes(const char* value);

// The cache's directory: $XDG_CACHE_HOME/tilekml, or ~/.cache/tilekml when
// XDG_CACHE_HOME is unset, empty or relative (as the XDG rules say);
// refused when HOME is not an absolute path either.
Result<std::string> cacheDirectory(const char* xdgCacheHome, const char* home);

}  // namespace tilekml::fetch

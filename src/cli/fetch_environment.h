// The settings of the outputs that fetch tiles, read from the environment:
// where the cache is (XDG_CACHE_HOME, else ~/.cache), its size cap
// (TILEKML_CACHE_MAX) and the scale of every timeout and pause
// (TILEKML_FETCH_TIME_SCALE, which tests set below 1).
#pragma once

#include "layers/live_request.h"
#include "values/result.h"

namespace tilekml {

// Fills the settings of `choice`; a bad value is refused naming its
// variable.
Result<> readFetchEnvironment(layers::FetchChoice& choice);

// The cache's directory alone, for the actions on the cache.
Result<std::string> cacheDirectoryFromEnvironment();

}  // namespace tilekml

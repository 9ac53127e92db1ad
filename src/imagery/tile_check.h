// The check the fetcher makes of every tile body before it keeps it: a
// cut-off transfer or a server's error page served with status 200 must
// never reach the cache or an image.
#pragma once

#include <string_view>

#include "values/result.h"

namespace tilekml::imagery {

// Whether `bytes` is a whole, decodable 256 x 256 PNG or JPEG. Safe on any
// bytes, and cheaper than decoding the tile for use.
Result<> checkTileImage(std::string_view bytes);

}  // namespace tilekml::imagery

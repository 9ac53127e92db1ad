// How long a tile stays fresh: what its server's Cache-Control says.
#pragma once

#include <cstdint>
#include <string_view>

namespace tilekml::fetch {

// The seconds an answer with this Cache-Control value (empty when the
// header is absent) may be used without asking again: its max-age, 0 for
// no-cache or no-store, and one day when it says neither. A max-age that
// is not a number is ignored; one beyond 2^31 - 1 seconds is cut to that.
std::int64_t freshSeconds(std::string_view cacheControl);

}  // namespace tilekml::fetch

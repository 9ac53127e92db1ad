// One tile of a layer on a tile server, and where it is asked for.
#pragma once

#include <cstdint>
#include <string>

namespace tilekml::fetch {

struct TileAddress {
  std::string layer;  // the {layer} of /xyz/{layer}/{z}/{x}/{y}.{ext}
  int z = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::string extension;  // "png" or "jpg"

  bool operator==(const TileAddress&) const = default;
};

// The tile's path on its server: /xyz/LAYER/Z/X/Y.EXT.
std::string tilePath(const TileAddress& tile);

// The tile's address: `server` (scheme and host, optionally a port, no
// trailing slash) followed by its path.
std::string tileUrl(const std::string& server, const TileAddress& tile);

}  // namespace tilekml::fetch

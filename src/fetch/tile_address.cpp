#include "fetch/tile_address.h"

namespace tilekml::fetch {

std::string tilePath(const TileAddress& tile) {
  return "/xyz/" + tile.layer + "/" + std::to_string(tile.z) + "/" + std::to_string(tile.x) + "/" +
         std::to_string(tile.y) + "." + tile.extension;
}

std::string tileUrl(const std::string& server, const TileAddress& tile) { return server + tilePath(tile); }

}  // namespace tilekml::fetch

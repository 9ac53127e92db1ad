#include "cli/cache_actions.h"

#include <cstdio>

#include "cli/fetch_environment.h"
#include "fetch/tile_cache.h"

namespace tilekml {
namespace {

// "24.1 MB": sizes as the progress line shows them.
std::string megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

Result<fetch::TileCache> openCache() {
  Result<std::string> directory = cacheDirectoryFromEnvironment();
  if (!directory.ok()) return directory.refusal();
  Result<fetch::TileCache> cache = fetch::TileCache::open(directory.value());
  if (!cache.ok()) return Refusal{"the tile cache: " + cache.refusal().message};
  return cache;
}

}  // namespace

Result<std::string> cacheInfoText() {
  Result<fetch::TileCache> cache = openCache();
  if (!cache.ok()) return cache.refusal();
  Result<fetch::CacheInfo> info = cache.value().info();
  if (!info.ok()) return info.refusal();
  std::string text = "tile cache: " + info.value().path + " (" + megabytes(info.value().fileBytes) + " on disk)\n";
  if (info.value().layers.empty()) text += "  empty\n";
  for (const fetch::CachedLayer& layer : info.value().layers) {
    text += "  " + layer.server + " " + layer.layer + ": " + std::to_string(layer.tiles) + " tiles, " +
            megabytes(layer.bytes);
    if (layer.missing > 0) text += ", " + std::to_string(layer.missing) + " known missing";
    text += '\n';
  }
  return text;
}

Result<std::string> clearCache() {
  Result<fetch::TileCache> cache = openCache();
  if (!cache.ok()) return cache.refusal();
  if (Result<> cleared = cache.value().clear(); !cleared.ok()) return cleared.refusal();
  return "tile cache emptied: " + cache.value().path() + "\n";
}

}  // namespace tilekml

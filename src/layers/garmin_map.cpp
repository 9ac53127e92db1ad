#include "layers/garmin_map.h"

#include <algorithm>
#include <optional>
#include <string>

#include "layers/level_plan.h"

namespace tilekml::layers {
namespace {

std::int64_t imagesAt(const PlanArea& area, int zoom) {
  return static_cast<std::int64_t>(garminBlocks(garminTiles(area, zoom)).size());
}

// The finest level of the layer whose images fit, or none.
std::optional<int> finestFitting(const PlanArea& area, const TileLayer& layer, int maxImages) {
  for (int zoom = layer.maxZoom; zoom >= layer.minZoom; --zoom) {
    if (imagesAt(area, zoom) <= maxImages) return zoom;
  }
  return std::nullopt;
}

}  // namespace

std::vector<GarminBlock> garminBlocks(const TileSet& level) {
  std::vector<GarminBlock> blocks;
  if (level.empty()) return blocks;
  const TileRange& bounds = level.bounds;
  const bool whole = level.count == bounds.count();
  for (std::int64_t y0 = bounds.yFirst; y0 <= bounds.yLast; y0 += GARMIN_BLOCK_TILES) {
    for (std::int64_t x0 = bounds.xFirst; x0 <= bounds.xLast; x0 += GARMIN_BLOCK_TILES) {
      const TileRange tiles{level.zoom, x0, std::min(x0 + GARMIN_BLOCK_TILES - 1, bounds.xLast), y0,
                            std::min(y0 + GARMIN_BLOCK_TILES - 1, bounds.yLast)};
      bool held = whole;
      for (std::int64_t y = tiles.yFirst; y <= tiles.yLast && !held; ++y) {
        for (std::int64_t x = tiles.xFirst; x <= tiles.xLast && !held; ++x) held = level.contains(x, y);
      }
      if (held) blocks.push_back({tiles});
    }
  }
  return blocks;
}

TileSet garminTiles(const PlanArea& area, int zoom) {
  return zoom <= overviewLevel(area) ? tileSetOf(area.wholeAt(zoom)) : area.tilesAt(zoom);
}

Result<int> garminLevel(const PlanArea& area, const TileLayer& layer, const ZoomChoice& zoom, int maxImages) {
  if (Result<> checked = area.check(); !checked.ok()) return checked.refusal();
  const std::string range = std::to_string(layer.minZoom) + "-" + std::to_string(layer.maxZoom);
  if (zoom.kind == ZoomChoice::Kind::DEFAULT) {
    if (std::optional<int> fitting = finestFitting(area, layer, maxImages)) return *fitting;
    return Refusal{"the area needs more than " + std::to_string(maxImages) + " images at every level of layer " +
                   std::string(layer.id) + " (" + range + "): choose a smaller area or a shorter route"};
  }
  const int level = zoom.first;
  if (level < layer.minZoom || level > layer.maxZoom) {
    return Refusal{"layer " + std::string(layer.id) + " has no zoom " + std::to_string(level) +
                   ": its native zoom range is " + range};
  }
  const std::int64_t images = imagesAt(area, level);
  if (images <= maxImages) return level;
  std::string message = "zoom " + std::to_string(level) + " needs " + std::to_string(images) +
                        " images, more than the " + std::to_string(maxImages) + " a device shows (--max-images)";
  if (std::optional<int> fitting = finestFitting(area, layer, maxImages)) {
    message += "; the finest level that fits is " + std::to_string(*fitting);
  }
  return Refusal{message};
}

}  // namespace tilekml::layers

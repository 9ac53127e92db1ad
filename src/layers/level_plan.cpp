#include "layers/level_plan.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

namespace tilekml::layers {
namespace {

constexpr std::int64_t HALF_TURN_SECONDS = 648000;
constexpr int HIGHEST_LEVEL = 30;

// Four decimals, whatever the locale.
std::string degrees(std::int64_t seconds) {
  char text[32];
  auto end =
      std::to_chars(text, text + sizeof text, static_cast<double>(seconds) / 3600.0, std::chars_format::fixed, 4).ptr;
  return std::string(text, end);
}

std::string zoomRange(const TileLayer& layer) {
  return std::to_string(layer.minZoom) + "-" + std::to_string(layer.maxZoom);
}

Result<> checkArea(const ArcSecondArea& area) {
  if (area.south >= area.north || area.west >= area.east) return Refusal{"the area is empty"};
  if (static_cast<double>(area.north) / 3600.0 > MERCATOR_LATITUDE_LIMIT_DEG ||
      static_cast<double>(area.south) / 3600.0 < -MERCATOR_LATITUDE_LIMIT_DEG) {
    return Refusal{"the area reaches latitude " + degrees(area.north > -area.south ? area.north : area.south) +
                   ", beyond the Web Mercator limit of +-85.0511: GSI's tiles end there"};
  }
  if (area.west < -HALF_TURN_SECONDS || area.east > HALF_TURN_SECONDS) {
    return Refusal{"the area reaches longitude " + degrees(area.east > HALF_TURN_SECONDS ? area.east : area.west) +
                   ", beyond +-180: the tiles do not wrap around"};
  }
  return DONE;
}

bool inNativeRange(const TileLayer& layer, int level) { return level >= layer.minZoom && level <= layer.maxZoom; }

Refusal outsideNativeRange(const TileLayer& layer, int level) {
  return Refusal{"layer " + std::string(layer.id) + " has no zoom " + std::to_string(level) +
                 ": its native zoom range is " + zoomRange(layer)};
}

// The first and last level of one layer.
Result<std::pair<int, int>> levelsOf(const TileLayer& layer, const ZoomChoice& zoom, int overview) {
  switch (zoom.kind) {
    case ZoomChoice::Kind::RANGE:
      if (!inNativeRange(layer, zoom.first)) return outsideNativeRange(layer, zoom.first);
      if (!inNativeRange(layer, zoom.last)) return outsideNativeRange(layer, zoom.last);
      return std::pair{zoom.first, zoom.last};
    case ZoomChoice::Kind::FINEST:
      if (!inNativeRange(layer, zoom.first)) return outsideNativeRange(layer, zoom.first);
      return std::pair{std::clamp(overview, layer.minZoom, zoom.first), zoom.first};
    case ZoomChoice::Kind::DEFAULT:
      break;
  }
  int finest = std::clamp(DEFAULT_FINEST_LEVEL, layer.minZoom, layer.maxZoom);
  return std::pair{std::clamp(overview, layer.minZoom, finest), finest};
}

}  // namespace

int overviewLevel(const ArcSecondArea& area) {
  int level = 0;
  while (level < HIGHEST_LEVEL && tilesMeetingInterior(area, level + 1).count() <= OVERVIEW_TILES) {
    ++level;
  }
  return level;
}

Result<> checkZoomChoice(const std::vector<const TileLayer*>& layers, const ZoomChoice& zoom) {
  for (const TileLayer* layer : layers) {
    // The overview level only narrows the levels; it never refuses.
    Result<std::pair<int, int>> levels = levelsOf(*layer, zoom, layer->minZoom);
    if (!levels.ok()) return levels.refusal();
  }
  return DONE;
}

Result<LivePlan> planLayers(const ArcSecondArea& area, const std::vector<const TileLayer*>& layers,
                            const ZoomChoice& zoom) {
  if (Result<> checked = checkArea(area); !checked.ok()) return checked.refusal();
  const int overview = overviewLevel(area);

  LivePlan plan;
  plan.area = area;
  for (const TileLayer* layer : layers) {
    Result<std::pair<int, int>> levels = levelsOf(*layer, zoom, overview);
    if (!levels.ok()) return levels.refusal();
    LayerPlan layerPlan{layer, {}};
    for (int level = levels.value().first; level <= levels.value().second; ++level) {
      layerPlan.levels.push_back(tilesMeetingInterior(area, level));
      plan.overlays += layerPlan.levels.back().count();
    }
    plan.layers.push_back(std::move(layerPlan));
  }
  if (plan.overlays > MAX_OVERLAYS) {
    return Refusal{"the document would hold " + std::to_string(plan.overlays) + " overlays, more than " +
                   std::to_string(MAX_OVERLAYS) +
                   ": a viewer would fetch that many tile images from GSI's servers, which GSI "
                   "asks its users to spare, and hold them all at once; choose a coarser zoom or "
                   "fewer layers"};
  }
  return plan;
}

}  // namespace tilekml::layers

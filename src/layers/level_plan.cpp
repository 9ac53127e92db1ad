#include "layers/level_plan.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "layers/photo_series.h"

namespace tilekml::layers {
namespace {

// Four decimals, whatever the locale.
std::string degrees(std::int64_t seconds) {
  char text[32];
  auto end =
      std::to_chars(text, text + sizeof text, static_cast<double>(seconds) / 3600.0, std::chars_format::fixed, 4).ptr;
  return std::string(text, end);
}

std::string rangeText(LevelRange levels) { return std::to_string(levels.first) + "-" + std::to_string(levels.last); }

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

LevelRange askedOf(const ZoomChoice& zoom, int overview) {
  if (zoom.kind == ZoomChoice::Kind::RANGE) return {zoom.first, zoom.last};
  const int finest = zoom.kind == ZoomChoice::Kind::FINEST ? zoom.first : DEFAULT_FINEST_LEVEL;
  return {std::min(overview, finest), finest};
}

Refusal noAskedLevel(const TileLayer& layer, LevelRange asked, const ZoomChoice& zoom) {
  const std::string levels = zoom.kind == ZoomChoice::Kind::RANGE
                                 ? "zoom " + rangeText(asked)
                                 : "zoom " + std::to_string(asked.last) + " or coarser";
  return Refusal{"layer " + std::string(layer.id) + " has no " + levels + ": its native zoom range is " +
                 rangeText(nativeLevels(layer))};
}

// The levels one layer keeps of those asked.
Result<LevelRange> levelsOf(const TileLayer& layer, LevelRange asked, const ZoomChoice& zoom) {
  const LevelRange kept{std::max(asked.first, layer.minZoom), std::min(asked.last, layer.maxZoom)};
  if (kept.first <= kept.last) return kept;
  // Only the overview lies beyond the layer: its finest level still shows the area.
  if (zoom.kind != ZoomChoice::Kind::RANGE && layer.maxZoom < asked.first && layer.minZoom <= asked.last) {
    return LevelRange{layer.maxZoom, layer.maxZoom};
  }
  return noAskedLevel(layer, asked, zoom);
}

}  // namespace

int overviewLevel(const ArcSecondArea& area) {
  int level = 0;
  while (level < HIGHEST_ZOOM && tilesMeetingInterior(area, level + 1).count() <= OVERVIEW_TILES) {
    ++level;
  }
  return level;
}

LevelRange askedLevels(const ZoomChoice& zoom, const ArcSecondArea& area) { return askedOf(zoom, overviewLevel(area)); }

Result<> checkZoomChoice(const std::vector<const TileLayer*>& layers, const ZoomChoice& zoom) {
  // An area so large that its overview is level 0 asks the most levels: what
  // is refused then is refused for every area.
  const LevelRange widest = askedOf(zoom, 0);
  for (const TileLayer* layer : layers) {
    if (layer == photosMarker()) continue;
    if (Result<LevelRange> kept = levelsOf(*layer, widest, zoom); !kept.ok()) return kept.refusal();
  }
  return DONE;
}

Result<LivePlan> planLayers(const ArcSecondArea& area, const std::vector<const TileLayer*>& layers,
                            const ZoomChoice& zoom) {
  if (Result<> checked = checkArea(area); !checked.ok()) return checked.refusal();
  const LevelRange asked = askedOf(zoom, overviewLevel(area));
  Result<std::vector<const TileLayer*>> expanded = expandPhotos(layers, asked, degreeBoxOf(area));
  if (!expanded.ok()) return expanded.refusal();

  LivePlan plan;
  plan.area = area;
  for (const TileLayer* layer : expanded.value()) {
    Result<LevelRange> kept = levelsOf(*layer, asked, zoom);
    if (!kept.ok()) return kept.refusal();
    LayerPlan layerPlan{layer, asked, kept.value(), {}};
    for (int level = kept.value().first; level <= kept.value().last; ++level) {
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

#include "layers/level_plan.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>

#include "fetch/fetch_limits.h"
#include "layers/photo_series.h"

namespace tilekml::layers {
namespace {

std::string rangeText(LevelRange levels) { return std::to_string(levels.first) + "-" + std::to_string(levels.last); }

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

// Refuses a plan larger than its use allows.
Result<LivePlan> checkSize(LivePlan& plan, PlanUse use) {
  const std::string count = std::to_string(plan.overlays);
  switch (use) {
    case PlanUse::FLAT_DOCUMENT:
      if (plan.overlays <= MAX_OVERLAYS) break;
      return Refusal{"the document would hold " + count + " overlays, more than " + std::to_string(MAX_OVERLAYS) +
                     ": a viewer would fetch that many tile images from GSI's servers, which GSI "
                     "asks its users to spare, and hold them all at once; choose a coarser zoom, "
                     "fewer layers or a smaller area, or write a super-overlay (--superoverlay), "
                     "which a viewer loads a part at a time"};
    case PlanUse::FETCHED_TILES:
      if (plan.overlays <= static_cast<std::int64_t>(fetch::MAX_FETCH_TILES)) break;
      return Refusal{"the output would need " + count + " tiles fetched from GSI's servers, more than the " +
                     std::to_string(fetch::MAX_FETCH_TILES) +
                     " a run fetches: choose a coarser zoom, fewer layers or a smaller area"};
    case PlanUse::SUPEROVERLAY:
      if (plan.overlays <= MAX_SUPEROVERLAY_TILES) break;
      return Refusal{"the super-overlay would hold " + count + " tiles, more than " +
                     std::to_string(MAX_SUPEROVERLAY_TILES) + ": choose a coarser zoom or a smaller area"};
  }
  return std::move(plan);
}

}  // namespace

int overviewLevel(const PlanArea& area) {
  int level = 0;
  while (level < HIGHEST_ZOOM && area.wholeAt(level + 1).count() <= OVERVIEW_TILES) {
    ++level;
  }
  return level;
}

LevelRange askedLevels(const ZoomChoice& zoom, const PlanArea& area) { return askedOf(zoom, overviewLevel(area)); }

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

Result<LivePlan> planLayers(const PlanArea& area, const std::vector<const TileLayer*>& layers, const ZoomChoice& zoom,
                            PlanUse use) {
  if (Result<> checked = area.check(); !checked.ok()) return checked.refusal();
  const int overview = overviewLevel(area);
  const LevelRange asked = askedOf(zoom, overview);
  Result<std::vector<const TileLayer*>> expanded = expandPhotos(layers, asked, area.bounds());
  if (!expanded.ok()) return expanded.refusal();

  LivePlan plan{area, {}, 0};
  for (const TileLayer* layer : expanded.value()) {
    Result<LevelRange> kept = levelsOf(*layer, asked, zoom);
    if (!kept.ok()) return kept.refusal();
    LayerPlan layerPlan{layer, asked, kept.value(), {}};
    for (int level = kept.value().first; level <= kept.value().last; ++level) {
      layerPlan.levels.push_back(level <= overview ? tileSetOf(area.wholeAt(level)) : area.tilesAt(level));
      plan.overlays += layerPlan.levels.back().count;
    }
    plan.layers.push_back(std::move(layerPlan));
  }
  return checkSize(plan, use);
}

}  // namespace tilekml::layers

// The plan of a live document: for each layer the zoom levels to show and
// the tiles of each level, or the reason no document is made.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "layers/layer_table.h"
#include "layers/live_area.h"
#include "layers/live_options.h"
#include "layers/plan_area.h"
#include "layers/tile_set.h"
#include "layers/web_mercator.h"
#include "values/result.h"

namespace tilekml::layers {

// The finest level when none is asked for: about the ground resolution of
// the classic 15-second tiles.
inline constexpr int DEFAULT_FINEST_LEVEL = 16;

// The overview level is the finest at which the whole area needs at most
// this many tiles.
inline constexpr std::int64_t OVERVIEW_TILES = 4;

// More overlays than this in one document are refused: each one is an image
// a viewer may fetch from GSI's servers and keep in memory.
inline constexpr std::int64_t MAX_OVERLAYS = 20000;

// A super-overlay is loaded a part at a time, and may hold far more.
inline constexpr std::int64_t MAX_SUPEROVERLAY_TILES = 1000000;

// What the plan is for, which sets how many tiles it may hold: a flat
// document, tiles the run fetches itself (at most the fetcher's limit), or
// the addresses of a super-overlay.
enum class PlanUse { FLAT_DOCUMENT, FETCHED_TILES, SUPEROVERLAY };

struct LayerPlan {
  const TileLayer* layer = nullptr;
  LevelRange asked;             // the levels the zoom choice asks of the area
  LevelRange kept;              // the levels it shows: levels' first and last
  std::vector<TileSet> levels;  // coarsest first

  // A layer that lacks some asked levels shows the rest; the console says so.
  bool clipped() const { return !(asked == kept); }
};

struct LivePlan {
  PlanArea area;
  std::vector<LayerPlan> layers;  // in the order asked for
  std::int64_t overlays = 0;      // over every layer and level
};

// The finest level at which the whole area needs at most OVERVIEW_TILES
// tiles (the count grows with the level: each tile that meets the area has
// a child that does).
int overviewLevel(const PlanArea& area);

// The levels a zoom choice asks of an area: exactly A..B for "A-B"; for
// "Z", and for no choice (Z = DEFAULT_FINEST_LEVEL), Z and the coarser
// levels down to the overview level, or Z alone when Z is coarser still.
LevelRange askedLevels(const ZoomChoice& zoom, const PlanArea& area);

// The one rule for every layer and every zoom choice: a layer keeps the
// asked levels in its native range, and is refused, its range stated, when
// it has none of them. The overview level is only where the coarse end
// stops for the area, not a level anyone asked for: a layer whose finest
// level is coarser than it keeps that finest level alone.
//
// The refusals planLayers gives for the zoom choice whatever the area, so
// that a front end can refuse before it asks anything. The photos marker
// is passed over: what it stands for depends on the area.
Result<> checkZoomChoice(const std::vector<const TileLayer*>& layers, const ZoomChoice& zoom);

// The plan for these layers, the photos marker replaced by the series it
// stands for (see expandPhotos). Levels down to the overview level hold the
// whole area's box; finer ones the area's own tiles (a route's corridor).
Result<LivePlan> planLayers(const PlanArea& area, const std::vector<const TileLayer*>& layers, const ZoomChoice& zoom,
                            PlanUse use = PlanUse::FLAT_DOCUMENT);

// The same for the classic window.
inline Result<LivePlan> planLayers(const ArcSecondArea& area, const std::vector<const TileLayer*>& layers,
                                   const ZoomChoice& zoom, PlanUse use = PlanUse::FLAT_DOCUMENT) {
  return planLayers(PlanArea::window(area), layers, zoom, use);
}

}  // namespace tilekml::layers

// The plan of a live document: for each layer the zoom levels to show and
// the tiles of each level, or the reason no document is made.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "layers/layer_table.h"
#include "layers/live_area.h"
#include "layers/live_options.h"
#include "layers/web_mercator.h"
#include "values/result.h"

namespace tilekml::layers {

// The finest level when none is asked for: about the ground resolution of
// the classic 15-second tiles.
inline constexpr int DEFAULT_FINEST_LEVEL = 16;

// The overview level is the finest at which the whole area needs at most
// this many tiles.
inline constexpr std::int64_t OVERVIEW_TILES = 4;

// More overlays than this are refused: each one is an image a viewer may
// fetch from GSI's servers and keep in memory.
inline constexpr std::int64_t MAX_OVERLAYS = 20000;

struct LayerPlan {
  const TileLayer* layer = nullptr;
  std::vector<TileRange> levels;  // coarsest first
};

struct LivePlan {
  ArcSecondArea area;
  std::vector<LayerPlan> layers;  // in the order asked for
  std::int64_t overlays = 0;      // over every layer and level
};

// The finest level at which the whole area needs at most OVERVIEW_TILES
// tiles (the count grows with the level: each tile that meets the area has
// a child that does).
int overviewLevel(const ArcSecondArea& area);

// The refusal planLayers gives for the zoom choice alone, whatever the
// area: a level outside a layer's native range. Lets a front end refuse
// before it asks anything.
Result<> checkZoomChoice(const std::vector<const TileLayer*>& layers, const ZoomChoice& zoom);

Result<LivePlan> planLayers(const ArcSecondArea& area, const std::vector<const TileLayer*>& layers,
                            const ZoomChoice& zoom);

}  // namespace tilekml::layers

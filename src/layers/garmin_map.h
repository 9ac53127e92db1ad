// A Garmin custom map: one level of one layer, its tiles composed into
// images of at most 4 x 4 tiles (1024 x 1024 pixels, the most a device shows
// at full resolution), counted from the north-west tile of the level, within
// the number of images a device shows.
#pragma once

#include <cstdint>
#include <vector>

#include "layers/layer_table.h"
#include "layers/live_options.h"
#include "layers/plan_area.h"
#include "layers/tile_set.h"
#include "values/result.h"

namespace tilekml::layers {

// The tiles a side of one image.
inline constexpr std::int64_t GARMIN_BLOCK_TILES = 4;

// One image of the map: the tiles it covers. Blocks at the area's south
// and east edges may be smaller.
struct GarminBlock {
  TileRange tiles;
};

// The blocks that hold at least one tile of `level`, row by row from the
// north-west.
std::vector<GarminBlock> garminBlocks(const TileSet& level);

// The level's tiles as the map takes them: the area's whole box up to its
// overview level, a route's corridor finer.
TileSet garminTiles(const PlanArea& area, int zoom);

// The level of the map: the zoom asked for (one level), or the finest level
// of the layer at which the area needs at most `maxImages` images. Refused
// when the asked level is not the layer's or needs more images (saying how
// many, and the finest level that fits), or when no level fits.
Result<int> garminLevel(const PlanArea& area, const TileLayer& layer, const ZoomChoice& zoom, int maxImages);

}  // namespace tilekml::layers

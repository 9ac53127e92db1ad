// The tile table and the walk over the window that fills it.
#pragma once

#include <cstdint>

#include "layers/live_area.h"
#include "overlay/tile_window.h"
#include "run/runtime.h"
#include "values/fixed_array.h"
#include "values/string_value.h"

namespace tilekml {

// The classic tiles' edge, as the program's arithmetic takes it.
inline constexpr auto TILE_STEP_SECONDS = static_cast<std::int32_t>(layers::CLASSIC_TILE_SECONDS);
inline constexpr std::uint32_t TILE_SLOTS = 5000;  // slot 0 is never used

// Indexes of the edge table's second dimension.
inline constexpr std::int32_t WEST_EDGE = 0;
inline constexpr std::int32_t SOUTH_EDGE = 1;

struct TileTable {
  FixedArray<StringValue, 1> urls;  // the tile image's address, by slot
  FixedArray<double, 2> edges;      // (slot, WEST_EDGE or SOUTH_EDGE), degrees
  std::int16_t tileCount = 0;       // tiles enumerated so far
};

// "LLLLLLLL00-BBBBBBBB00-img.png" from the two counts, without any blank.
StringValue makeTileName(Runtime& rt, ArcSeconds longitude, ArcSeconds latitude);

// Every tile of the window, longitude outside and latitude inside, each
// listed on the console and stored in the table.
void enumerateTiles(Runtime& rt, const TileWindow& window, const StringValue& tileServerBase, TileTable& table);

}  // namespace tilekml

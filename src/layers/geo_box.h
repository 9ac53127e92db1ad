// An area given as a box of latitudes and longitudes in decimal degrees, as
// `--bbox SOUTH,WEST,NORTH,EAST` gives it, and the tiles of a level that
// meet it.
#pragma once

#include <string_view>

#include "layers/web_mercator.h"
#include "values/result.h"

namespace tilekml::layers {

// Degrees; south < north and west < east, inside the tile grid.
struct GeoBox {
  double south = 0;
  double west = 0;
  double north = 0;
  double east = 0;
};

// "SOUTH,WEST,NORTH,EAST" in decimal degrees. Refused: anything else, an
// empty box, a box across the antimeridian, and one reaching beyond the
// grid (latitude +-85.0511, longitude +-180).
Result<GeoBox> parseGeoBox(std::string_view text);

// The tiles whose area meets the box's interior: a tile that only touches
// an edge is left out, judged against the very edges the documents write.
TileRange tilesMeetingBox(const GeoBox& box, int zoom);

}  // namespace tilekml::layers

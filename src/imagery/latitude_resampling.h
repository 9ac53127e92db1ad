// Rows evenly spaced in latitude from rows of Web Mercator tiles. A KML
// LatLonBox stretches its image linearly in latitude, while a tile's rows
// are evenly spaced in Mercator y, so a block of tiles shown as they are
// lies off by up to 3.7 pixels a tile at zoom 5 (less at finer levels, more
// for taller blocks). Columns are linear in longitude in both, and stay.
#pragma once

#include <cstdint>
#include <vector>

#include "imagery/rgb_image.h"
#include "values/result.h"

namespace tilekml::imagery {

// Where one output row is taken from: source rows `north` and north + 1,
// the latter weighted southWeight / 256.
struct RowBlend {
  int north = 0;
  unsigned southWeight = 0;
};

inline constexpr unsigned BLEND_ONE = 256;

// For each of the tileRows x 256 output rows of a block whose first tile
// row is `firstTileRow` at `zoom`: output row r shows latitude
// phi_n - (r + 0.5) (phi_n - phi_s) / H between the block's north and
// south tile edges, sampled between the two source rows whose centres are
// nearest the Mercator position of that latitude.
std::vector<RowBlend> latitudeRowBlends(int zoom, std::int64_t firstTileRow, int tileRows);

// Resamples `mercator` (whole tile rows, starting at `firstTileRow`) into
// `linear`, of the same size. Refused when the image is not whole tile
// rows or the rows are not in the grid at that zoom.
Result<> resampleToLatitude(const RgbImage& mercator, int zoom, std::int64_t firstTileRow, RgbImage& linear);

}  // namespace tilekml::imagery

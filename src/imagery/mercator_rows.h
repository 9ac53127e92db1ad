// Pixel rows of the Web Mercator tile grid: 256-pixel tiles, 2^z tiles a
// side at zoom z, row 0 at the grid's north edge. The same standard
// formulas as the tile grid of the live layers, kept here so that the
// image work needs nothing above it.
#pragma once

#include <cstdint>

#include "imagery/tile_size.h"

namespace tilekml::imagery {

// The grid's pixel row, as a continuous position, at a latitude in
// degrees: (1 - asinh(tan(phi)) / pi) / 2 * 2^z * 256.
double mercatorPixelRow(double latitudeDeg, int zoom);

// The latitude in degrees of tile row `tileRow`'s north edge:
// atan(sinh(pi * (1 - 2 y / 2^z))).
double tileRowNorthLatitude(int zoom, std::int64_t tileRow);

}  // namespace tilekml::imagery

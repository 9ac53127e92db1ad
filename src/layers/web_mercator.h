// GSI's tile grid: Web Mercator on the sphere, 256-pixel tiles, 2^z tiles a
// side at zoom z, tile (0, 0) in the north-west corner, x growing east and y
// growing south (https://maps.gsi.go.jp/development/siyou.html).
#pragma once

#include <cstdint>

#include "layers/live_area.h"

namespace tilekml::layers {

// Levels beyond this have tiles narrower than a centimetre and more of them
// than 32-bit counts hold; no GSI layer comes near it.
inline constexpr int HIGHEST_ZOOM = 30;

// atan(sinh(pi)) in degrees: the latitude of the grid's north edge.
inline constexpr double MERCATOR_LATITUDE_LIMIT_DEG = 85.05112877980659;

struct TileBounds {
  double north = 0;
  double south = 0;
  double east = 0;
  double west = 0;
};

// The tiles of one zoom level that meet an area's interior; both ends of
// each range are included.
struct TileRange {
  int zoom = 0;
  std::int64_t xFirst = 0;
  std::int64_t xLast = 0;
  std::int64_t yFirst = 0;
  std::int64_t yLast = 0;

  std::int64_t count() const { return (xLast - xFirst + 1) * (yLast - yFirst + 1); }
};

// The standard inverse of a tile corner: longitude x / n * 360 - 180 and
// latitude atan(sinh(pi * (1 - 2 y / n))), in degrees, n = 2^zoom.
double tileWestLongitude(int zoom, std::int64_t x);
double tileNorthLatitude(int zoom, std::int64_t y);
TileBounds tileBounds(int zoom, std::int64_t x, std::int64_t y);

// The tiles whose area meets the area's interior: a tile that only touches
// an edge is left out. The area must lie inside the grid.
TileRange tilesMeetingInterior(const ArcSecondArea& area, int zoom);

}  // namespace tilekml::layers

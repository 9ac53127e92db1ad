#include "layers/web_mercator.h"

#include <cmath>
#include <numbers>

namespace tilekml::layers {
namespace {

constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;

std::int64_t tilesPerSide(int zoom) { return std::int64_t{1} << zoom; }

// The y position of a latitude in tile units: the forward projection, used
// only as a first guess that the edge test below then corrects.
double yPosition(int zoom, double latitudeDeg) {
  double phi = latitudeDeg / DEGREES_PER_RADIAN;
  return std::ldexp(1.0 - std::asinh(std::tan(phi)) / std::numbers::pi, zoom) / 2.0;
}

std::int64_t clampTile(double position, std::int64_t n) {
  if (!(position > 0)) return 0;
  if (position >= static_cast<double>(n - 1)) return n - 1;
  return static_cast<std::int64_t>(position);
}

}  // namespace

double tileWestLongitude(int zoom, std::int64_t x) {
  // x * 360 and the division by a power of two are exact; only the shift by
  // 180 rounds.
  return std::ldexp(static_cast<double>(x) * 360.0, -zoom) - 180.0;
}

double tileNorthLatitude(int zoom, std::int64_t y) {
  // 2 y / n is exact, so a tile edge on the equator (2 y = n) gives exactly 0.
  double t = std::numbers::pi * (1.0 - std::ldexp(static_cast<double>(y), 1 - zoom));
  return std::atan(std::sinh(t)) * DEGREES_PER_RADIAN;
}

TileBounds tileBounds(int zoom, std::int64_t x, std::int64_t y) {
  return {tileNorthLatitude(zoom, y), tileNorthLatitude(zoom, y + 1), tileWestLongitude(zoom, x + 1),
          tileWestLongitude(zoom, x)};
}

TileRange tilesMeetingInterior(const ArcSecondArea& area, int zoom) {
  const std::int64_t n = tilesPerSide(zoom);
  TileRange range;
  range.zoom = zoom;

  // Longitude in exact integers. Tile x spans [x, x + 1] * 1296000 / n
  // seconds east of 180 W; it meets the open interval (west, east) when
  // x * 1296000 < n * east' and (x + 1) * 1296000 > n * west', the primes
  // counting from 180 W. n * 1296000 < 2^51 for every level up to 30.
  const std::int64_t west = (area.west + HALF_TURN_SECONDS) * n;
  const std::int64_t east = (area.east + HALF_TURN_SECONDS) * n;
  range.xFirst = west / SECONDS_PER_TURN;
  range.xLast = (east + SECONDS_PER_TURN - 1) / SECONDS_PER_TURN - 1;

  // Latitude through the same edges the document writes: tile y spans
  // [north edge of y + 1, north edge of y] and meets (south, north) when
  // the first is below `north` and the second above `south`. A whole number
  // of seconds other than 0 never falls exactly on a tile edge (its tangent
  // is algebraic, while an edge's tangent, sinh of a nonzero rational
  // multiple of pi, is transcendental), and 0 is exact on both sides, so a
  // tile touching the area only along the equator stays out.
  const double north = static_cast<double>(area.north) / 3600.0;
  const double south = static_cast<double>(area.south) / 3600.0;
  auto northOf = [zoom](std::int64_t y) { return tileNorthLatitude(zoom, y); };

  std::int64_t first = clampTile(std::floor(yPosition(zoom, north)), n);
  while (first < n - 1 && northOf(first + 1) >= north) ++first;
  while (first > 0 && northOf(first) < north) --first;

  std::int64_t last = clampTile(std::ceil(yPosition(zoom, south)) - 1, n);
  while (last < n - 1 && northOf(last + 1) > south) ++last;
  while (last > 0 && northOf(last) <= south) --last;

  range.yFirst = first;
  range.yLast = last;
  return range;
}

}  // namespace tilekml::layers

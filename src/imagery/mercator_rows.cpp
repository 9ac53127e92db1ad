#include "imagery/mercator_rows.h"

#include <cmath>
#include <numbers>

namespace tilekml::imagery {

namespace {

constexpr double DEGREES_PER_RADIAN = 180.0 / std::numbers::pi;

double tilesPerSide(int zoom) { return std::ldexp(1.0, zoom); }

}  // namespace

double mercatorPixelRow(double latitudeDeg, int zoom) {
  const double phi = latitudeDeg / DEGREES_PER_RADIAN;
  return (1.0 - std::asinh(std::tan(phi)) / std::numbers::pi) / 2.0 * tilesPerSide(zoom) * TILE_PIXELS;
}

double tileRowNorthLatitude(int zoom, std::int64_t tileRow) {
  const double y = static_cast<double>(tileRow) / tilesPerSide(zoom);
  return std::atan(std::sinh(std::numbers::pi * (1.0 - 2.0 * y))) * DEGREES_PER_RADIAN;
}

}  // namespace tilekml::imagery

#include "imagery/latitude_resampling.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "imagery/mercator_rows.h"

namespace tilekml::imagery {

namespace {

// Zoom 30 is 2^38 pixel rows, exact in a double with room to spare.
constexpr int MAX_ZOOM = 30;

void blendRow(const std::uint8_t* north, const std::uint8_t* south, unsigned southWeight, std::size_t bytes,
              std::uint8_t* to) {
  if (southWeight == 0) {
    std::memcpy(to, north, bytes);
    return;
  }
  const unsigned northWeight = BLEND_ONE - southWeight;
  for (std::size_t i = 0; i < bytes; ++i) {
    to[i] = static_cast<std::uint8_t>((north[i] * northWeight + south[i] * southWeight + BLEND_ONE / 2) / BLEND_ONE);
  }
}

}  // namespace

std::vector<RowBlend> latitudeRowBlends(int zoom, std::int64_t firstTileRow, int tileRows) {
  const int height = tileRows * TILE_PIXELS;
  const double north = tileRowNorthLatitude(zoom, firstTileRow);
  const double south = tileRowNorthLatitude(zoom, firstTileRow + tileRows);
  const double firstPixelRow = static_cast<double>(firstTileRow) * TILE_PIXELS;
  std::vector<RowBlend> blends(static_cast<std::size_t>(height));
  for (int r = 0; r < height; ++r) {
    const double latitude = north - (r + 0.5) * (north - south) / height;
    // Source row i's centre is at i + 0.5; the ends repeat the edge rows.
    const double at = std::clamp(mercatorPixelRow(latitude, zoom) - firstPixelRow - 0.5, 0.0, height - 1.0);
    int above = static_cast<int>(at);
    unsigned weight = static_cast<unsigned>(std::lround((at - above) * BLEND_ONE));
    if (weight == BLEND_ONE) {
      ++above;
      weight = 0;
    }
    blends[static_cast<std::size_t>(r)] = RowBlend{above, weight};
  }
  return blends;
}

Result<> resampleToLatitude(const RgbImage& mercator, int zoom, std::int64_t firstTileRow, RgbImage& linear) {
  const int tileRows = mercator.height / TILE_PIXELS;
  if (mercator.height <= 0 || mercator.height % TILE_PIXELS != 0) {
    return Refusal{"an image of " + std::to_string(mercator.height) + " rows is not whole tile rows"};
  }
  if (zoom < 0 || zoom > MAX_ZOOM || firstTileRow < 0 || firstTileRow + tileRows > (std::int64_t{1} << zoom)) {
    return Refusal{"tile rows " + std::to_string(firstTileRow) + " to " + std::to_string(firstTileRow + tileRows - 1) +
                   " are not in the grid at zoom " + std::to_string(zoom)};
  }
  resizeImage(linear, mercator.width, mercator.height, false);
  const std::size_t rowBytes = static_cast<std::size_t>(mercator.width) * RGB_CHANNELS;
  const std::vector<RowBlend> blends = latitudeRowBlends(zoom, firstTileRow, tileRows);
  for (int r = 0; r < linear.height; ++r) {
    const RowBlend& blend = blends[static_cast<std::size_t>(r)];
    const int south = std::min(blend.north + 1, mercator.height - 1);
    blendRow(mercator.row(blend.north), mercator.row(south), blend.southWeight, rowBytes, linear.row(r));
  }
  return DONE;
}

}  // namespace tilekml::imagery

// Resampled blocks put each latitude on the row a linear LatLonBox gives
// it. Lines are drawn into PNG tiles at the Mercator rows of known
// latitudes, y = (1 - asinh(tan(phi)) / pi) / 2 * 2^z * 256, the tiles
// composed into a block and the block resampled; each line must then lie
// within a pixel of (phi_n - phi) / (phi_n - phi_s) * H rows from the top,
// and within half a pixel of where the latitude of the drawn row's centre
// belongs.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "imagery/block_composition.h"
#include "imagery/latitude_resampling.h"
#include "imagery/test_images.h"

namespace tilekml::imagery {
namespace {

constexpr double PI = std::numbers::pi;

double forwardRow(double latitude, int zoom) {
  return (1 - std::asinh(std::tan(latitude * PI / 180)) / PI) / 2 * std::ldexp(256.0, zoom);
}

double inverseRow(double pixelRow, int zoom) {
  return std::atan(std::sinh(PI * (1 - 2 * pixelRow / std::ldexp(256.0, zoom)))) * 180 / PI;
}

double edgeLatitude(int zoom, std::int64_t tileRow) { return inverseRow(static_cast<double>(tileRow) * 256, zoom); }

// The latitude at the centre of the pixel row that holds `latitude`.
double drawnLatitude(double latitude, int zoom) {
  return inverseRow(std::floor(forwardRow(latitude, zoom)) + 0.5, zoom);
}

struct LinedBlock {
  int zoom;
  std::int64_t firstTileRow;
  int tileRows;
  std::vector<double> latitudes;
};

// The block as the tile server would draw it: white tiles, two columns
// wide, with a one-pixel black line on the row holding each latitude.
RgbImage mercatorBlock(const LinedBlock& b) {
  std::vector<RgbImage> tiles(static_cast<std::size_t>(b.tileRows * 2), testing::solidImage(256, 256, {255, 255, 255}));
  for (double latitude : b.latitudes) {
    const auto row =
        static_cast<int>(std::floor(forwardRow(latitude, b.zoom))) - static_cast<int>(b.firstTileRow * 256);
    if (row < 0 || row >= b.tileRows * 256) {
      ADD_FAILURE() << "latitude " << latitude << " is not in the block";
      continue;
    }
    for (int column = 0; column < 2; ++column) {
      RgbImage& tile = tiles[static_cast<std::size_t>(row / 256 * 2 + column)];
      std::fill_n(tile.row(row % 256), 256 * 3, std::uint8_t{0});
    }
  }
  std::vector<std::string> bytes;
  for (const RgbImage& tile : tiles)
    bytes.push_back(testing::pngBytes({.width = 256, .height = 256, .samples = tile.bytes}));
  const std::vector<std::optional<std::string_view>> views(bytes.begin(), bytes.end());
  RgbImage block;
  EXPECT_TRUE(composeBlock(2, b.tileRows, views, block).ok());
  return block;
}

// Where a line lies, in rows from the image's top edge: the darkness-
// weighted mean of the row centres near `around`.
double linePosition(const RgbImage& image, double around) {
  double weight = 0, sum = 0;
  for (int r = std::max(0, static_cast<int>(around) - 8); r < std::min(image.height, static_cast<int>(around) + 9);
       ++r) {
    const double darkness = 255.0 - image.row(r)[0];
    weight += darkness;
    sum += darkness * (r + 0.5);
  }
  return weight > 0 ? sum / weight : -1;
}

// The row positions a LatLonBox from the block's tile edges gives.
double linearPosition(const LinedBlock& b, double latitude) {
  const double north = edgeLatitude(b.zoom, b.firstTileRow), south = edgeLatitude(b.zoom, b.firstTileRow + b.tileRows);
  return (north - latitude) / (north - south) * b.tileRows * 256;
}

TEST(LatitudeResampling, LinesFallOnTheirLatLonBoxRows) {
  const LinedBlock BLOCKS[] = {
      // Zoom 8 over Kyushu and Shikoku, 35.46 to 30.75 degrees.
      {8, 101, 4, {35.4, 34.9, 34.0, 33.3, 32.5, 31.6, 30.8}},
      // Zoom 8 south of the equator, 29.54 to 34.31 degrees south.
      {8, 150, 4, {-29.6, -31.0, -32.5, -34.2}},
      // Zoom 16 over Tokyo, 35.7198 to 35.7019 degrees, and a block of
      // three rows at an area's south edge.
      {16, 25798, 4, {35.7195, 35.7150, 35.7100, 35.7050, 35.7021}},
      {16, 25798, 3, {35.7190, 35.7120, 35.7070}},
  };
  for (const LinedBlock& b : BLOCKS) {
    const RgbImage mercator = mercatorBlock(b);
    RgbImage linear;
    Result<> resampled = resampleToLatitude(mercator, b.zoom, b.firstTileRow, linear);
    ASSERT_TRUE(resampled.ok()) << resampled.refusal().message;
    ASSERT_EQ(linear.width, mercator.width);
    ASSERT_EQ(linear.height, b.tileRows * 256);
    for (double latitude : b.latitudes) {
      const double expected = linearPosition(b, latitude);
      const double found = linePosition(linear, expected);
      EXPECT_NEAR(found, expected, 1.0) << "zoom " << b.zoom << " latitude " << latitude;
      EXPECT_NEAR(found, linearPosition(b, drawnLatitude(latitude, b.zoom)), 0.5)
          << "zoom " << b.zoom << " latitude " << latitude;
    }
  }
}

// One tile row at zoom 5 spans 40.98 to 31.95 degrees: shown as it is, a
// line in the middle lies 3.7 pixels from its LatLonBox row.
TEST(LatitudeResampling, WithoutItZoom5IsOffByMoreThanThreePixels) {
  const LinedBlock b{5, 12, 1, {36.5}};
  const RgbImage mercator = mercatorBlock(b);
  const double expected = linearPosition(b, 36.5);
  EXPECT_GT(std::abs(linePosition(mercator, expected) - expected), 3.0);
  RgbImage linear;
  ASSERT_TRUE(resampleToLatitude(mercator, b.zoom, b.firstTileRow, linear).ok());
  EXPECT_NEAR(linePosition(linear, expected), expected, 1.0);
}

TEST(LatitudeResampling, RefusesPartTilesAndRowsOutsideTheGrid) {
  struct Bad {
    const char* name;
    int height;
    int zoom;
    std::int64_t firstTileRow;
  };
  const Bad CASES[] = {
      {"part of a tile row", 300, 8, 101},     {"no rows", 0, 8, 101},          {"rows past the south edge", 512, 3, 7},
      {"a row north of the grid", 256, 3, -1}, {"a negative zoom", 256, -1, 0},
  };
  for (const Bad& c : CASES) {
    const RgbImage image = testing::solidImage(256, c.height, {255, 255, 255});
    RgbImage linear;
    EXPECT_FALSE(resampleToLatitude(image, c.zoom, c.firstTileRow, linear).ok()) << c.name;
  }
}

}  // namespace
}  // namespace tilekml::imagery

// Pixel rows of the tile grid against tile edges worked out to 20 digits
// with mpmath from atan(sinh(pi (1 - 2 y / 2^z))).
#include <gtest/gtest.h>

#include "imagery/mercator_rows.h"

namespace tilekml::imagery {
namespace {

TEST(MercatorRows, TileEdgesAndPixelRowsAreInverses) {
  struct Edge {
    int zoom;
    std::int64_t row;
    double north;
  };
  const Edge EDGES[] = {
      {16, 25798, 35.719757939334330326},
      {11, 806, 35.746512259918506514},
      {18, 103273, 35.629395777117324845},
      {16, 39336, -33.906895551288674912},
      {5, 0, 85.051128779806592378},
      {5, 1, 83.979259498862051861},
      {12, 2048, 0.0},
  };
  for (const Edge& e : EDGES) {
    EXPECT_NEAR(tileRowNorthLatitude(e.zoom, e.row), e.north, 1e-12) << e.zoom << "/" << e.row;
    EXPECT_NEAR(mercatorPixelRow(e.north, e.zoom), static_cast<double>(e.row) * 256, 1e-6) << e.zoom << "/" << e.row;
  }
}

}  // namespace
}  // namespace tilekml::imagery

// The tiles of each level and their bounds, against values worked out by
// hand from the standard formulas (hand_derived_tiles.h).
#include <gtest/gtest.h>

#include <cmath>

#include "layers/hand_derived_tiles.h"
#include "layers/level_plan.h"
#include "layers/web_mercator.h"

namespace tilekml::layers {
namespace {

TEST(WebMercator, EachLevelHoldsTheTilesMeetingTheAreasInterior) {
  for (const HandCase& c : HAND_DERIVED_TILES) {
    const ArcSecondArea area = areaOfClassicWindow(c.south, c.west, c.north, c.east);
    EXPECT_EQ(overviewLevel(PlanArea::window(area)), c.overview) << c.where;
    for (const HandLevel& level : c.levels) {
      const TileRange range = tilesMeetingInterior(area, level.zoom);
      EXPECT_EQ(range.zoom, level.zoom);
      EXPECT_EQ(range.xFirst, level.xFirst) << c.where << " z" << level.zoom;
      EXPECT_EQ(range.xLast, level.xLast) << c.where << " z" << level.zoom;
      EXPECT_EQ(range.yFirst, level.yFirst) << c.where << " z" << level.zoom;
      EXPECT_EQ(range.yLast, level.yLast) << c.where << " z" << level.zoom;
    }
  }
}

TEST(WebMercator, TileBoundsAreTheInverseOfTheirCorners) {
  struct Bounds {
    int zoom;
    std::int64_t x, y;
    double north, south, east, west;  // mpmath, 20 digits
  };
  const Bounds BOUNDS[] = {
      {16, 58192, 25798, 35.719757939334330326, 35.715298012125293293, 139.6636962890625, 139.658203125},
      {11, 1818, 806, 35.746512259918506514, 35.603718740697307753, 139.74609375, 139.5703125},
      {18, 232898, 103273, 35.629395777117324845, 35.628279555648830287, 139.838104248046875, 139.83673095703125},
      {16, 19280, 24650, 40.672305971453397076, 40.668139554080423528, -74.0863037109375, -74.091796875},
      {16, 60309, 39336, -33.906895551288674912, -33.911454454267616943, 151.292724609375, 151.2872314453125},
      {5, 16, 0, 85.051128779806592378, 83.979259498862051861, 11.25, 0},
  };
  for (const Bounds& b : BOUNDS) {
    const TileBounds box = tileBounds(b.zoom, b.x, b.y);
    EXPECT_NEAR(box.north, b.north, 1e-12) << b.zoom << "/" << b.x << "/" << b.y;
    EXPECT_NEAR(box.south, b.south, 1e-12) << b.zoom << "/" << b.x << "/" << b.y;
    EXPECT_NEAR(box.east, b.east, 1e-12) << b.zoom << "/" << b.x << "/" << b.y;
    EXPECT_NEAR(box.west, b.west, 1e-12) << b.zoom << "/" << b.x << "/" << b.y;
  }
  // Edges on the equator and the prime meridian come out exactly 0, which
  // is what keeps touching tiles out above.
  EXPECT_EQ(tileNorthLatitude(12, 2048), 0.0);
  EXPECT_EQ(tileWestLongitude(12, 2048), 0.0);
  EXPECT_NEAR(tileNorthLatitude(0, 0), MERCATOR_LATITUDE_LIMIT_DEG, 1e-12);
}

}  // namespace
}  // namespace tilekml::layers

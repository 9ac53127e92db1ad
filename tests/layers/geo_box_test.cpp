// Boxes in decimal degrees: reading SOUTH,WEST,NORTH,EAST and the tiles
// each level holds, against tiles worked out by hand. With n = 2^z, a
// longitude's column is n (lon + 180) / 360 and a latitude's row
// n (1 - ln(tan(lat) + sec(lat)) / pi) / 2; a box meets the tiles
// floor(west) .. ceil(east) - 1 and floor(north) .. ceil(south) - 1 of
// those positions (Python's mpmath at 50 digits, longitudes in exact
// fractions).
#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "layers/geo_box.h"

namespace tilekml::layers {
namespace {

struct HandTiles {
  int zoom;
  std::int64_t xFirst, xLast, yFirst, yLast;
};

void expectTiles(const GeoBox& box, const HandTiles& hand, const std::string& where) {
  const TileRange range = tilesMeetingBox(box, hand.zoom);
  EXPECT_EQ(range.zoom, hand.zoom) << where;
  EXPECT_EQ((std::vector<std::int64_t>{range.xFirst, range.xLast, range.yFirst, range.yLast}),
            (std::vector<std::int64_t>{hand.xFirst, hand.xLast, hand.yFirst, hand.yLast}))
      << where << " z" << hand.zoom;
}

TEST(GeoBox, TilesOfEachLevelAreTheHandDerivedOnes) {
  struct Case {
    const char* text;
    std::vector<HandTiles> levels;
  };
  const Case CASES[] = {
      {"35.6,139.6,35.8,139.9",  // Tokyo
       {{2, 3, 3, 1, 1},
        {10, 909, 909, 402, 403},
        {14, 14545, 14559, 6444, 6456},
        {16, 58181, 58236, 25779, 25824},
        {18, 232725, 232944, 103119, 103299}}},
      {"-34.0,151.0,-33.8,151.3",  // Sydney: south
       {{2, 3, 3, 2, 2},
        {10, 941, 942, 614, 614},
        {14, 15064, 15077, 9828, 9839},
        {16, 60256, 60311, 39312, 39356},
        {18, 241026, 241245, 157250, 157425}}},
      {"40.6,-74.1,40.9,-73.8",  // New York: west
       {{2, 1, 1, 1, 1},
        {10, 301, 302, 384, 385},
        {14, 4819, 4833, 6148, 6166},
        {16, 19278, 19333, 24595, 24667},
        {18, 77114, 77332, 98381, 98669}}},
      {"-23.0,-43.5,-22.8,-43.1",  // Rio de Janeiro: south and west
       {{2, 1, 1, 2, 2},
        {10, 388, 389, 578, 579},
        {14, 6212, 6230, 9258, 9268},
        {16, 24849, 24921, 37032, 37072},
        {18, 99396, 99687, 148130, 148288}}},
      {"35.6812,139.7660,35.6815,139.7665",  // inside one tile down to zoom 18
       {{10, 909, 909, 403, 403}, {16, 58211, 58211, 25806, 25806}, {18, 232846, 232846, 103226, 103226}}},
      // On the equator and the prime meridian: the tiles beyond only touch.
      {"0,0,0.5,0.5", {{1, 1, 1, 0, 0}, {16, 32768, 32859, 32676, 32767}}},
      {"-85.0511,-180,85.0511,180", {{3, 0, 7, 0, 7}}},
  };
  for (const Case& c : CASES) {
    auto box = parseGeoBox(c.text);
    ASSERT_TRUE(box.ok()) << c.text << ": " << box.refusal().message;
    for (const HandTiles& level : c.levels) expectTiles(box.value(), level, c.text);
  }
}

// Edges exactly on tile edges, as a document writes them: at zoom 16 the
// box spans columns 58208..58211 (139.74609375 = 58208 * 360 / 2^16 - 180
// and 139.76806640625 for 58212) and rows 25800..25802, so the tiles past
// each edge only touch it. Halving gives the coarser level, the south
// edge then falling inside row 12901; doubling the finer one.
TEST(GeoBox, AnEdgeOnATileEdgeLeavesTheTileBeyondOut) {
  const GeoBox box{tileNorthLatitude(16, 25803), 139.74609375, tileNorthLatitude(16, 25800), 139.76806640625};
  expectTiles(box, {16, 58208, 58211, 25800, 25802}, "z16 edges");
  expectTiles(box, {15, 29104, 29105, 12900, 12901}, "z16 edges");
  expectTiles(box, {17, 116416, 116423, 51600, 51605}, "z16 edges");
  // As typed, the shortest text of each edge reads back as the same edge.
  char south[32], north[32];
  *std::to_chars(south, south + 31, box.south).ptr = 0;
  *std::to_chars(north, north + 31, box.north).ptr = 0;
  auto parsed = parseGeoBox(std::string(south) + ",139.74609375," + north + ",139.76806640625");
  ASSERT_TRUE(parsed.ok()) << parsed.refusal().message;
  expectTiles(parsed.value(), {16, 58208, 58211, 25800, 25802}, "typed");
}

TEST(GeoBox, ReadsDecimalDegreesWithSignsAndBlanks) {
  auto box = parseGeoBox(" -33.9 , +151,-33.85,151.25 ");
  ASSERT_TRUE(box.ok()) << box.refusal().message;
  EXPECT_EQ(box.value().south, -33.9);
  EXPECT_EQ(box.value().west, 151);
  EXPECT_EQ(box.value().north, -33.85);
  EXPECT_EQ(box.value().east, 151.25);
}

TEST(GeoBox, RefusalsSayWhy) {
  struct Row {
    const char* text;
    const char* says;
  };
  const Row ROWS[] = {
      {"", "SOUTH,WEST,NORTH,EAST"},
      {"35.6,139.6,35.8", "SOUTH,WEST,NORTH,EAST"},
      {"35.6,139.6,35.8,139.9,1", "SOUTH,WEST,NORTH,EAST"},
      {"35.6;139.6;35.8;139.9", "SOUTH,WEST,NORTH,EAST"},
      {"35.6,,35.8,139.9", "SOUTH,WEST,NORTH,EAST"},
      {"35.6,139.6,35.8,1e2", "SOUTH,WEST,NORTH,EAST"},
      {"35.6,139.6,35.8,inf", "SOUTH,WEST,NORTH,EAST"},
      {"35.6,139.6,35.8,nan", "SOUTH,WEST,NORTH,EAST"},
      {"35.6,139.6,35.8,--139.9", "SOUTH,WEST,NORTH,EAST"},
      {"35.6,139.6,35.8,139.9.1", "SOUTH,WEST,NORTH,EAST"},
      {"35.6,139.6,35.8,0x10", "SOUTH,WEST,NORTH,EAST"},
      {"35.8,139.6,35.6,139.9", "not south of its north"},
      {"35.6,139.6,35.6,139.9", "not south of its north"},
      {"35.6,139.9,35.8,139.9", "both 139.9"},
      {"-17,179.5,-16,-179.5", "antimeridian"},
      {"80,139,85.06,140", "Web Mercator"},
      {"-85.06,139,-80,140", "Web Mercator"},
      {"89,-10,90,10", "Web Mercator"},
      {"35,-180.5,36,140", "+-180"},
      {"35,139,36,180.000001", "+-180"},
  };
  for (const Row& row : ROWS) {
    auto box = parseGeoBox(row.text);
    ASSERT_FALSE(box.ok()) << row.text;
    EXPECT_NE(box.refusal().message.find(row.says), std::string::npos) << row.text << ": " << box.refusal().message;
  }
}

}  // namespace
}  // namespace tilekml::layers

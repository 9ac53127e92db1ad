// Which levels each layer shows, and the plans that are refused. Tile
// counts are those of the hand-derived table in hand_derived_tiles.h.
#include <gtest/gtest.h>

#include "layers/level_plan.h"

namespace tilekml::layers {
namespace {

// 35_40_30, 139_45_0: overview level 11.
const ArcSecondArea TOKYO = areaOfClassicWindow(128265, 502785, 128565, 503400);
// 0, 0: overview level 12.
const ArcSecondArea ZERO = areaOfClassicWindow(-150, -300, 135, 285);

const ZoomChoice DEFAULT{};

ZoomChoice finest(int level) { return {ZoomChoice::Kind::FINEST, level, level}; }
ZoomChoice range(int first, int last) { return {ZoomChoice::Kind::RANGE, first, last}; }

std::vector<int> levelsOf(const LayerPlan& layer) {
  std::vector<int> levels;
  for (const TileRange& range : layer.levels) levels.push_back(range.zoom);
  return levels;
}

std::vector<int> span(int first, int last) {
  std::vector<int> levels;
  for (int level = first; level <= last; ++level) levels.push_back(level);
  return levels;
}

Result<LivePlan> plan(const ArcSecondArea& area, std::string_view id, const ZoomChoice& zoom) {
  return planLayers(area, {findTileLayer(id)}, zoom);
}

TEST(LevelPlan, LevelsRunFromTheOverviewToTheFinestInTheNativeRange) {
  struct Row {
    const ArcSecondArea* area;
    const char* layer;
    ZoomChoice zoom;
    int first, last;
  };
  const Row ROWS[] = {
      {&TOKYO, "std", DEFAULT, 11, 16},     {&TOKYO, "seamlessphoto", DEFAULT, 11, 16},
      {&TOKYO, "blank", DEFAULT, 11, 14},    // finest clipped to 14
      {&TOKYO, "relief", DEFAULT, 11, 15},   // finest clipped to 15
      {&TOKYO, "english", DEFAULT, 11, 11},  // finest 11 is the overview
      {&ZERO, "english", DEFAULT, 11, 11},   // the overview, 12, never finer than the finest
      {&TOKYO, "std", finest(18), 11, 18},  {&TOKYO, "std", finest(13), 11, 13},
      {&TOKYO, "std", finest(8), 8, 8},  // coarser than the overview: that level alone
      {&TOKYO, "std", range(9, 12), 9, 12}, {&TOKYO, "std", range(15, 15), 15, 15},
      {&TOKYO, "blank", range(5, 6), 5, 6},
  };
  for (const Row& row : ROWS) {
    auto result = plan(*row.area, row.layer, row.zoom);
    ASSERT_TRUE(result.ok()) << row.layer << ": " << result.refusal().message;
    ASSERT_EQ(result.value().layers.size(), 1u);
    EXPECT_EQ(levelsOf(result.value().layers[0]), span(row.first, row.last)) << row.layer;
  }
}

TEST(LevelPlan, CountsEveryOverlayOfEveryLayer) {
  auto result = planLayers(TOKYO, {findTileLayer("std"), findTileLayer("blank")}, DEFAULT);
  ASSERT_TRUE(result.ok()) << result.refusal().message;
  const LivePlan& p = result.value();
  ASSERT_EQ(p.layers.size(), 2u);
  EXPECT_EQ(p.layers[0].layer->id, "std");
  EXPECT_EQ(p.layers[1].layer->id, "blank");
  // Levels 11 to 16: 2 + 6 + 20 + 54 + 187 + 693, and 11 to 14 for blank.
  EXPECT_EQ(p.layers[0].levels.back().count(), 693);
  EXPECT_EQ(p.overlays, (2 + 6 + 20 + 54 + 187 + 693) + (2 + 6 + 20 + 54));
}

TEST(LevelPlan, ZoomOutsideTheNativeRangeIsRefusedWithTheRange) {
  struct Row {
    const char* layer;
    ZoomChoice zoom;
    const char* range;
  };
  const Row ROWS[] = {
      {"blank", finest(15), "5-14"},        {"blank", finest(4), "5-14"},  {"english", finest(12), "5-11"},
      {"relief", range(14, 16), "5-15"},    {"std", range(1, 12), "2-18"}, {"std", finest(19), "2-18"},
      {"hillshademap", finest(17), "2-16"},
  };
  for (const Row& row : ROWS) {
    auto result = plan(TOKYO, row.layer, row.zoom);
    ASSERT_FALSE(result.ok()) << row.layer;
    EXPECT_NE(result.refusal().message.find(row.range), std::string::npos) << result.refusal().message;
    EXPECT_NE(result.refusal().message.find(row.layer), std::string::npos) << result.refusal().message;
  }
  // One layer out of range refuses the whole plan.
  EXPECT_FALSE(planLayers(TOKYO, {findTileLayer("std"), findTileLayer("blank")}, finest(15)).ok());
}

TEST(LevelPlan, AreaBeyondTheGridIsRefused) {
  // atan(sinh(pi)) = 85.0511287798 degrees = 306184.06 seconds: an area
  // edge at 306184" is inside, at 306185" outside.
  struct Row {
    std::int32_t south, west, north, east;  // window corners
    bool refused;
    const char* says;
  };
  const Row ROWS[] = {
      {305869, 0, 306169, 585, false, ""},     {305870, 0, 306170, 585, true, "85.0511"},
      {-306184, 0, -305899, 585, false, ""},   {-306185, 0, -305900, 585, true, "85.0511"},
      {0, 647400, 285, 647985, false, ""},                                             // east edge on 180
      {0, 647415, 285, 648000, true, "180"},   {0, -648000, 285, -647415, false, ""},  // west edge on -180
      {0, -648015, 285, -647430, true, "180"},
  };
  for (const Row& row : ROWS) {
    auto result = plan(areaOfClassicWindow(row.south, row.west, row.north, row.east), "std", DEFAULT);
    EXPECT_EQ(!result.ok(), row.refused) << row.south << " " << row.west;
    if (!result.ok()) {
      EXPECT_NE(result.refusal().message.find(row.says), std::string::npos) << result.refusal().message;
    }
  }
}

TEST(LevelPlan, MoreThanTwentyThousandOverlaysAreRefused) {
  // Levels 11 to 18 hold 13802 tiles: one layer passes, two do not.
  auto one = plan(TOKYO, "std", finest(18));
  ASSERT_TRUE(one.ok()) << one.refusal().message;
  EXPECT_EQ(one.value().overlays, 2 + 6 + 20 + 54 + 187 + 693 + 2600 + 10240);

  auto two = planLayers(TOKYO, {findTileLayer("std"), findTileLayer("pale")}, finest(18));
  ASSERT_FALSE(two.ok());
  EXPECT_NE(two.refusal().message.find("27604"), std::string::npos) << two.refusal().message;
  EXPECT_NE(two.refusal().message.find("20000"), std::string::npos) << two.refusal().message;
  EXPECT_NE(two.refusal().message.find("GSI's servers"), std::string::npos) << two.refusal().message;
  EXPECT_NE(two.refusal().message.find("viewer"), std::string::npos) << two.refusal().message;
}

}  // namespace
}  // namespace tilekml::layers

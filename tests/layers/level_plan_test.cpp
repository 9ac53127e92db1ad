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
  for (const TileSet& level : layer.levels) levels.push_back(level.zoom);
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
  EXPECT_EQ(p.layers[0].levels.back().count, 693);
  EXPECT_EQ(p.overlays, (2 + 6 + 20 + 54 + 187 + 693) + (2 + 6 + 20 + 54));
}

TEST(LevelPlan, LayerMissingSomeAskedLevelsIsClippedAndSaysSo) {
  struct Row {
    const char* layer;
    ZoomChoice zoom;
    LevelRange asked, kept;
  };
  const Row ROWS[] = {
      {"blank", finest(15), {11, 15}, {11, 14}},
      {"english", finest(12), {11, 12}, {11, 11}},
      {"relief", range(14, 16), {14, 16}, {14, 15}},
      {"std", range(1, 12), {1, 12}, {2, 12}},
      {"std", finest(19), {11, 19}, {11, 18}},
      {"hillshademap", finest(17), {11, 17}, {11, 16}},
      {"blank", DEFAULT, {11, 16}, {11, 14}},
      {"gazo1", range(5, 12), {5, 12}, {10, 12}},
      {"nendophoto2020", finest(16), {11, 16}, {14, 16}},
      // Levels the layer has in full are not clipped.
      {"std", DEFAULT, {11, 16}, {11, 16}},
      {"blank", range(5, 6), {5, 6}, {5, 6}},
  };
  for (const Row& row : ROWS) {
    auto result = plan(TOKYO, row.layer, row.zoom);
    ASSERT_TRUE(result.ok()) << row.layer << ": " << result.refusal().message;
    const LayerPlan& layer = result.value().layers[0];
    EXPECT_EQ(layer.asked, row.asked) << row.layer;
    EXPECT_EQ(layer.kept, row.kept) << row.layer;
    EXPECT_EQ(levelsOf(layer), span(row.kept.first, row.kept.last)) << row.layer;
    EXPECT_EQ(layer.clipped(), !(row.asked == row.kept)) << row.layer;
  }
  // The overview of ZERO, 12, is finer than english's finest: that level
  // alone, and the plan says it differs from what was asked.
  auto zero = plan(ZERO, "english", DEFAULT);
  ASSERT_TRUE(zero.ok()) << zero.refusal().message;
  EXPECT_TRUE(zero.value().layers[0].clipped());
}

TEST(LevelPlan, LayerWithNoneOfTheAskedLevelsIsRefusedWithItsRange) {
  struct Row {
    const char* layer;
    ZoomChoice zoom;
    const char* range;
  };
  const Row ROWS[] = {
      {"blank", range(15, 18), "5-14"},  {"blank", finest(4), "5-14"},      {"english", range(12, 14), "5-11"},
      {"relief", range(16, 18), "5-15"}, {"std", range(0, 1), "2-18"},      {"hillshademap", range(17, 18), "2-16"},
      {"gazo1", range(2, 9), "10-17"},   {"gazo1", range(18, 18), "10-17"}, {"nendophoto2020", finest(13), "14-18"},
      {"ort_1928", finest(12), "13-18"},
  };
  for (const Row& row : ROWS) {
    auto result = plan(TOKYO, row.layer, row.zoom);
    ASSERT_FALSE(result.ok()) << row.layer;
    EXPECT_NE(result.refusal().message.find(row.range), std::string::npos) << result.refusal().message;
    EXPECT_NE(result.refusal().message.find(row.layer), std::string::npos) << result.refusal().message;
    // The same without an area, before anything is asked.
    EXPECT_FALSE(checkZoomChoice({findTileLayer(row.layer)}, row.zoom).ok()) << row.layer;
  }
  // One layer refused refuses the whole plan.
  EXPECT_FALSE(planLayers(TOKYO, {findTileLayer("std"), findTileLayer("blank")}, range(15, 16)).ok());
}

TEST(LevelPlan, CheckWithoutAnAreaRefusesOnlyWhatEveryAreaRefuses) {
  // Finest 17 for english is clipped for an area whose overview is 11 or
  // coarser, so the check, which knows no area, lets it through.
  EXPECT_TRUE(checkZoomChoice({findTileLayer("english")}, finest(17)).ok());
  EXPECT_TRUE(checkZoomChoice({findTileLayer("blank"), findTileLayer("gazo1")}, range(10, 14)).ok());
  EXPECT_TRUE(checkZoomChoice({photosMarker()}, range(2, 4)).ok());
  EXPECT_TRUE(checkZoomChoice({findTileLayer("nendophoto2007")}, DEFAULT).ok());
}

TEST(LevelPlan, PhotosStandsForTheSeriesOfTheAreaAndLevels) {
  // Tokyo at 14-16: every series but the Osaka photos of 1928, where the
  // marker stands, after std.
  auto tokyo = planLayers(TOKYO, {findTileLayer("std"), photosMarker()}, range(14, 16));
  ASSERT_TRUE(tokyo.ok()) << tokyo.refusal().message;
  std::vector<std::string_view> ids;
  for (const LayerPlan& layer : tokyo.value().layers) ids.push_back(layer.layer->id);
  EXPECT_EQ(ids, (std::vector<std::string_view>{"std", "gazo4", "gazo3", "gazo2", "gazo1", "ort_old10", "ort_USA10",
                                                "ort_riku10"}));
  // Levels 2-9 hold no series: refused, not an empty folder.
  auto coarse = planLayers(TOKYO, {photosMarker()}, range(2, 9));
  ASSERT_FALSE(coarse.ok());
  EXPECT_NE(coarse.refusal().message.find("photos"), std::string::npos) << coarse.refusal().message;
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

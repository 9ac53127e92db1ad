// Which series of past photos the photos shorthand stands for.
#include <gtest/gtest.h>

#include "layers/photo_series.h"

namespace tilekml::layers {
namespace {

std::vector<std::string_view> idsOf(const std::vector<const TileLayer*>& layers) {
  std::vector<std::string_view> ids;
  for (const TileLayer* layer : layers) ids.push_back(layer->id);
  return ids;
}

// Small boxes around a point, in degrees.
GeoBox around(double latitude, double longitude) {
  return {latitude - 0.01, longitude - 0.01, latitude + 0.01, longitude + 0.01};
}

const GeoBox TOKYO = around(35.68, 139.77);
const GeoBox OSAKA = around(34.69, 135.50);
const GeoBox SAPPORO = around(43.06, 141.35);
const GeoBox HONOLULU = around(21.31, -157.86);

using Ids = std::vector<std::string_view>;

TEST(PhotoSeries, SeriesMeetingTheLevelsAndTheArea) {
  struct Row {
    const char* where;
    GeoBox area;
    LevelRange levels;
    Ids ids;
  };
  const Ids ALL_1945_TO_1990{"gazo4", "gazo3", "gazo2", "gazo1", "ort_old10", "ort_USA10"};
  Ids withRiku = ALL_1945_TO_1990;
  withRiku.push_back("ort_riku10");
  Ids withBoth = withRiku;
  withBoth.push_back("ort_1928");
  const Row ROWS[] = {
      {"Tokyo 14-16", TOKYO, {14, 16}, withRiku},
      {"Osaka 14-16", OSAKA, {14, 16}, withBoth},
      // Outside the boxes of the pre-war photos, inside Japan.
      {"Sapporo 14-16", SAPPORO, {14, 16}, ALL_1945_TO_1990},
      // The pre-war photos begin at 13.
      {"Osaka 10-12", OSAKA, {10, 12}, ALL_1945_TO_1990},
      {"Osaka 18", OSAKA, {18, 18}, {"ort_riku10", "ort_1928"}},
      {"Tokyo 2-9", TOKYO, {2, 9}, {}},
      {"Honolulu 14-16", HONOLULU, {14, 16}, {}},
  };
  for (const Row& row : ROWS) {
    EXPECT_EQ(idsOf(photoSeriesFor(row.levels, row.area)), row.ids) << row.where;
  }
}

TEST(PhotoSeries, MarkerIsReplacedWhereItStandsWithoutRepeatingNamedSeries) {
  const std::vector<const TileLayer*> layers{findTileLayer("std"), photosMarker(), findTileLayer("gazo1"),
                                             findTileLayer("nendophoto2020")};
  auto expanded = expandPhotos(layers, {10, 12}, SAPPORO);
  ASSERT_TRUE(expanded.ok()) << expanded.refusal().message;
  EXPECT_EQ(idsOf(expanded.value()),
            (Ids{"std", "gazo4", "gazo3", "gazo2", "ort_old10", "ort_USA10", "gazo1", "nendophoto2020"}));

  const std::vector<const TileLayer*> plain{findTileLayer("std"), findTileLayer("gazo1")};
  auto same = expandPhotos(plain, {2, 4}, HONOLULU);
  ASSERT_TRUE(same.ok());
  EXPECT_EQ(same.value(), plain);

  auto none = expandPhotos({photosMarker()}, {14, 16}, HONOLULU);
  ASSERT_FALSE(none.ok());
  EXPECT_NE(none.refusal().message.find("zoom 14-16"), std::string::npos) << none.refusal().message;
}

TEST(PhotoSeries, AreaInSecondsBecomesDegrees) {
  // 35_40_30 to 35_45_30 north, 139_45_0 to 139_55_0 east.
  const GeoBox box = degreeBoxOf({128430, 503100, 128730, 503700});
  EXPECT_DOUBLE_EQ(box.south, 35.675);
  EXPECT_DOUBLE_EQ(box.north, 128730.0 / 3600.0);
  EXPECT_DOUBLE_EQ(box.west, 139.75);
  EXPECT_DOUBLE_EQ(box.east, 503700.0 / 3600.0);
}

}  // namespace
}  // namespace tilekml::layers

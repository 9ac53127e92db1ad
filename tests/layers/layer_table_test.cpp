// The layer table against what GSI publishes: the values below are those
// confirmed on GSI's layer files and tile list (sources in layer_table.cpp).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "layers/layer_table.h"

namespace tilekml::layers {
namespace {

TEST(LayerTable, EntriesAreThoseGsiPublishes) {
  struct Row {
    const char* id;
    const char* title;
    const char* extension;
    int minZoom, maxZoom;
    LayerKind kind;
    int firstYear, lastYear;
  };
  constexpr LayerKind T = LayerKind::TIMELESS;
  constexpr LayerKind S = LayerKind::SERIES;
  const Row ROWS[] = {
      {"std", "標準地図", "png", 2, 18, T, 0, 0},
      {"pale", "淡色地図", "png", 2, 18, T, 0, 0},
      {"blank", "白地図", "png", 5, 14, T, 0, 0},
      {"english", "English", "png", 5, 11, T, 0, 0},
      {"seamlessphoto", "全国最新写真（シームレス）", "jpg", 2, 18, T, 0, 0},
      {"relief", "色別標高図", "png", 5, 15, T, 0, 0},
      {"hillshademap", "陰影起伏図", "png", 2, 16, T, 0, 0},
      {"gazo4", "1987年～1990年", "jpg", 10, 17, S, 1987, 1990},
      {"gazo3", "1984年～1986年", "jpg", 10, 17, S, 1984, 1986},
      {"gazo2", "1979年～1983年", "jpg", 10, 17, S, 1979, 1983},
      {"gazo1", "1974年～1978年", "jpg", 10, 17, S, 1974, 1978},
      {"ort_old10", "1961年～1969年", "png", 10, 17, S, 1961, 1969},
      {"ort_USA10", "1945年～1950年", "png", 10, 17, S, 1945, 1950},
      {"ort_riku10", "1936年～1942年頃", "png", 13, 18, S, 1936, 1942},
      {"ort_1928", "1928年頃", "png", 13, 18, S, 1928, 1928},
  };
  for (const Row& row : ROWS) {
    const TileLayer* layer = findTileLayer(row.id);
    ASSERT_NE(layer, nullptr) << row.id;
    EXPECT_EQ(layer->title, row.title) << row.id;
    EXPECT_EQ(layer->extension, row.extension) << row.id;
    EXPECT_EQ(layer->minZoom, row.minZoom) << row.id;
    EXPECT_EQ(layer->maxZoom, row.maxZoom) << row.id;
    EXPECT_EQ(layer->kind, row.kind) << row.id;
    EXPECT_EQ(layer->firstYear, row.firstYear) << row.id;
    EXPECT_EQ(layer->lastYear, row.lastYear) << row.id;
    EXPECT_EQ(isHistorical(*layer), row.kind != T) << row.id;
  }
}

TEST(LayerTable, YearlyPhotosAreEveryFiscalYearFrom2007To2023) {
  std::set<int> years;
  for (const TileLayer& layer : tileLayers()) {
    if (layer.kind != LayerKind::YEARLY) continue;
    EXPECT_EQ(layer.id, "nendophoto" + std::to_string(layer.firstYear));
    EXPECT_EQ(layer.title, std::to_string(layer.firstYear) + "年");
    EXPECT_EQ(layer.lastYear, layer.firstYear) << layer.id;
    EXPECT_EQ(layer.extension, "png") << layer.id;
    EXPECT_EQ(nativeLevels(layer), (LevelRange{14, 18})) << layer.id;
    years.insert(layer.firstYear);
  }
  std::set<int> expected;
  for (int year = 2007; year <= 2023; ++year) expected.insert(year);
  EXPECT_EQ(years, expected);
  EXPECT_EQ(findTileLayer("nendophoto2006"), nullptr);
  EXPECT_EQ(findTileLayer("nendophoto2024"), nullptr);
}

TEST(LayerTable, IdsAreUniqueAndThePhotosMarkerIsNoLayer) {
  std::set<std::string_view> ids;
  for (const TileLayer& layer : tileLayers()) {
    EXPECT_FALSE(layer.id.empty()) << "a row of the table with no layer in it";
    EXPECT_FALSE(layer.title.empty()) << layer.id;
    EXPECT_TRUE(layer.extension == "png" || layer.extension == "jpg") << layer.id;
    EXPECT_TRUE(ids.insert(layer.id).second) << layer.id << " twice: the second could never be chosen";
    EXPECT_EQ(findTileLayer(layer.id), &layer);
  }
  EXPECT_EQ(findTileLayer(PHOTOS_ID), nullptr);
  EXPECT_EQ(findTileLayer(""), nullptr);
  EXPECT_EQ(photosMarker()->id, PHOTOS_ID);
  // Ids are case-sensitive in GSI's addresses.
  EXPECT_EQ(findTileLayer("ort_usa10"), nullptr);
}

TEST(LayerTable, DisplayNameCarriesTheGroupOfPastPhotos) {
  EXPECT_EQ(displayName(*findTileLayer("std")), "標準地図");
  EXPECT_EQ(displayName(*findTileLayer("gazo1")), "年代別の写真 1974年～1978年");
  EXPECT_EQ(displayName(*findTileLayer("nendophoto2020")), "年度別写真（2007年以降） 2020年");
}

}  // namespace
}  // namespace tilekml::layers

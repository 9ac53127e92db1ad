// The notices GSI's tile list asks for at the levels drawn from other
// sources; texts as the list gives them (sources in credit_notices.cpp).
#include <gtest/gtest.h>

#include "layers/credit_notices.h"

namespace tilekml::layers {
namespace {

using Texts = std::vector<std::string_view>;

constexpr std::string_view GEBCO =
    "The bathymetric contours are derived from those contained within the GEBCO Digital Atlas, published by the "
    "BODC on behalf of IOC and IHO (2003) (https://www.gebco.net)";
constexpr std::string_view JCG = "海上保安庁許可第292502号（水路業務法第25条に基づく類似刊行物）";
constexpr std::string_view VMAP0 =
    "Shoreline data is derived from: United States. National Imagery and Mapping Agency. \"Vector Map Level 0 "
    "(VMAP0).\" Bethesda, MD: Denver, CO: The Agency; USGS Information Services, 1997.";
constexpr std::string_view NASA =
    "Images on 世界衛星モザイク画像 obtained from site https://lpdaac.usgs.gov/data_access maintained by the NASA "
    "Land Processes Distributed Active Archive Center (LP DAAC), USGS/Earth Resources Observation and Science "
    "(EROS) Center, Sioux Falls, South Dakota, (Year). Source of image data product.";
constexpr std::string_view LANDSAT =
    "データソース：Landsat8画像（GSI,TSIC,GEO Grid/AIST）, Landsat8画像（courtesy of the U.S. Geological Survey）, "
    "海底地形（GEBCO）";
constexpr std::string_view GRUS = "GRUS画像（© Axelspace）";
constexpr std::string_view SEA = "海域部は海上保安庁海洋情報部の資料を使用して作成";
constexpr std::string_view NENDO_2023 =
    "2023年度の一部において、米国航空宇宙局（NASA）/米国地質調査所（USGS）の地球観測衛星Landsat-8の画像、"
    "Axelspace CorporationのGRUS画像を使用しております。";

TEST(CreditNotices, EachLayerAtTheLevelsItHolds) {
  struct Row {
    const char* layer;
    LevelRange levels;
    Texts texts;
  };
  const Row ROWS[] = {
      {"std", {5, 8}, {GEBCO, JCG, VMAP0}},
      {"std", {8, 12}, {GEBCO, JCG, VMAP0}},  // level 8 alone is enough
      {"std", {9, 18}, {}},
      {"std", {2, 4}, {}},
      {"pale", {5, 8}, {VMAP0}},
      {"pale", {2, 4}, {VMAP0}},
      {"pale", {9, 18}, {}},
      {"seamlessphoto", {2, 8}, {NASA}},
      {"seamlessphoto", {9, 13}, {LANDSAT}},
      {"seamlessphoto", {14, 18}, {GRUS}},
      {"seamlessphoto", {8, 14}, {NASA, LANDSAT, GRUS}},
      {"relief", {5, 5}, {SEA}},
      {"relief", {15, 15}, {SEA}},
      {"nendophoto2023", {14, 18}, {NENDO_2023}},
      {"nendophoto2022", {14, 18}, {}},
      {"blank", {5, 14}, {}},
      {"english", {5, 11}, {}},
      {"hillshademap", {2, 16}, {}},
      {"gazo1", {10, 17}, {}},
  };
  for (const Row& row : ROWS) {
    EXPECT_EQ(noticesFor(*findTileLayer(row.layer), row.levels), row.texts)
        << row.layer << " " << row.levels.first << "-" << row.levels.last;
  }
}

TEST(CreditNotices, EveryRowNamesALayerOfTheTableAndLevelsItHas) {
  for (const CreditNotice& notice : creditNotices()) {
    const TileLayer* layer = findTileLayer(notice.layer);
    ASSERT_NE(layer, nullptr) << notice.layer;
    EXPECT_LE(layer->minZoom, notice.levels.first) << notice.layer;
    EXPECT_GE(layer->maxZoom, notice.levels.last) << notice.layer;
    EXPECT_LE(notice.levels.first, notice.levels.last) << notice.layer;
  }
}

LayerPlan planned(const char* id, int first, int last) {
  LayerPlan layer{findTileLayer(id), {first, last}, {first, last}, {}};
  for (int zoom = first; zoom <= last; ++zoom) layer.levels.push_back(tileSetOf(TileRange{zoom, 0, 0, 0, 0}));
  return layer;
}

TEST(CreditNotices, DocumentNamesEachNoticeOnceInLayerOrder) {
  LivePlan plan;
  plan.layers = {planned("pale", 7, 10), planned("std", 5, 6), planned("seamlessphoto", 12, 14)};
  EXPECT_EQ(noticesFor(plan), (Texts{VMAP0, GEBCO, JCG, LANDSAT, GRUS}));

  LivePlan fine;
  fine.layers = {planned("std", 9, 16), planned("pale", 12, 18)};
  EXPECT_EQ(noticesFor(fine), Texts{});
}

}  // namespace
}  // namespace tilekml::layers

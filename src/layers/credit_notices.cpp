#include "layers/credit_notices.h"

#include <algorithm>
#include <array>

namespace tilekml::layers {
namespace {

// Sources, read with the search tool over stored copies (no stored copy of
// GSI's tile list https://maps.gsi.go.jp/development/ichiran.html itself
// could be found):
//
// [gpxsee] tumic0/GPXSee-maps pull request #34 (2019), quoting the tile
//   list for 標準地図: "尚、本地図（小縮尺地図（500万分1日本とその周辺））を
//   利用する場合は、…以下の出所も合わせて明示してください", then the GEBCO
//   sentence, 海上保安庁許可第292502号（水路業務法第25条に基づく類似刊行物）
//   and the VMAP0 sentence. 500万分1日本とその周辺 is zoom 5-8 of std
//   (yamao.lolipop.jp/map/2017/gsi/hikaku.htm, from the same page).
// [wiki] cieloazul310/wikilayers, Attribution.md: the same three for
//   標準地図; for 写真 the Landsat8 sources and the NASA LP DAAC sentence;
//   for 色別標高図 「海域部は海上保安庁海洋情報部の資料を使用して作成」.
// [bands] public layer configurations that give each notice its levels,
//   several dated 2026: std 5-8 for the three; seamlessphoto 2-8 NASA (世界衛
//   星モザイク画像), 9-13 Landsat8 (全国ランドサットモザイク画像), 14-18
//   GRUS画像（© Axelspace）. GSI's own layers_txt/layers1.txt
//   (gsi-cyberjapan/gsimaps) agrees on the photo layer's bands: "ズームレベル
//   2～8は「世界衛星モザイク画像」…9～13は「全国ランドサットモザイク画像」…
//   14～18は「シームレス空中写真」", and gives lndst's sources as
//   "Landsat8画像（GSI,TSIC,GEO Grid/AIST）<br>Landsat8画像（courtesy of the
//   U.S. Geological Survey）<br>海底地形（GEBCO）".
// [nendo] the tile list's entry for the yearly photos, as a public report
//   quotes it: "2023年度の一部において、米国航空宇宙局（NASA）/米国地質調査所
//   （USGS）の地球観測衛星Landsat-8の画像、Axelspace CorporationのGRUS画像を
//   使用しております。"
//
// Where the copies disagree, the reading that credits more is taken:
// - the GEBCO address: the 2019 copies write http://www.gebco.net, the
//   2026 ones https://www.gebco.net; the later form is taken.
// - pale: some copies give the VMAP0 sentence at zoom 5-8 (the 500万分1
//   block), others at 2-8; it is given at 2-8.
// - GRUS: some copies give it for a small area only; it is given at 14-18
//   wherever the area is.
constexpr std::string_view GEBCO =
    "The bathymetric contours are derived from those contained within the GEBCO Digital Atlas, published by the "
    "BODC on behalf of IOC and IHO (2003) (https://www.gebco.net)";
constexpr std::string_view JCG_PERMIT = "海上保安庁許可第292502号（水路業務法第25条に基づく類似刊行物）";
constexpr std::string_view VMAP0 =
    "Shoreline data is derived from: United States. National Imagery and Mapping Agency. \"Vector Map Level 0 "
    "(VMAP0).\" Bethesda, MD: Denver, CO: The Agency; USGS Information Services, 1997.";
constexpr std::string_view NASA_MOSAIC =
    "Images on 世界衛星モザイク画像 obtained from site https://lpdaac.usgs.gov/data_access maintained by the NASA "
    "Land Processes Distributed Active Archive Center (LP DAAC), USGS/Earth Resources Observation and Science "
    "(EROS) Center, Sioux Falls, South Dakota, (Year). Source of image data product.";
constexpr std::string_view LANDSAT =
    "データソース：Landsat8画像（GSI,TSIC,GEO Grid/AIST）, Landsat8画像（courtesy of the U.S. Geological Survey）, "
    "海底地形（GEBCO）";
constexpr std::string_view GRUS = "GRUS画像（© Axelspace）";
constexpr std::string_view RELIEF_SEA = "海域部は海上保安庁海洋情報部の資料を使用して作成";
constexpr std::string_view NENDO_2023_SATELLITE =
    "2023年度の一部において、米国航空宇宙局（NASA）/米国地質調査所（USGS）の地球観測衛星Landsat-8の画像、"
    "Axelspace CorporationのGRUS画像を使用しております。";

constexpr std::array<CreditNotice, 9> NOTICES{{
    {"std", {5, 8}, GEBCO},                              // [gpxsee] [wiki] [bands]
    {"std", {5, 8}, JCG_PERMIT},                         // [gpxsee] [wiki] [bands]
    {"std", {5, 8}, VMAP0},                              // [gpxsee] [wiki] [bands]
    {"pale", {2, 8}, VMAP0},                             // [bands]
    {"seamlessphoto", {2, 8}, NASA_MOSAIC},              // [wiki] [bands]
    {"seamlessphoto", {9, 13}, LANDSAT},                 // [wiki] [bands]
    {"seamlessphoto", {14, 18}, GRUS},                   // [bands]
    {"relief", {5, 15}, RELIEF_SEA},                     // [wiki] [bands]
    {"nendophoto2023", {14, 18}, NENDO_2023_SATELLITE},  // [nendo]
}};

bool meets(LevelRange a, LevelRange b) { return a.first <= b.last && b.first <= a.last; }

void addOnce(std::vector<std::string_view>& texts, std::string_view text) {
  if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
}

}  // namespace

std::span<const CreditNotice> creditNotices() { return NOTICES; }

std::vector<std::string_view> noticesFor(const TileLayer& layer, LevelRange levels) {
  std::vector<std::string_view> texts;
  for (const CreditNotice& notice : NOTICES) {
    if (notice.layer == layer.id && meets(notice.levels, levels)) addOnce(texts, notice.text);
  }
  return texts;
}

std::vector<std::string_view> noticesFor(const LivePlan& plan) {
  std::vector<std::string_view> texts;
  for (const LayerPlan& layer : plan.layers) {
    if (layer.levels.empty()) continue;
    for (std::string_view text : noticesFor(*layer.layer, {layer.levels.front().zoom, layer.levels.back().zoom})) {
      addOnce(texts, text);
    }
  }
  return texts;
}

}  // namespace tilekml::layers

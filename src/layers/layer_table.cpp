#include "layers/layer_table.h"

#include <array>

namespace tilekml::layers {
namespace {

// Sources, as published by GSI, read with the search tool over stored copies:
//
// [list] GSI's tile list 地理院タイル一覧, https://maps.gsi.go.jp/development/ichiran.html.
//   No stored copy of the page itself could be found; where it is quoted
//   below, the quote is from public projects that copied it.
// [l0] GSI's own map, https://github.com/gsi-cyberjapan/gsimaps,
//   layers_txt/layers0.txt: std 標準地図, pale 淡色地図, blank 白地図
//   ("maxNativeZoom": 14), english English ("maxNativeZoom": 11), all .png;
//   the photo layer at xyz/seamlessphoto/{z}/{x}/{y}.jpg.
// [l1] the same repository, layers_txt/layers1.txt at commit
//   814d784b9455e32ef596953e171d8705f083b586, the group 年代別の写真:
//   seamlessphoto 全国最新写真（シームレス） "minZoom": 2, "maxZoom": 18;
//   the group 年度別写真（2007年以降） with nendophoto2007 ... nendophoto2022,
//   titled "2007年" ..., .png, "minZoom": 14, "maxZoom": 18; gazo4
//   1987年～1990年, gazo3 1984年～1986年, gazo2 1979年～1983年, gazo1
//   1974年～1978年, all .jpg, "minZoom": 10, "maxNativeZoom": 17; ort_old10
//   1961年～1969年 and ort_USA10 1945年～1950年, .png, "minZoom": 2,
//   "maxNativeZoom": 17; ort_riku10 1936年～1942年頃 and ort_1928 1928年頃,
//   .png, "minZoom": 2, "maxNativeZoom": 18, each with the view the map
//   opens it at ("area": 35.038992, 137.658691, zoom 7 and 34.685169,
//   135.502625, zoom 11).
// [photo] the same repository, js/photo.js, the time-series view: the same
//   years, except gazo4 "from": 1988. Older versions of [l1] give gazo3
//   1984年～1987年, gazo4 1988年～1990年 and ort_old10 1961年～1964年; the
//   current titles of [l1] are taken, as GSI lists them today.
// [ranges] blank 5-14, english 5-11 and relief 5-15, std and pale 2-18, and
//   the Japan box 20.4-45.58 N, 122.78-154.78 E for blank, english and
//   relief: the QGIS TileLayerPlugin layer file for GSI's tiles,
//   https://gist.github.com/minorua/7654132 (it points at [list] for the
//   terms); the upper ends agree with [l0]'s "maxNativeZoom".
//   hillshademap 2-16: layers_txt/layers2.txt of [l0]'s repository and
//   https://www.gsi.go.jp/bousaichiri/hillshademap.html.
// [nendo] the entry of [list] for the yearly photos, as a public report
//   quotes it: 年度別空中写真（2007年以降）, xyz/nendophoto{year}/{z}/{x}/{y}.png,
//   ズームレベル 14～18, the year being the fiscal year, and a note on the
//   satellite images in part of 2023年度. [l1] lists up to 2022; the note
//   names 2023; later years appear only in third-party copies, so the table
//   stops at 2023.
// [low] Where the photos of past years start: [l1] fetches ort_USA10,
//   ort_old10 and ort_riku10 from level 2, where GSI's map shows where
//   photos exist; several independent public layer configurations that cite
//   [list] give 10-17 for ort_USA10 and ort_old10 and 13-18 for ort_riku10
//   and ort_1928. The sources disagree: the narrower ranges are taken, so a
//   document never points at levels that may hold no photo.

// Japan and its surroundings, from [ranges].
constexpr GeoBox JAPAN{20.4, 122.78, 45.58, 154.78};

// The view [l1] opens ort_riku10 at (zoom 7 around 35.04 N, 137.66 E) on a
// 1280x800 window, rounded outward: from Kyushu to Tohoku. Public
// descriptions say "the Tokyo 23 wards and other areas"; the box is coarse
// on purpose.
constexpr GeoBox RIKU10_VIEW{31.3, 130.6, 38.6, 144.7};

// The view [l1] opens ort_1928 at (zoom 11 around 34.69 N, 135.50 E) on the
// same window, rounded outward: Osaka.
constexpr GeoBox ORT1928_VIEW{34.4, 135.0, 35.0, 136.0};

constexpr LayerKind SERIES = LayerKind::SERIES;
constexpr LayerKind YEARLY = LayerKind::YEARLY;
constexpr LayerKind TIMELESS = LayerKind::TIMELESS;

constexpr auto LAYERS = std::to_array<TileLayer>({
    // The maps and the latest photos: ids, titles and types from [l0], [l1]
    // and [ranges]. On [list], std, pale and seamlessphoto begin at level 2
    // (the world at small scales), blank, english and relief at level 5.
    {"std", "標準地図", "png", 2, 18, TIMELESS, 0, 0, WHOLE_GRID},
    {"pale", "淡色地図", "png", 2, 18, TIMELESS, 0, 0, WHOLE_GRID},
    {"blank", "白地図", "png", 5, 14, TIMELESS, 0, 0, JAPAN},
    {"english", "English", "png", 5, 11, TIMELESS, 0, 0, JAPAN},
    {"seamlessphoto", "全国最新写真（シームレス）", "jpg", 2, 18, TIMELESS, 0, 0, WHOLE_GRID},
    {"relief", "色別標高図", "png", 5, 15, TIMELESS, 0, 0, JAPAN},
    {"hillshademap", "陰影起伏図", "png", 2, 16, TIMELESS, 0, 0, WHOLE_GRID},

    // The yearly photos, newest first as in [l1]; levels from [nendo].
    {"nendophoto2023", "2023年", "png", 14, 18, YEARLY, 2023, 2023, JAPAN},
    {"nendophoto2022", "2022年", "png", 14, 18, YEARLY, 2022, 2022, JAPAN},
    {"nendophoto2021", "2021年", "png", 14, 18, YEARLY, 2021, 2021, JAPAN},
    {"nendophoto2020", "2020年", "png", 14, 18, YEARLY, 2020, 2020, JAPAN},
    {"nendophoto2019", "2019年", "png", 14, 18, YEARLY, 2019, 2019, JAPAN},
    {"nendophoto2018", "2018年", "png", 14, 18, YEARLY, 2018, 2018, JAPAN},
    {"nendophoto2017", "2017年", "png", 14, 18, YEARLY, 2017, 2017, JAPAN},
    {"nendophoto2016", "2016年", "png", 14, 18, YEARLY, 2016, 2016, JAPAN},
    {"nendophoto2015", "2015年", "png", 14, 18, YEARLY, 2015, 2015, JAPAN},
    {"nendophoto2014", "2014年", "png", 14, 18, YEARLY, 2014, 2014, JAPAN},
    {"nendophoto2013", "2013年", "png", 14, 18, YEARLY, 2013, 2013, JAPAN},
    {"nendophoto2012", "2012年", "png", 14, 18, YEARLY, 2012, 2012, JAPAN},
    {"nendophoto2011", "2011年", "png", 14, 18, YEARLY, 2011, 2011, JAPAN},
    {"nendophoto2010", "2010年", "png", 14, 18, YEARLY, 2010, 2010, JAPAN},
    {"nendophoto2009", "2009年", "png", 14, 18, YEARLY, 2009, 2009, JAPAN},
    {"nendophoto2008", "2008年", "png", 14, 18, YEARLY, 2008, 2008, JAPAN},
    {"nendophoto2007", "2007年", "png", 14, 18, YEARLY, 2007, 2007, JAPAN},

    // The series, newest first as in [l1]; titles and periods from [l1],
    // upper levels from [l1], lower levels from [l1] (gazo) and [low].
    {"gazo4", "1987年～1990年", "jpg", 10, 17, SERIES, 1987, 1990, JAPAN},
    {"gazo3", "1984年～1986年", "jpg", 10, 17, SERIES, 1984, 1986, JAPAN},
    {"gazo2", "1979年～1983年", "jpg", 10, 17, SERIES, 1979, 1983, JAPAN},
    {"gazo1", "1974年～1978年", "jpg", 10, 17, SERIES, 1974, 1978, JAPAN},
    {"ort_old10", "1961年～1969年", "png", 10, 17, SERIES, 1961, 1969, JAPAN},
    {"ort_USA10", "1945年～1950年", "png", 10, 17, SERIES, 1945, 1950, JAPAN},
    {"ort_riku10", "1936年～1942年頃", "png", 13, 18, SERIES, 1936, 1942, RIKU10_VIEW},
    {"ort_1928", "1928年頃", "png", 13, 18, SERIES, 1928, 1928, ORT1928_VIEW},
});

// The group titles of [l1].
constexpr std::string_view SERIES_GROUP = "年代別の写真";
constexpr std::string_view YEARLY_GROUP = "年度別写真（2007年以降）";

// Never in the table, so it cannot be found or planned by id.
constexpr TileLayer PHOTOS_MARKER{PHOTOS_ID, SERIES_GROUP, "", 0, 0, SERIES, 0, 0, WHOLE_GRID};

}  // namespace

bool boxesMeet(const GeoBox& a, const GeoBox& b) {
  return a.south < b.north && b.south < a.north && a.west < b.east && b.west < a.east;
}

std::string displayName(const TileLayer& layer) {
  switch (layer.kind) {
    case LayerKind::SERIES:
      return std::string(SERIES_GROUP) + " " + std::string(layer.title);
    case LayerKind::YEARLY:
      return std::string(YEARLY_GROUP) + " " + std::string(layer.title);
    case LayerKind::TIMELESS:
      break;
  }
  return std::string(layer.title);
}

std::span<const TileLayer> tileLayers() { return LAYERS; }

const TileLayer* findTileLayer(std::string_view id) {
  for (const TileLayer& layer : LAYERS) {
    if (layer.id == id) return &layer;
  }
  return nullptr;
}

const TileLayer* photosMarker() { return &PHOTOS_MARKER; }

}  // namespace tilekml::layers

// The GSI tile layers the live document can show: each layer's id in the
// tile address, its title, its image type, the zoom levels it is served at
// and, for the photographs of past years, their period and where they are.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "layers/geo_box.h"

namespace tilekml::layers {

// Zoom levels first..last, both included.
struct LevelRange {
  int first = 0;
  int last = 0;
  friend bool operator==(const LevelRange&, const LevelRange&) = default;
};

// The whole Web Mercator grid, for layers not narrowed to a region.
inline constexpr GeoBox WHOLE_GRID{-85.0511287798, -180.0, 85.0511287798, 180.0};

// Whether the interiors of two boxes overlap.
bool boxesMeet(const GeoBox& a, const GeoBox& b);

enum class LayerKind {
  TIMELESS,  // maps and the latest photos: no period
  SERIES,    // a series of photos taken over a few years (年代別の写真)
  YEARLY,    // the photos of one fiscal year (年度別写真)
};

struct TileLayer {
  std::string_view id;         // the {layer} part of /xyz/{layer}/{z}/{x}/{y}.{ext}
  std::string_view title;      // GSI's own title, UTF-8
  std::string_view extension;  // "png" or "jpg"
  int minZoom;                 // native zoom range, both ends included
  int maxZoom;
  LayerKind kind = LayerKind::TIMELESS;
  int firstYear = 0;  // the years the photos were taken, both included; 0 when timeless
  int lastYear = 0;
  GeoBox coverage = WHOLE_GRID;  // coarse: no tiles outside it
};

// Photos of past years carry a period; maps and the latest photos do not.
inline bool isHistorical(const TileLayer& layer) { return layer.kind != LayerKind::TIMELESS; }

inline LevelRange nativeLevels(const TileLayer& layer) { return {layer.minZoom, layer.maxZoom}; }

// The title with the group GSI's map shows it in, for names and credits:
// 標準地図, 年代別の写真 1974年～1978年, 年度別写真（2007年以降） 2020年.
std::string displayName(const TileLayer& layer);

// The layers: the maps first, then the photos of past years, each group in
// the order GSI's own map lists them.
std::span<const TileLayer> tileLayers();

// The layer with this id, or nullptr. The photos marker is not a layer.
const TileLayer* findTileLayer(std::string_view id);

// "photos" in a layer list stands for every series of past photos that has
// tiles for the area and levels of the run; the plan replaces it by them.
inline constexpr std::string_view PHOTOS_ID = "photos";
const TileLayer* photosMarker();

}  // namespace tilekml::layers

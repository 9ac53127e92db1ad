#include "layers/layer_table.h"

#include <array>

namespace tilekml::layers {
namespace {

// Sources, as published by GSI:
// - ids, titles and image types: GSI's tile list 地理院タイル一覧,
//   https://maps.gsi.go.jp/development/ichiran.html, and the layer files of
//   GSI's own map, https://github.com/gsi-cyberjapan/gsimaps,
//   layers_txt/layers0.txt (std, pale, blank, english; seamlessphoto as .jpg)
//   and layers_txt/layers2.txt (relief, hillshademap).
// - native zoom ranges: the tile list page above; the upper ends agree with
//   the "maxNativeZoom" of the layer files (blank 14, english 11, relief 15,
//   hillshademap 16), and hillshademap's levels 2-16 with its description,
//   https://www.gsi.go.jp/bousaichiri/hillshademap.html. On the tile list,
//   std, pale and seamlessphoto begin at level 2 (the small world-wide
//   scales), blank, english and relief at level 5 (Japan and its
//   surroundings).
constexpr std::array<TileLayer, 7> LAYERS{{
    {"std", "標準地図", "png", 2, 18},
    {"pale", "淡色地図", "png", 2, 18},
    {"blank", "白地図", "png", 5, 14},
    {"english", "English", "png", 5, 11},
    {"seamlessphoto", "全国最新写真", "jpg", 2, 18},
    {"relief", "色別標高図", "png", 5, 15},
    {"hillshademap", "陰影起伏図", "png", 2, 16},
}};

}  // namespace

std::span<const TileLayer> tileLayers() { return LAYERS; }

const TileLayer* findTileLayer(std::string_view id) {
  for (const TileLayer& layer : LAYERS) {
    if (layer.id == id) return &layer;
  }
  return nullptr;
}

}  // namespace tilekml::layers

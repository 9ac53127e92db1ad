// The GSI tile layers the live document can show: each layer's id in the
// tile address, its title, its image type and the zoom levels it is served at.
#pragma once

#include <span>
#include <string_view>

namespace tilekml::layers {

struct TileLayer {
  std::string_view id;         // the {layer} part of /xyz/{layer}/{z}/{x}/{y}.{ext}
  std::string_view title;      // GSI's own title, UTF-8
  std::string_view extension;  // "png" or "jpg"
  int minZoom;                 // native zoom range, both ends included
  int maxZoom;
};

// The layers in the order GSI's own map lists them.
std::span<const TileLayer> tileLayers();

// The layer with this id, or nullptr.
const TileLayer* findTileLayer(std::string_view id);

}  // namespace tilekml::layers

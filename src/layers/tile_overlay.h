// One tile as a GroundOverlay: its box, its Region's Lod, its drawOrder and
// the address of its image, with what every overlay of a level shares
// written once for the level.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "layers/layer_table.h"
#include "layers/region_lod.h"
#include "layers/web_mercator.h"

namespace tilekml::layers {

// Where the overlays take their images from.
struct OverlayImages {
  std::string_view server;  // scheme and host of the tile server, validated, no trailing slash
  bool inArchive = false;   // entries of the output (tileImageEntry) instead of the server's addresses
  // The tiles that have an image: a tile without one gets no overlay. Every
  // tile when empty.
  std::function<bool(const TileLayer& layer, int zoom, std::int64_t x, std::int64_t y)> present;
};

// The text of a level's tile edges (rows + 1 latitudes, columns + 1
// longitudes), the escaped start of its image addresses, its drawOrder and
// its Lod.
struct LevelText {
  std::vector<std::string> latitudes;   // the north edge of row yFirst + i
  std::vector<std::string> longitudes;  // the west edge of column xFirst + i
  std::string zoom;
  std::string drawOrder;
  std::string hrefStart;  // "SERVER/xyz/LAYER/Z/" or "files/LAYER/Z/", after `toRoot`
  std::string extension;  // ".png"
  std::string lod;        // "<minLodPixels>..</maxLodPixels>"
};

// The level's text for the tiles of `tiles`. An image inside the output is
// addressed from the document that refers to it: `toRoot` leads from there
// to the output's root ("../../../" from a super-overlay's LAYER/Z/X/Y.kml).
LevelText levelText(const TileLayer& layer, const OverlayImages& images, const TileRange& tiles, const LodPixels& lod,
                    std::string_view toRoot = {});

// north, south, east, west of the tile at (row, column) of the level: the
// order both LatLonBox and LatLonAltBox take.
void appendBox(std::string& out, const LevelText& level, std::size_t row, std::size_t column);

// The tile (x, y) of the level as one GroundOverlay and a line end.
void appendOverlay(std::string& out, const LevelText& level, const TileRange& tiles, std::int64_t x, std::int64_t y);

}  // namespace tilekml::layers

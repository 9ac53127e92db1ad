#include "layers/tile_overlay.h"

#include "layers/kml_elements.h"
#include "layers/xml_text.h"

namespace tilekml::layers {
namespace {

std::string shortest(double value) {
  std::string text;
  appendShortest(text, value);
  return text;
}

}  // namespace

LevelText levelText(const TileLayer& layer, const OverlayImages& images, const TileRange& tiles, const LodPixels& lod,
                    std::string_view toRoot) {
  LevelText level;
  for (std::int64_t y = tiles.yFirst; y <= tiles.yLast + 1; ++y) {
    level.latitudes.push_back(shortest(tileNorthLatitude(tiles.zoom, y)));
  }
  for (std::int64_t x = tiles.xFirst; x <= tiles.xLast + 1; ++x) {
    level.longitudes.push_back(shortest(tileWestLongitude(tiles.zoom, x)));
  }
  appendInteger(level.zoom, tiles.zoom);
  appendInteger(level.drawOrder, drawOrderOf(layer, tiles.zoom));
  if (images.inArchive) {
    level.hrefStart = std::string(toRoot) + "files/";
  } else {
    appendEscaped(level.hrefStart, images.server);
    level.hrefStart += "/xyz/";
  }
  appendEscaped(level.hrefStart, layer.id);
  level.hrefStart += '/';
  level.hrefStart += level.zoom;
  level.hrefStart += '/';
  level.extension = ".";
  appendEscaped(level.extension, layer.extension);
  appendNumberElement(level.lod, "minLodPixels", lod.min);
  appendNumberElement(level.lod, "maxLodPixels", lod.max);
  return level;
}

void appendBox(std::string& out, const LevelText& level, std::size_t row, std::size_t column) {
  appendTagged(out, "north", [&] { out += level.latitudes[row]; });
  appendTagged(out, "south", [&] { out += level.latitudes[row + 1]; });
  appendTagged(out, "east", [&] { out += level.longitudes[column + 1]; });
  appendTagged(out, "west", [&] { out += level.longitudes[column]; });
}

void appendOverlay(std::string& out, const LevelText& level, const TileRange& tiles, std::int64_t x, std::int64_t y) {
  const auto column = static_cast<std::size_t>(x - tiles.xFirst);
  const auto row = static_cast<std::size_t>(y - tiles.yFirst);
  std::string tile;  // X/Y
  appendInteger(tile, x);
  tile += '/';
  appendInteger(tile, y);

  out += "<GroundOverlay><name>";
  out += level.zoom;
  out += '/';
  out += tile;
  out += "</name><Region><LatLonAltBox>";
  appendBox(out, level, row, column);
  out += "</LatLonAltBox><Lod>";
  out += level.lod;
  out += "</Lod></Region><drawOrder>";
  out += level.drawOrder;
  out += "</drawOrder><Icon><href>";
  out += level.hrefStart;
  out += tile;
  out += level.extension;
  out += "</href></Icon><LatLonBox>";
  appendBox(out, level, row, column);
  out += "</LatLonBox></GroundOverlay>\n";
}

}  // namespace tilekml::layers

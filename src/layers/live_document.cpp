#include "layers/live_document.h"

#include <vector>

#include "layers/kml_elements.h"
#include "layers/region_lod.h"
#include "layers/xml_text.h"

namespace tilekml::layers {
namespace {

// What every overlay of a level shares, written once for the level: the
// text of its tile edges (rows + 1 latitudes, columns + 1 longitudes), the
// escaped start of its image addresses and its Lod.
struct LevelText {
  std::vector<std::string> latitudes;   // the north edge of row yFirst + i
  std::vector<std::string> longitudes;  // the west edge of column xFirst + i
  std::string zoom;
  std::string drawOrder;
  std::string hrefStart;  // "SERVER/xyz/LAYER/Z/" or "files/LAYER/Z/"
  std::string extension;  // ".png"
  std::string lod;        // "<minLodPixels>..</maxLodPixels>"
};

std::string shortest(double value) {
  std::string text;
  appendShortest(text, value);
  return text;
}

LevelText levelText(const TileLayer& layer, const OverlayImages& images, const TileRange& tiles, const LodPixels& lod) {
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
    level.hrefStart = "files/";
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

// north, south, east, west: the order both LatLonBox and LatLonAltBox take.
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

void appendLevel(TextBlocks& blocks, const LayerPlan& layer, std::size_t index, const OverlayImages& images) {
  std::string& out = blocks.text();
  const TileSet& set = layer.levels[index];
  const TileRange& tiles = set.bounds;
  // A rectangle holds every tile of its bounds; a route's corridor only some.
  const bool whole = set.count == tiles.count();
  const LevelText level =
      levelText(*layer.layer, images, tiles, levelLod(index == 0, index + 1 == layer.levels.size()));
  out += "<Folder>";
  appendElement(out, "name", "ズームレベル " + level.zoom);
  // The list shows the level, not its hundreds of overlays.
  appendListStyle(out, "checkHideChildren");
  for (std::int64_t x = tiles.xFirst; x <= tiles.xLast && !blocks.failed(); ++x) {
    for (std::int64_t y = tiles.yFirst; y <= tiles.yLast; ++y) {
      if (!whole && !set.contains(x, y)) continue;
      if (!images.present || images.present(*layer.layer, tiles.zoom, x, y)) appendOverlay(out, level, tiles, x, y);
    }
    blocks.flushIfFull();
  }
  out += "</Folder>\n";
}

}  // namespace

std::string tileImageEntry(const TileLayer& layer, int zoom, std::int64_t x, std::int64_t y) {
  std::string name = "files/";
  name += layer.id;
  name += '/';
  appendInteger(name, zoom);
  name += '/';
  appendInteger(name, x);
  name += '/';
  appendInteger(name, y);
  name += '.';
  name += layer.extension;
  return name;
}

std::string placeOfCentre(const GeoPoint& centre) {
  // Five decimals, about a metre: a centre typed as 35.675 is read in
  // single precision (35.67499923...) and still shows as typed.
  constexpr int CENTRE_DECIMALS = 5;
  std::string place;
  appendFixed(place, centre.latitude, CENTRE_DECIMALS);
  place += ", ";
  appendFixed(place, centre.longitude, CENTRE_DECIMALS);
  return place;
}

std::string placeOfBox(const GeoBox& box) {
  std::string place;
  appendShortest(place, box.south);
  place += ", ";
  appendShortest(place, box.west);
  place += " – ";
  appendShortest(place, box.north);
  place += ", ";
  appendShortest(place, box.east);
  return place;
}

std::string placeOfRoute(std::string_view routeName, double corridorKm) {
  // The file's own name, not the folders it was found in.
  const std::size_t slash = routeName.rfind('/');
  std::string place(slash == std::string_view::npos ? routeName : routeName.substr(slash + 1));
  place += " ±";
  appendShortest(place, corridorKm);
  return place += " km";
}

void writeLiveDocument(TextBlocks& blocks, const LivePlan& plan, const DocumentHead& head,
                       const OverlayImages& images) {
  appendDocumentHead(blocks.text(), plan, head);
  writeLayerFolders(blocks, plan, [&images](TextBlocks& layerBlocks, const LayerPlan& layer) {
    for (std::size_t i = 0; i < layer.levels.size(); ++i) appendLevel(layerBlocks, layer, i, images);
  });
  appendDocumentEnd(blocks.text());
}

std::string liveDocument(const LivePlan& plan, std::string_view server, const GeoPoint& centre) {
  StringSink sink;
  TextBlocks blocks(sink);
  writeLiveDocument(blocks, plan, {placeOfCentre(centre), {}}, {server, false, {}});
  (void)blocks.finish();  // a string takes every block
  return sink.take();
}

}  // namespace tilekml::layers

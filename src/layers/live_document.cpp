#include "layers/live_document.h"

#include <charconv>
#include <vector>

#include "layers/credit_notices.h"
#include "layers/gsi_credit.h"
#include "layers/region_lod.h"
#include "layers/xml_text.h"

namespace tilekml::layers {
namespace {

void appendInteger(std::string& out, std::int64_t value) {
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// <tag>, then what `content` appends, then </tag>.
template <typename Content>
void appendTagged(std::string& out, std::string_view tag, Content content) {
  out += '<';
  out += tag;
  out += '>';
  content();
  out += "</";
  out += tag;
  out += '>';
}

// <tag>text</tag>, the text escaped.
void appendElement(std::string& out, std::string_view tag, std::string_view text) {
  appendTagged(out, tag, [&] { appendEscaped(out, text); });
}

void appendNumberElement(std::string& out, std::string_view tag, double value) {
  appendTagged(out, tag, [&] { appendShortest(out, value); });
}

void appendListStyle(std::string& out, std::string_view itemType) {
  out += "<Style><ListStyle>";
  appendElement(out, "listItemType", itemType);
  out += "</ListStyle></Style>\n";
}

// The layer titles joined with 、 for the name and the credit.
std::string titles(const LivePlan& plan) {
  std::string text;
  for (const LayerPlan& layer : plan.layers) {
    if (!text.empty()) text += "、";
    text += displayName(*layer.layer);
  }
  return text;
}

constexpr int CENTRE_DECIMALS = 5;

void appendHead(std::string& out, const LivePlan& plan, const GeoPoint& centre) {
  const std::string layerTitles = titles(plan);
  out +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\">\n"
      "<Document>\n";
  // Five decimals, about a metre: a centre typed as 35.675 is read in
  // single precision (35.67499923...) and still shows as typed.
  std::string name = layerTitles + " ";
  appendFixed(name, centre.latitude, CENTRE_DECIMALS);
  name += ", ";
  appendFixed(name, centre.longitude, CENTRE_DECIMALS);
  appendElement(out, "name", name);
  out += "\n<open>1</open>\n<atom:author>";
  appendElement(out, "atom:name", GSI_NAME);
  out += "</atom:author>\n<atom:link href=\"";
  appendEscaped(out, GSI_TILE_LIST_URL);
  out += "\"/>\n";
  // 出典：国土地理院（地理院タイル：標準地図）, then the tile list's address.
  std::string credit = std::string(GSI_CREDIT) + "（" + std::string(GSI_TILES_NAME) + "：" + layerTitles + "）";
  appendElement(out, "Snippet", credit);
  out += '\n';
  // Then the notices the tile list asks for the levels written, a line each.
  std::string description = credit + " " + std::string(GSI_TILE_LIST_URL);
  for (std::string_view notice : noticesFor(plan)) {
    description += '\n';
    description += notice;
  }
  appendElement(out, "description", description);
  out += '\n';
}

// What every overlay of a level shares, written once for the level: the
// text of its tile edges (rows + 1 latitudes, columns + 1 longitudes), the
// escaped start of its image addresses and its Lod.
struct LevelText {
  std::vector<std::string> latitudes;   // the north edge of row yFirst + i
  std::vector<std::string> longitudes;  // the west edge of column xFirst + i
  std::string zoom;
  std::string hrefStart;  // "SERVER/xyz/LAYER/Z/"
  std::string extension;  // ".png"
  std::string lod;        // "<minLodPixels>..</maxLodPixels>"
};

std::string shortest(double value) {
  std::string text;
  appendShortest(text, value);
  return text;
}

LevelText levelText(const TileLayer& layer, std::string_view server, const TileRange& tiles, const LodPixels& lod) {
  LevelText level;
  for (std::int64_t y = tiles.yFirst; y <= tiles.yLast + 1; ++y) {
    level.latitudes.push_back(shortest(tileNorthLatitude(tiles.zoom, y)));
  }
  for (std::int64_t x = tiles.xFirst; x <= tiles.xLast + 1; ++x) {
    level.longitudes.push_back(shortest(tileWestLongitude(tiles.zoom, x)));
  }
  appendInteger(level.zoom, tiles.zoom);
  appendEscaped(level.hrefStart, server);
  level.hrefStart += "/xyz/";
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
  out += level.zoom;
  out += "</drawOrder><Icon><href>";
  out += level.hrefStart;
  out += tile;
  out += level.extension;
  out += "</href></Icon><LatLonBox>";
  appendBox(out, level, row, column);
  out += "</LatLonBox></GroundOverlay>\n";
}

void appendLevel(TextBlocks& blocks, const LayerPlan& layer, std::size_t index, std::string_view server) {
  std::string& out = blocks.text();
  const TileRange& tiles = layer.levels[index];
  const LevelText level =
      levelText(*layer.layer, server, tiles, levelLod(index == 0, index + 1 == layer.levels.size()));
  out += "<Folder>";
  appendElement(out, "name", "ズームレベル " + level.zoom);
  // The list shows the level, not its hundreds of overlays.
  appendListStyle(out, "checkHideChildren");
  for (std::int64_t x = tiles.xFirst; x <= tiles.xLast && !blocks.failed(); ++x) {
    for (std::int64_t y = tiles.yFirst; y <= tiles.yLast; ++y) {
      appendOverlay(out, level, tiles, x, y);
    }
    blocks.flushIfFull();
  }
  out += "</Folder>\n";
}

void appendLayer(TextBlocks& blocks, const LayerPlan& layer, bool visible, std::string_view server) {
  std::string& out = blocks.text();
  out += "<Folder>";
  appendElement(out, "name", layer.layer->title);
  out += visible ? "<visibility>1</visibility>" : "<visibility>0</visibility>";
  out += "<open>1</open>\n";
  for (std::size_t i = 0; i < layer.levels.size(); ++i) appendLevel(blocks, layer, i, server);
  blocks.text() += "</Folder>\n";
}

}  // namespace

void writeLiveDocument(TextBlocks& blocks, const LivePlan& plan, std::string_view server, const GeoPoint& centre) {
  appendHead(blocks.text(), plan, centre);
  const bool several = plan.layers.size() > 1;
  if (several) {
    // One layer at a time: the layers are alternatives, not a stack.
    std::string& out = blocks.text();
    out += "<Folder>";
    appendElement(out, "name", GSI_TILES_NAME);
    out += "<open>1</open>";
    appendListStyle(out, "radioFolder");
  }
  for (std::size_t i = 0; i < plan.layers.size(); ++i) {
    appendLayer(blocks, plan.layers[i], i == 0, server);
  }
  if (several) blocks.text() += "</Folder>\n";
  blocks.text() += "</Document>\n</kml>\n";
}

std::string liveDocument(const LivePlan& plan, std::string_view server, const GeoPoint& centre) {
  StringSink sink;
  TextBlocks blocks(sink);
  writeLiveDocument(blocks, plan, server, centre);
  (void)blocks.finish();  // a string takes every block
  return sink.take();
}

}  // namespace tilekml::layers

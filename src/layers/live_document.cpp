#include "layers/live_document.h"

#include <charconv>

#include "layers/gsi_credit.h"
#include "layers/region_lod.h"
#include "layers/xml_text.h"

namespace tilekml::layers {
namespace {

// About what one overlay takes, to reserve the document once.
constexpr std::size_t OVERLAY_BYTES = 700;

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

// north, south, east, west: the order both LatLonBox and LatLonAltBox take.
void appendBox(std::string& out, const TileBounds& box) {
  appendNumberElement(out, "north", box.north);
  appendNumberElement(out, "south", box.south);
  appendNumberElement(out, "east", box.east);
  appendNumberElement(out, "west", box.west);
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
    text += layer.layer->title;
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
  appendElement(out, "description", credit + " " + std::string(GSI_TILE_LIST_URL));
  out += '\n';
}

void appendOverlay(std::string& out, const TileLayer& layer, std::string_view server, int zoom, std::int64_t x,
                   std::int64_t y, const LodPixels& lod) {
  const TileBounds box = tileBounds(zoom, x, y);
  std::string tile;  // Z/X/Y
  appendInteger(tile, zoom);
  tile += '/';
  appendInteger(tile, x);
  tile += '/';
  appendInteger(tile, y);

  out += "<GroundOverlay>";
  appendElement(out, "name", tile);
  out += "<Region><LatLonAltBox>";
  appendBox(out, box);
  out += "</LatLonAltBox><Lod>";
  appendNumberElement(out, "minLodPixels", lod.min);
  appendNumberElement(out, "maxLodPixels", lod.max);
  out += "</Lod></Region>";
  out += "<drawOrder>";
  appendInteger(out, zoom);
  out += "</drawOrder><Icon><href>";
  appendEscaped(out, server);
  out += "/xyz/";
  appendEscaped(out, layer.id);
  out += '/';
  out += tile;
  out += '.';
  appendEscaped(out, layer.extension);
  out += "</href></Icon><LatLonBox>";
  appendBox(out, box);
  out += "</LatLonBox></GroundOverlay>\n";
}

void appendLevel(std::string& out, const LayerPlan& layer, std::size_t index, std::string_view server) {
  const TileRange& tiles = layer.levels[index];
  const LodPixels lod = levelLod(index == 0, index + 1 == layer.levels.size());
  std::string name = "ズームレベル ";
  appendInteger(name, tiles.zoom);
  out += "<Folder>";
  appendElement(out, "name", name);
  // The list shows the level, not its hundreds of overlays.
  appendListStyle(out, "checkHideChildren");
  for (std::int64_t x = tiles.xFirst; x <= tiles.xLast; ++x) {
    for (std::int64_t y = tiles.yFirst; y <= tiles.yLast; ++y) {
      appendOverlay(out, *layer.layer, server, tiles.zoom, x, y, lod);
    }
  }
  out += "</Folder>\n";
}

void appendLayer(std::string& out, const LayerPlan& layer, bool visible, std::string_view server) {
  out += "<Folder>";
  appendElement(out, "name", layer.layer->title);
  out += visible ? "<visibility>1</visibility>" : "<visibility>0</visibility>";
  out += "<open>1</open>\n";
  for (std::size_t i = 0; i < layer.levels.size(); ++i) appendLevel(out, layer, i, server);
  out += "</Folder>\n";
}

}  // namespace

std::string liveDocument(const LivePlan& plan, std::string_view server, const GeoPoint& centre) {
  std::string out;
  out.reserve(static_cast<std::size_t>(plan.overlays) * OVERLAY_BYTES + 4096);
  appendHead(out, plan, centre);
  const bool several = plan.layers.size() > 1;
  if (several) {
    // One layer at a time: the layers are alternatives, not a stack.
    out += "<Folder>";
    appendElement(out, "name", GSI_TILES_NAME);
    out += "<open>1</open>";
    appendListStyle(out, "radioFolder");
  }
  for (std::size_t i = 0; i < plan.layers.size(); ++i) {
    appendLayer(out, plan.layers[i], i == 0, server);
  }
  if (several) out += "</Folder>\n";
  out += "</Document>\n</kml>\n";
  return out;
}

}  // namespace tilekml::layers

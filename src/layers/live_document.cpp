#include "layers/live_document.h"

#include <vector>

#include "layers/kml_elements.h"
#include "layers/region_lod.h"
#include "layers/tile_overlay.h"
#include "layers/xml_text.h"

namespace tilekml::layers {
namespace {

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

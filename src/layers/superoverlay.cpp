#include "layers/superoverlay.h"

#include "layers/document_frame.h"
#include "layers/kml_elements.h"
#include "layers/tile_overlay.h"
#include "layers/xml_text.h"

namespace tilekml::layers {
namespace {

// A level's tiles come in on a viewer once a tile of theirs measures 128
// pixels, as in the flat document, and stay loaded at any closer view.
constexpr LodPixels LINK_LOD{LOD_MIN_PIXELS, LOD_FINEST_MAX_PIXELS};

// From a tile's document, LAYER/Z/X/Y.kml, back to the output's root.
constexpr std::string_view ENTRY_TO_ROOT = "../../../";

std::string tilePath(int zoom, std::int64_t x, std::int64_t y) {
  std::string path;
  appendInteger(path, zoom);
  path += '/';
  appendInteger(path, x);
  path += '/';
  appendInteger(path, y);
  return path;
}

// Writes one level's overlays at a time, and the links from each of its
// tiles to the tiles of the next level that the plan holds.
class LevelWriter {
 public:
  LevelWriter(const LayerPlan& layer, std::size_t index, const OverlayImages& images, std::string_view toRoot)
      : layer_(layer),
        tiles_(layer.levels[index]),
        level_(levelText(*layer.layer, images, tiles_.bounds, levelLod(index == 0, index + 1 == layer.levels.size()),
                         toRoot)),
        images_(images) {
    if (index + 1 < layer.levels.size()) {
      const TileSet& next = layer.levels[index + 1];
      children_ = &next;
      childText_ = levelText(*layer.layer, images, next.bounds, LINK_LOD);
    }
  }

  // The overlay of (x, y), when it has an image.
  void appendOverlayOf(std::string& out, std::int64_t x, std::int64_t y) const {
    if (images_.present && !images_.present(*layer_.layer, tiles_.zoom, x, y)) return;
    appendOverlay(out, level_, tiles_.bounds, x, y);
  }

  // A NetworkLink to each child of (x, y) in the plan; `toLayers` leads
  // from the document that holds them to where the layers' folders begin.
  void appendLinksOf(std::string& out, std::int64_t x, std::int64_t y, std::string_view toLayers) const {
    if (children_ == nullptr) return;
    for (std::int64_t cy = 2 * y; cy <= 2 * y + 1; ++cy) {
      for (std::int64_t cx = 2 * x; cx <= 2 * x + 1; ++cx) {
        if (!children_->contains(cx, cy)) continue;
        const auto column = static_cast<std::size_t>(cx - children_->bounds.xFirst);
        const auto row = static_cast<std::size_t>(cy - children_->bounds.yFirst);
        out += "<NetworkLink><name>";
        out += tilePath(children_->zoom, cx, cy);
        out += "</name><Region><LatLonAltBox>";
        appendBox(out, childText_, row, column);
        out += "</LatLonAltBox><Lod>";
        out += childText_.lod;
        out += "</Lod></Region><Link><href>";
        out += toLayers;
        appendEscaped(out, tileDocumentEntry(*layer_.layer, children_->zoom, cx, cy));
        out += "</href><viewRefreshMode>onRegion</viewRefreshMode></Link></NetworkLink>\n";
      }
    }
  }

 private:
  const LayerPlan& layer_;
  const TileSet& tiles_;
  LevelText level_;
  const OverlayImages& images_;
  const TileSet* children_ = nullptr;
  LevelText childText_;
};

// Every tile of a set, row by row.
template <typename Visit>
void forEachTile(const TileSet& set, Visit visit) {
  for (const TileRowSpan& span : set.spans) {
    for (std::int64_t x = span.xFirst; x <= span.xLast; ++x) visit(x, span.y);
  }
}

// doc.kml: the head with the credit, and each layer's coarsest level with
// the links to its children.
void writeRoot(TextBlocks& blocks, const LiveSources& sources, const DocumentHead& head, const OverlayImages& images) {
  appendDocumentHead(blocks.text(), *sources.plan, head);
  writeLayerFolders(blocks, *sources.plan, [&images](TextBlocks& layerBlocks, const LayerPlan& layer) {
    if (layer.levels.empty()) return;
    const LevelWriter writer(layer, 0, images, {});
    forEachTile(layer.levels[0], [&](std::int64_t x, std::int64_t y) {
      writer.appendOverlayOf(layerBlocks.text(), x, y);
      writer.appendLinksOf(layerBlocks.text(), x, y, {});
      layerBlocks.flushIfFull();
    });
  });
  appendDocumentEnd(blocks.text());
}

// The document of one tile: its overlay and its links, in the period of a
// historical layer.
std::string tileDocument(const LevelWriter& writer, const TileLayer& layer, std::int64_t x, std::int64_t y) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>";
  appendTimeSpan(out, layer);
  out += '\n';
  writer.appendOverlayOf(out, x, y);
  writer.appendLinksOf(out, x, y, ENTRY_TO_ROOT);
  out += "</Document>\n</kml>\n";
  return out;
}

}  // namespace

std::string tileDocumentEntry(const TileLayer& layer, int zoom, std::int64_t x, std::int64_t y) {
  return std::string(layer.id) + "/" + tilePath(zoom, x, y) + std::string(KML_FILE.extension);
}

std::int64_t superoverlayEntries(const LivePlan& plan, bool withImages) {
  std::int64_t entries = 1;
  for (const LayerPlan& layer : plan.layers) {
    for (std::size_t i = 1; i < layer.levels.size(); ++i) entries += layer.levels[i].count;
  }
  return withImages ? entries + plan.overlays : entries;
}

Result<> writeSuperoverlay(EntrySink& sink, const LiveSources& sources) {
  Result<> root = writeRootDocument(
      sink, sources, [&sources](TextBlocks& blocks, const DocumentHead& head, const OverlayImages& images) {
        writeRoot(blocks, sources, head, images);
      });
  if (!root.ok()) return root;

  // The tiles' documents take their images as doc.kml does.
  const OverlayImages images = imagesOf(sources);
  for (const LayerPlan& layer : sources.plan->layers) {
    for (std::size_t index = 1; index < layer.levels.size(); ++index) {
      const LevelWriter writer(layer, index, images, ENTRY_TO_ROOT);
      const TileSet& tiles = layer.levels[index];
      Result<> status = DONE;
      forEachTile(tiles, [&](std::int64_t x, std::int64_t y) {
        if (!status.ok()) return;
        status =
            putEntry(sink, {tileDocumentEntry(*layer.layer, tiles.zoom, x, y), Compression::DEFLATE, sources.modified},
                     tileDocument(writer, *layer.layer, x, y));
      });
      if (!status.ok()) return status;
    }
  }
  return DONE;
}

}  // namespace tilekml::layers

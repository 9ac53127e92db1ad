#include "layers/garmin_package.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "fetch/tile_address.h"
#include "imagery/block_composition.h"
#include "imagery/jpeg_encoding.h"
#include "imagery/latitude_resampling.h"
#include "layers/document_frame.h"
#include "layers/gsi_credit.h"
#include "layers/kml_elements.h"
#include "layers/xml_text.h"

namespace tilekml::layers {
namespace {

const TileSet& levelOf(const LiveSources& sources) { return sources.plan->layers.front().levels.front(); }
const TileLayer& layerOf(const LiveSources& sources) { return *sources.plan->layers.front().layer; }

// "16/58192-58195/25798-25801", and a historical layer's period after it.
std::string overlayName(const TileLayer& layer, const TileRange& tiles) {
  std::string name = std::to_string(tiles.zoom) + "/" + std::to_string(tiles.xFirst) + "-" +
                     std::to_string(tiles.xLast) + "/" + std::to_string(tiles.yFirst) + "-" +
                     std::to_string(tiles.yLast);
  if (isHistorical(layer)) name += " " + std::to_string(layer.firstYear) + "-" + std::to_string(layer.lastYear);
  return name;
}

// GSI's terms: content made by processing tiles says so, with the source;
// copies of its maps are for the user's own use.
std::vector<std::string> garminCredit(const LiveSources& sources) {
  return {std::string(GSI_TILES_NAME) + "（" + displayName(layerOf(sources)) + "）を加工して作成（" +
              fetchedDates(*sources.fetched) + " 取得）",
          "利用者自身の利用のための地図です。"};
}

void appendImageOverlay(std::string& out, const TileLayer& layer, const TileRange& tiles, const std::string& entry,
                        int drawOrder) {
  out += "<GroundOverlay>";
  appendElement(out, "name", overlayName(layer, tiles));
  out += "<drawOrder>";
  appendInteger(out, drawOrder);
  out += "</drawOrder><Icon>";
  appendElement(out, "href", entry);
  out += "</Icon><LatLonBox>";
  // The outer edges of the block's tiles.
  appendNumberElement(out, "north", tileNorthLatitude(tiles.zoom, tiles.yFirst));
  appendNumberElement(out, "south", tileNorthLatitude(tiles.zoom, tiles.yLast + 1));
  appendNumberElement(out, "east", tileWestLongitude(tiles.zoom, tiles.xLast + 1));
  appendNumberElement(out, "west", tileWestLongitude(tiles.zoom, tiles.xFirst));
  out += "</LatLonBox></GroundOverlay>\n";
}

// The image of one block: its tiles from the cache (a tile the server does
// not have, or that the area leaves out, is white), composed, resampled and
// encoded.
Result<imagery::FittedJpeg> blockImage(const LiveSources& sources, const TileRange& block, imagery::RgbImage& mercator,
                                       imagery::RgbImage& linear) {
  const TileLayer& layer = layerOf(sources);
  const TileSet& level = levelOf(sources);
  std::vector<std::optional<std::string>> bytes;
  for (std::int64_t y = block.yFirst; y <= block.yLast; ++y) {
    for (std::int64_t x = block.xFirst; x <= block.xLast; ++x) {
      if (!level.contains(x, y) || !sources.fetched->present(layer, block.zoom, x, y)) {
        bytes.emplace_back();
        continue;
      }
      const fetch::TileAddress address{std::string(layer.id), block.zoom, x, y, std::string(layer.extension)};
      Result<std::optional<std::string>> read = sources.cache->readTile(sources.server, address);
      if (!read.ok()) return read.refusal();
      if (!read.value()) {
        return Refusal{"tile " + fetch::tilePath(address) + " left the cache while the map was made", ENOENT};
      }
      bytes.push_back(std::move(read.value()));
    }
  }
  std::vector<std::optional<std::string_view>> tiles;
  for (const std::optional<std::string>& tile : bytes) {
    tiles.push_back(tile ? std::optional<std::string_view>(*tile) : std::nullopt);
  }
  const int columns = static_cast<int>(block.xLast - block.xFirst + 1);
  const int rows = static_cast<int>(block.yLast - block.yFirst + 1);
  if (Result<> composed = imagery::composeBlock(columns, rows, tiles, mercator); !composed.ok()) {
    return composed.refusal();
  }
  if (Result<> resampled = imagery::resampleToLatitude(mercator, block.zoom, block.yFirst, linear); !resampled.ok()) {
    return resampled.refusal();
  }
  return imagery::encodeJpegUnder(linear, sources.request->garmin->jpegQuality, imagery::GARMIN_JPEG_BYTE_LIMIT);
}

}  // namespace

std::string garminImageEntry(std::size_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "files/%03zu.jpg", index);
  return name;
}

std::vector<GarminBlock> garminImageBlocks(const LiveSources& sources) {
  const TileLayer& layer = layerOf(sources);
  const TileSet& level = levelOf(sources);
  std::vector<GarminBlock> blocks;
  for (const GarminBlock& block : garminBlocks(level)) {
    bool anyPresent = false;
    for (std::int64_t y = block.tiles.yFirst; y <= block.tiles.yLast && !anyPresent; ++y) {
      for (std::int64_t x = block.tiles.xFirst; x <= block.tiles.xLast && !anyPresent; ++x) {
        anyPresent = level.contains(x, y) && sources.fetched->present(layer, block.tiles.zoom, x, y);
      }
    }
    if (anyPresent) blocks.push_back(block);
  }
  return blocks;
}

Result<> writeGarminMap(EntrySink& sink, const LiveSources& sources, GarminNotes& notes) {
  const TileLayer& layer = layerOf(sources);
  const std::vector<GarminBlock> blocks = garminImageBlocks(sources);
  const int drawOrder = sources.request->garmin->drawOrder;

  std::string document;
  appendDocumentHead(document, *sources.plan, {sources.place, garminCredit(sources)});
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    appendImageOverlay(document, layer, blocks[i].tiles, garminImageEntry(i + 1), drawOrder);
  }
  appendDocumentEnd(document);
  if (Result<> put =
          putEntry(sink, {std::string(ROOT_DOCUMENT_NAME), Compression::DEFLATE, sources.modified}, document);
      !put.ok()) {
    return put;
  }

  // One block at a time, the two images reused from block to block.
  imagery::RgbImage mercator;
  imagery::RgbImage linear;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    Result<imagery::FittedJpeg> image = blockImage(sources, blocks[i].tiles, mercator, linear);
    if (!image.ok()) return image.refusal();
    const std::string entry = garminImageEntry(i + 1);
    const int asked = sources.request->garmin->jpegQuality;
    if (image.value().quality != asked) {
      notes.lowered.push_back(entry + ": 品質 " + std::to_string(asked) + " → " +
                              std::to_string(image.value().quality) + " (3 MB 未満に)");
    }
    if (Result<> put = putEntry(sink, {entry, Compression::STORE, sources.modified}, image.value().bytes); !put.ok()) {
      return put;
    }
    ++notes.images;
  }
  return DONE;
}

}  // namespace tilekml::layers

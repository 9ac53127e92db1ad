#include "layers/live_package.h"

#include <string>

#include "fetch/tile_address.h"
#include "layers/garmin_package.h"
#include "layers/superoverlay.h"

namespace tilekml::layers {
namespace {

Result<> writeDocument(EntrySink& sink, const LiveSources& sources) {
  return writeRootDocument(sink, sources,
                           [&sources](TextBlocks& blocks, const DocumentHead& head, const OverlayImages& images) {
                             writeLiveDocument(blocks, *sources.plan, head, images);
                           });
}

// Every tile the server has, exactly as it sent it, read from the cache
// one at a time.
Result<> writeImages(EntrySink& sink, const LiveSources& sources) {
  const FetchedPlan& fetched = *sources.fetched;
  for (std::size_t i = 0; i < fetched.addresses().size(); ++i) {
    const fetch::TileAddress& tile = fetched.addresses()[i];
    if (fetched.outcomes()[i].state == fetch::TileState::MISSING) continue;
    Result<std::optional<std::string>> bytes = sources.cache->readTile(sources.server, tile);
    if (!bytes.ok()) return bytes.refusal();
    if (!bytes.value()) {
      return Refusal{"tile " + fetch::tilePath(tile) + " left the cache while the archive was written", ENOENT};
    }
    const TileLayer* layer = findTileLayer(tile.layer);
    std::string name = tileImageEntry(*layer, tile.z, tile.x, tile.y);
    if (Result<> put = putEntry(sink, {std::move(name), Compression::STORE, sources.modified}, *bytes.value());
        !put.ok()) {
      return put;
    }
  }
  return DONE;
}

}  // namespace

// What the document says of the copies it carries (GSI's terms: copies of
// 標準地図 and 淡色地図 for one's own use need no approval).
std::string copiesNote(const FetchedPlan& fetched) {
  return "この文書の画像は地理院タイルの複製（" + fetchedDates(fetched) +
         " 取得）で、利用者自身の利用のためのものです。";
}

OverlayImages imagesOf(const LiveSources& sources) {
  OverlayImages images{sources.server, false, {}};
  if (sources.fetched == nullptr) return images;
  const FetchedPlan& fetched = *sources.fetched;
  images.inArchive = true;
  images.present = [&fetched](const TileLayer& layer, int zoom, std::int64_t x, std::int64_t y) {
    return fetched.present(layer, zoom, x, y);
  };
  return images;
}

DocumentHead headOf(const LiveSources& sources) {
  DocumentHead head{sources.place, {}};
  if (sources.fetched != nullptr) head.creditLines.push_back(copiesNote(*sources.fetched));
  return head;
}

Result<> writeRootDocument(EntrySink& sink, const LiveSources& sources, const RootText& text) {
  const DocumentHead head = headOf(sources);
  const OverlayImages images = imagesOf(sources);
  if (Result<> begun = sink.begin({std::string(ROOT_DOCUMENT_NAME), Compression::DEFLATE, sources.modified});
      !begun.ok()) {
    return begun;
  }
  TextBlocks blocks(sink);
  text(blocks, head, images);
  if (Result<> written = blocks.finish(); !written.ok()) return written;
  return sink.end();
}

const OutputKind& liveOutputKind(const LiveRequest& request) {
  // Everything beyond the one document needs an archive.
  const bool archive = request.kmz || request.embed || request.superoverlay || request.garmin.has_value();
  return archive ? KMZ_ARCHIVE : KML_FILE;
}

const OutputKind& outputKindFor(const LiveRequest& request, const LivePlan& plan) {
  if (request.superoverlay && superoverlayEntries(plan, request.embed) > KMZ_ARCHIVE.maxEntries) return KML_DIRECTORY;
  return liveOutputKind(request);
}

OutputPackage livePackage(const LiveSources& sources) {
  OutputPackage package;
  package.kind = &outputKindFor(*sources.request, *sources.plan);
  package.write = [&sources](EntrySink& sink) -> Result<> {
    if (sources.request->garmin) return writeGarminMap(sink, sources, *sources.garminNotes);
    Result<> written = sources.request->superoverlay ? writeSuperoverlay(sink, sources) : writeDocument(sink, sources);
    if (!written.ok()) return written;
    if (sources.fetched == nullptr) return DONE;
    return writeImages(sink, sources);
  };
  return package;
}

}  // namespace tilekml::layers

#include "layers/live_package.h"

#include <string>

namespace tilekml::layers {

const OutputKind& liveOutputKind(const LiveRequest& request) { return request.kmz ? KMZ_ARCHIVE : KML_FILE; }

OutputPackage livePackage(const LivePlan& plan, const LiveRequest& request, std::string_view server,
                          const GeoPoint& centre, std::time_t modified) {
  OutputPackage package;
  package.kind = &liveOutputKind(request);
  package.write = [&plan, server = std::string(server), centre, modified](EntrySink& sink) -> Result<> {
    if (Result<> begun = sink.begin({std::string(ROOT_DOCUMENT_NAME), Compression::DEFLATE, modified}); !begun.ok()) {
      return begun;
    }
    TextBlocks blocks(sink);
    writeLiveDocument(blocks, plan, {placeOfCentre(centre), {}}, {server, false, {}});
    if (Result<> written = blocks.finish(); !written.ok()) return written;
    return sink.end();
  };
  return package;
}

}  // namespace tilekml::layers

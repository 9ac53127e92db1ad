// The package of a live output: which kind of output a request makes, and
// its entries.
#pragma once

#include <ctime>
#include <functional>
#include <string>

#include "fetch/tile_cache.h"
#include "layers/live_document.h"
#include "layers/live_request.h"
#include "layers/output_package.h"
#include "layers/plan_fetch.h"

namespace tilekml::layers {

struct GarminNotes;

// The kind of output the request writes, as far as the request alone
// tells: the document alone, or an archive.
const OutputKind& liveOutputKind(const LiveRequest& request);

// The kind the plan is written as: a super-overlay of more entries than a
// zip holds without its 64-bit extension (which no public source shows
// Google Earth opening) becomes a directory.
const OutputKind& outputKindFor(const LiveRequest& request, const LivePlan& plan);

// What a live output is made of. The package refers to all of it, which
// must outlive the package.
struct LiveSources {
  const LivePlan* plan = nullptr;
  const LiveRequest* request = nullptr;
  std::string server;  // scheme and host of the tile server
  std::string place;   // names the document after its layers
  std::time_t modified = 0;
  // For the outputs that carry the images: the fetched plan and the cache
  // that holds its tiles.
  const FetchedPlan* fetched = nullptr;
  fetch::TileCache* cache = nullptr;
  // For a Garmin map: what was done to its images, filled as they are made.
  GarminNotes* garminNotes = nullptr;
};

// What an output that carries copies of the tiles says of them.
std::string copiesNote(const FetchedPlan& fetched);

// The images of the sources' documents: the tile server's addresses, or
// the fetched tiles inside the output; and the head, which then notes that
// the images are copies.
OverlayImages imagesOf(const LiveSources& sources);
DocumentHead headOf(const LiveSources& sources);

// Writes the root document doc.kml, which `text` writes with the head and
// the images of the sources.
using RootText = std::function<void(TextBlocks& blocks, const DocumentHead& head, const OverlayImages& images)>;
Result<> writeRootDocument(EntrySink& sink, const LiveSources& sources, const RootText& text);

// The package the request asks for: the document alone, or the document
// and the tiles' images as entries after it.
OutputPackage livePackage(const LiveSources& sources);

}  // namespace tilekml::layers

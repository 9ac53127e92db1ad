// The package of a live output: which kind of output a request makes, and
// its entries.
#pragma once

#include <ctime>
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

// What an output that carries copies of the tiles says of them.
std::string copiesNote(const FetchedPlan& fetched);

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

// The package the request asks for: the document alone, or the document
// and the tiles' images as entries after it.
OutputPackage livePackage(const LiveSources& sources);

}  // namespace tilekml::layers

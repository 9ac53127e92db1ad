// A super-overlay: the plan as a tree of small KML documents joined by
// NetworkLinks with Regions, so that a viewer fetches only the part of the
// tree a view needs. doc.kml holds each layer's coarsest level and a link to
// each of its tiles' children; every finer tile is an entry LAYER/Z/X/Y.kml
// of its own holding its overlay and links to its children in the plan,
// every address relative to the entry that holds it.
#pragma once

#include <cstdint>

#include "layers/live_package.h"

namespace tilekml::layers {

// The entries the super-overlay of the plan takes: doc.kml, one document a
// tile below the coarsest level, and the images when it carries them.
std::int64_t superoverlayEntries(const LivePlan& plan, bool withImages);

// "std/16/58211/25806.kml"
std::string tileDocumentEntry(const TileLayer& layer, int zoom, std::int64_t x, std::int64_t y);

// Writes the super-overlay's entries (see livePackage).
Result<> writeSuperoverlay(EntrySink& sink, const LiveSources& sources);

}  // namespace tilekml::layers

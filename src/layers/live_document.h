// The live document: a KML 2.2 document of GSI's XYZ tiles for a plan, one
// folder per layer, one folder per level and one GroundOverlay per tile.
#pragma once

#include <string>
#include <string_view>

#include "layers/level_plan.h"
#include "layers/output_package.h"

namespace tilekml::layers {

struct GeoPoint {
  double latitude = 0;
  double longitude = 0;
};

// Writes the UTF-8 document into `out`. `server` is scheme and host of the
// tile server without a trailing slash (already validated); `centre` names
// the document.
void writeLiveDocument(TextBlocks& out, const LivePlan& plan, std::string_view server, const GeoPoint& centre);

// The whole document as one string.
std::string liveDocument(const LivePlan& plan, std::string_view server, const GeoPoint& centre);

}  // namespace tilekml::layers

// The live document: a KML 2.2 document of GSI's XYZ tiles for a plan, one
// folder per layer, one folder per level and one GroundOverlay per tile.
#pragma once

#include <string>
#include <string_view>

#include "layers/geo_point.h"
#include "layers/level_plan.h"

namespace tilekml::layers {

// The UTF-8 document. `server` is scheme and host of the tile server
// without a trailing slash (already validated); `centre` names the
// document.
std::string liveDocument(const LivePlan& plan, std::string_view server, const GeoPoint& centre);

}  // namespace tilekml::layers

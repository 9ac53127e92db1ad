// The window's place on the globe: a centre near a pole or near the date
// line gives a window whose tiles reach past 90 degrees of latitude or 180
// degrees of longitude, a document that no viewer can place. Such a window
// is refused before any tile is listed or any file is made.
#pragma once

#include "overlay/tile_window.h"
#include "run/runtime.h"

namespace tilekml {

// The limits of the globe in seconds of arc.
inline constexpr ArcSeconds LATITUDE_LIMIT_SECONDS = 90 * 3600;
inline constexpr ArcSeconds LONGITUDE_LIMIT_SECONDS = 180 * 3600;

// Whether every tile of the window lies within +-90 and +-180 degrees. The
// tiles span [south, north + 15] x [west, east + 15] seconds of arc, since a
// count names a tile's south or west edge; an edge exactly on a limit is on
// the globe.
bool windowOnGlobe(const TileWindow& window);

// Runtime error 5 for a window that leaves the globe; nothing otherwise.
void refuseWindowOffGlobe(const TileWindow& window);

}  // namespace tilekml

// The live document: a KML 2.2 document of GSI's XYZ tiles for a plan, one
// folder per layer, one folder per level and one GroundOverlay per tile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "layers/document_frame.h"
#include "layers/geo_box.h"
#include "layers/geo_point.h"
#include "layers/level_plan.h"
#include "layers/output_package.h"
#include "layers/tile_overlay.h"

namespace tilekml::layers {

// "files/std/16/58211/25806.png": where a tile's image is kept in an output
// that carries its images.
std::string tileImageEntry(const TileLayer& layer, int zoom, std::int64_t x, std::int64_t y);

// What names a document's area after its layers: "35.67500, 139.75000"
// for the centre of the classic window, "35.6, 139.6 – 35.8, 139.9" for a
// box, "trail.gpx ±1 km" for a route's corridor.
std::string placeOfCentre(const GeoPoint& centre);
std::string placeOfBox(const GeoBox& box);
std::string placeOfRoute(std::string_view routeName, double corridorKm);

// Writes the UTF-8 document into `out`.
void writeLiveDocument(TextBlocks& out, const LivePlan& plan, const DocumentHead& head, const OverlayImages& images);

// The whole document of the tiles on `server` as one string, named after
// its centre.
std::string liveDocument(const LivePlan& plan, std::string_view server, const GeoPoint& centre);

}  // namespace tilekml::layers

// What a run asks of the live layers: which layers and levels, over which
// area, and which output: the document alone (as a file or inside a KMZ),
// the document with its tiles inside the archive, a Garmin custom map, or
// a super-overlay.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layers/geo_box.h"
#include "layers/layer_table.h"
#include "layers/live_options.h"

namespace tilekml::layers {

class RouteCorridor;

// How the tiles are fetched, for the outputs that carry them.
struct FetchChoice {
  int connections = 2;   // transfers at once
  bool refresh = false;  // ask again for every tile, fresh in the cache or not
  std::string version;   // the tool's, for the User-Agent
  std::string cacheDirectory;
  std::uint64_t cacheMaxBytes = 0;
  double timeScale = 1;  // times every timeout and pause (tests shorten them)
};

// A Garmin custom map: one level, composed into JPEG images the device
// reads.
struct GarminChoice {
  int maxImages = 100;  // the device's limit
  int jpegQuality = 85;
  int drawOrder = 51;  // above 50 the map draws over the device's own maps
};

struct LiveRequest {
  std::vector<const TileLayer*> layers;  // at least one, each once
  ZoomChoice zoom;
  bool kmz = false;           // the document inside a KMZ archive
  bool embed = false;         // the tiles fetched and carried inside the archive
  bool superoverlay = false;  // a tree of documents a viewer fetches by Region
  std::optional<GarminChoice> garmin;
  FetchChoice fetch;
  // The area instead of the classic window around the centre: a box in
  // degrees, or the corridor along a route (which then names the document).
  std::optional<GeoBox> box;
  std::shared_ptr<const RouteCorridor> route;
  std::string routeName;  // the GPX file as given
  double corridorKm = 0;

  // Whether the area replaces the classic window around a centre.
  bool areaGiven() const { return box.has_value() || route != nullptr; }

  // Whether the output needs the tiles' images.
  bool fetches() const { return embed || garmin.has_value(); }
};

}  // namespace tilekml::layers

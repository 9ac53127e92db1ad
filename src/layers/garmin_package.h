// The package of a Garmin custom map: doc.kml, the one document a device
// reads, with a GroundOverlay for each image and no Region, then the images
// files/001.jpg, ... made one at a time from the cached tiles: composed,
// resampled to rows evenly spaced in latitude (a LatLonBox is linear in
// latitude, the tiles are not), encoded as baseline JPEG under the device's
// 3 MB.
#pragma once

#include <string>
#include <vector>

#include "layers/garmin_map.h"
#include "layers/live_package.h"

namespace tilekml::layers {

// What was done to fit an image within the device's limit, for the
// console: "files/012.jpg: 品質 85 → 70".
struct GarminNotes {
  std::vector<std::string> lowered;
  std::int64_t images = 0;  // images written
};

// "files/001.jpg"
std::string garminImageEntry(std::size_t index);

// The blocks of the plan's one level that hold a tile the server has.
std::vector<GarminBlock> garminImageBlocks(const LiveSources& sources);

// Writes the map's entries (see livePackage); `notes` is filled as they
// are written.
Result<> writeGarminMap(EntrySink& sink, const LiveSources& sources, GarminNotes& notes);

}  // namespace tilekml::layers

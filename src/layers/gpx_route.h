// A route read from a GPX 1.0 or 1.1 file: its tracks' segments (trkseg)
// and its routes (rte), each a line of points joined in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "layers/geo_point.h"
#include "values/result.h"

namespace tilekml::layers {

struct GpxRoute {
  // In the order of the file, none empty; lines are never joined to one
  // another.
  std::vector<std::vector<GeoPoint>> lines;
};

// The file is read as it is: nothing is fetched (no network, no external
// DTD or entity) and no entity is expanded. Refused, naming the file and
// the line: a file that cannot be read, is not well-formed, is not GPX,
// holds no point, holds a point outside the tile grid (latitude +-85.0511)
// or a line across the antimeridian.
Result<GpxRoute> readGpxFile(const std::string& path);

// The same for a document in memory; `name` stands for the file in the
// messages.
Result<GpxRoute> readGpxText(std::string_view text, const std::string& name);

}  // namespace tilekml::layers

// The "photos" shorthand: every series of past photos that has tiles for
// the levels and the area of a run, for one document the viewer's time
// slider walks through. The yearly photos are left out: a run asks for
// them by id.
#pragma once

#include <vector>

#include "layers/layer_table.h"
#include "layers/live_area.h"
#include "values/result.h"

namespace tilekml::layers {

// The area's edges in degrees.
GeoBox degreeBoxOf(const ArcSecondArea& area);

// Every series whose native zoom range meets `levels` and whose coverage
// meets `area`, in the order of the layer table.
std::vector<const TileLayer*> photoSeriesFor(LevelRange levels, const GeoBox& area);

// `layers` with the photos marker replaced, where it stands, by
// photoSeriesFor(levels, area) less the series the list already names.
// Refused when the marker stands for no series at all. A list without the
// marker comes back as it is.
Result<std::vector<const TileLayer*>> expandPhotos(const std::vector<const TileLayer*>& layers, LevelRange levels,
                                                   const GeoBox& area);

}  // namespace tilekml::layers

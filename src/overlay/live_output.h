// The live layers in place of the classic tiles: once the centre and the
// window are known, the plan of levels, one console line per layer and
// level, the document put in place under the run's file name, and the end
// of the run.
#pragma once

#include <string_view>

#include "layers/live_request.h"
#include "overlay/centre_point.h"
#include "overlay/tile_window.h"
#include "run/runtime.h"
#include "values/string_value.h"

namespace tilekml {

// The extension of the live document's file name.
std::string_view liveFileExtension(const layers::LiveRequest& request);

// Writes the live document for `window` and ends the run; a plan that
// cannot be made (beyond the Web Mercator latitudes, too many overlays)
// ends it with exit status 2 before anything is written. `server` is the
// tile server's scheme and host.
[[noreturn]] void writeLiveOutput(Runtime& rt, const layers::LiveRequest& request, std::string_view server,
                                  const CentrePoint& centre, const TileWindow& window, const StringValue& fileName);

}  // namespace tilekml

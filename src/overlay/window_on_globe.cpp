#include "overlay/window_on_globe.h"

#include "errors/error_signal.h"
#include "overlay/tile_table.h"

namespace tilekml {

bool windowOnGlobe(const TileWindow& window) {
  // The counts stay near the int16 degree range times 3600, far inside
  // int32, so adding one tile cannot overflow.
  return window.south >= -LATITUDE_LIMIT_SECONDS && window.north + TILE_STEP_SECONDS <= LATITUDE_LIMIT_SECONDS &&
         window.west >= -LONGITUDE_LIMIT_SECONDS && window.east + TILE_STEP_SECONDS <= LONGITUDE_LIMIT_SECONDS;
}

void refuseWindowOffGlobe(const TileWindow& window) {
  if (!windowOnGlobe(window)) signalError(ERR_INVALID_ARGUMENT, LOC_WINDOW_OFF_GLOBE);
}

}  // namespace tilekml

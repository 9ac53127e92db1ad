// The live layers in place of the classic tiles: once the centre and the
// window are known, the plan of levels, one console line per layer and
// level, the output package put in place under the run's file name.
#pragma once

#include <string>
#include <string_view>

#include "layers/live_request.h"
#include "layers/plan_area.h"
#include "run/runtime.h"
#include "values/string_value.h"

namespace tilekml {

// The area of the live output and what names it in the document.
struct LiveArea {
  layers::PlanArea area;
  std::string place;
};

// Writes the live output for `area`. A plan that cannot be made (an area
// the tiles do not cover, too many overlays) ends the run with exit status
// 2 before anything is written; an interruption or a closed console before
// the output has its name ends it with nothing written. `server` is the
// tile server's scheme and host.
void writeLiveOutput(Runtime& rt, const layers::LiveRequest& request, std::string_view server, const LiveArea& area,
                     const StringValue& fileName);

}  // namespace tilekml

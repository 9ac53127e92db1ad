#include "overlay/overlay_run.h"

#include "console/run_frame.h"
#include "overlay/banner.h"

namespace tilekml {

void runOverlayGenerator(Runtime& rt, const std::string& tileServerBase) {
  (void)tileServerBase;
  registerModule(rt, MODULE_NAME);
  showBanner(rt);
  beginStatement(rt, 238);
  endRun(rt, EXIT_AFTER_END);
}

}  // namespace tilekml

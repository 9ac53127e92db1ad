#include "run/run_end.h"

#include "errors/error_signal.h"
#include "run/fault_report.h"

namespace tilekml {

void endRun(Runtime& rt, int status) {
  rt.errors.terminating = true;
  rt.run.exitStatus = status;
  finishRun(rt);
}

void finishRun(Runtime& rt) {
  closeConsole(rt.console);
  rt.errors.inProgress = true;
  try {
    closeAllChannels(rt.channels);
  } catch (const ErrorSignal&) {
    // A failure while the run ends raises nothing.
  }
  removeFaultReport();
  throw RunEnded{rt.run.exitStatus};
}

}  // namespace tilekml

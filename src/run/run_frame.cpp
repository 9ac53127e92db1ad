#include "run/run_frame.h"

#include <new>
#include <stdexcept>

#include "console/terminal_encoding.h"
#include "errors/error_signal.h"
#include "run/fault_report.h"
#include "run/locale_file_names.h"
#include "run/runtime_error.h"

namespace tilekml {

std::string programNameFrom(std::string_view executable) {
  std::size_t slash = executable.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? executable : executable.substr(slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

void prepareFileNames(Runtime& rt) {
  if (!rt.fileNames) rt.fileNames = fileNameEncodingFor(consoleEncodingName());
  rt.channels.nameEncoding = rt.fileNames.get();
}

namespace {

// Runs the program; every way out of it ends the run (RunEnded). An
// exception it lets out is reported as a runtime error.
void runProgram(Runtime& rt, const Program& program) {
  try {
    program(rt);
    // A program that runs off its end ends as after END.
    endRun(rt, EXIT_AFTER_END);
  } catch (const RunEnded&) {
    throw;
  } catch (const ErrorSignal& signal) {
    raiseError(rt, signal.code, signal.location);
  } catch (const std::bad_alloc&) {
    raiseError(rt, ERR_OUT_OF_MEMORY, LOC_RUN_MEMORY);
  } catch (const std::length_error&) {
    raiseError(rt, ERR_OUT_OF_MEMORY, LOC_RUN_MEMORY);
  } catch (...) {
    raiseError(rt, ERR_INTERNAL, LOC_RUN_EXCEPTION);
  }
  finishRun(rt);
}

// The end of a run whose report or ending failed in turn (memory that ran
// out again while the report was built, say): what finishRun does, without
// anything that could fail again.
void endAfterAFailedEnd(Runtime& rt) noexcept {
  rt.errors.inProgress = true;
  try {
    closeConsole(rt.console);
  } catch (...) {
  }
  try {
    closeAllChannels(rt.channels);
  } catch (...) {
  }
  removeFaultReport();
}

}  // namespace

int startRun(Runtime& rt, Terminal& terminal, std::string_view executable, const Program& program) {
  rt.run.programName = programNameFrom(executable);
  rt.run.pollCountdown = 0;
  rt.run.interruptEnabled = true;
  openConsole(rt.console, terminal);
  rt.channels.store = &rt.store;
  // The run's channels let their writes wait in their buffers: every end of
  // the run below puts them into the files.
  rt.channels.writeBehind = true;
  prepareFileNames(rt);
  installFaultReport(&rt.run, &rt.store, &terminal, &rt.channels);
  rt.arith = ArithmeticState{};
  try {
    runProgram(rt, program);
  } catch (const RunEnded& ended) {
    return ended.status;
  } catch (...) {
    endAfterAFailedEnd(rt);
  }
  return rt.run.exitStatus;
}

void registerModule(Runtime& rt, std::string_view moduleName) {
  rt.run.moduleName = std::string(moduleName);
  refreshFaultAlert();
}

void statementService(Runtime& rt) {
  RunState& run = rt.run;
  if (run.pollCountdown == 0) {
    run.pollCountdown = POLL_RELOAD;
    if (!pollConsole(rt)) finishRun(rt);
  } else {
    --run.pollCountdown;
  }
  if (run.interruptEnabled && run.interruptPending.exchange(false)) interruptRun(rt);
}

void recordLine(Runtime& rt, std::uint16_t line) { rt.run.line = line; }

bool pollConsole(Runtime& rt) {
  Console& console = rt.console;
  return console.terminal != nullptr && console.terminal->poll(console.keys);
}

}  // namespace tilekml

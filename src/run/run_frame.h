// The run frame: the start of the run, the service before every statement
// and the one way every run ends.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "run/run_end.h"
#include "run/runtime.h"

namespace tilekml {

using Program = std::function<void(Runtime&)>;

// The executable's file name without directory and without its last
// extension: "/x/A.B.EXE" gives "A.B".
std::string programNameFrom(std::string_view executable);

// How file names reach the file system, from the console's encoding; the
// run's start does it, and a front end that looks at files before the run
// may do it first.
void prepareFileNames(Runtime& rt);

// Prepares the run on `terminal`, runs `program` and returns the exit
// status once the run has ended.
int startRun(Runtime& rt, Terminal& terminal, std::string_view executable, const Program& program);

// Registers the program's module record; its first act.
void registerModule(Runtime& rt, std::string_view moduleName);

// The two steps before every statement: the service, then the line number.
void statementService(Runtime& rt);
void recordLine(Runtime& rt, std::uint16_t line);
inline void beginStatement(Runtime& rt, std::uint16_t line) {
  statementService(rt);
  recordLine(rt, line);
}

// Takes in pending console events; false once the console has been closed.
bool pollConsole(Runtime& rt);

}  // namespace tilekml

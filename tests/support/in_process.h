// A run's states set up for calling the program's phases directly: the
// console on a fake device, the module registered, no store.
#pragma once

#include <optional>

#include "errors/error_signal.h"
#include "run/run_frame.h"
#include "support/fake_terminal.h"

namespace tilekml::testing {

struct InProcessRun {
  InProcessRun() {
    openConsole(rt.console, terminal);
    registerModule(rt, "TILEKML");
    rt.run.interruptEnabled = true;
  }

  FakeTerminal terminal;
  Runtime rt;
};

// The error a call signals, with the line it was raised at.
struct RaisedAt {
  ErrorCode code;
  LocationCode location;
  std::uint16_t line;
};

template <class F>
std::optional<RaisedAt> raisedBy(Runtime& rt, F&& call) {
  try {
    call();
  } catch (const ErrorSignal& e) {
    return RaisedAt{e.code, e.location, rt.run.line};
  }
  return std::nullopt;
}

}  // namespace tilekml::testing

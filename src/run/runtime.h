// The run-wide states, owned in one place for the whole run.
#pragma once

#include "console/console.h"
#include "errors/value_store.h"
#include "files/channel_table.h"
#include "numeric/extended.h"
#include "run/run_state.h"
#include "run/runtime_error.h"

namespace tilekml {

struct Runtime {
  RunState run;
  Console console;
  ChannelTable channels;
  ErrorState errors;
  ArithmeticState arith;
  StoreRoots store;
};

}  // namespace tilekml

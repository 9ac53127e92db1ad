// The run-wide states, owned in one place for the whole run.
#pragma once

#include <memory>

#include "console/console.h"
#include "errors/value_store.h"
#include "files/channel_table.h"
#include "files/file_name_encoding.h"
#include "numeric/extended.h"
#include "run/error_state.h"
#include "run/run_state.h"

namespace tilekml {

struct Runtime {
  RunState run;
  Console console;
  ChannelTable channels;
  ErrorState errors;
  ArithmeticState arith;
  StoreRoots store;
  // How the channels hand names to the file system; none: unchanged.
  std::unique_ptr<FileNameEncoding> fileNames;
};

}  // namespace tilekml

// The command line on arbitrary arguments (the input split at NUL bytes):
// the sorting of the arguments, the answers read as typed, GSI Maps
// addresses and the live layers' option values. Nothing may crash, and a
// request that passes holds answers a typed line could hold.
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/run_preparation.h"
#include "console/line_editor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tilekml;
  std::vector<std::string> arguments(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      arguments.emplace_back();
    } else {
      arguments.back() += static_cast<char>(data[i]);
    }
  }
  UsageError usage;
  std::optional<CommandLine> line = parseCommandLine(arguments, usage);
  if (!line) {
    if (usage.message.empty()) abort();
    return 0;
  }
  std::string error;
  std::optional<RunRequest> request = prepareRunRequest(*line, "UTF-8", "https://tiles.test", error);
  if (!request) {
    if (error.empty()) abort();
    return 0;
  }
  if (request->answers) {
    for (const std::string* answer :
         {&request->answers->latitude, &request->answers->longitude, &request->answers->fileName}) {
      if (answer->size() > static_cast<std::size_t>(LINE_LIMIT)) abort();
    }
  }
  if (request->live && request->live->layers.empty()) abort();
  return 0;
}

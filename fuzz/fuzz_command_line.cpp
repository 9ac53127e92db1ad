// The command line on arbitrary arguments (the input split at NUL bytes):
// the sorting of the arguments, the answers read as typed, GSI Maps
// addresses and the live layers' option values. Nothing may crash, and a
// request that passes holds answers a typed line could hold, with a centre
// in one of the forms.
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cli/centre_answers.h"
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
  Result<CommandLine> line = parseCommandLine(arguments);
  if (!line.ok()) {
    if (line.refusal().message.empty()) abort();
    return 0;
  }
  Result<RunRequest> prepared = prepareRunRequest(line.value(), "UTF-8", "https://tiles.test", "0");
  if (!prepared.ok()) {
    if (prepared.refusal().message.empty()) abort();
    return 0;
  }
  const RunRequest* request = &prepared.value();
  if (request->answers) {
    for (const std::string* answer :
         {&request->answers->latitude, &request->answers->longitude, &request->answers->fileName}) {
      if (answer->size() > static_cast<std::size_t>(LINE_LIMIT)) abort();
    }
    // The centre the run reads is one the strict check takes as it stands.
    if (!checkCentreAnswers({request->answers->latitude, "latitude"}, {request->answers->longitude, "longitude"})
             .ok()) {
      abort();
    }
  }
  if (request->live && request->live->layers.empty()) abort();
  return 0;
}

// What a front end asks of the program: the answers when they come from the
// command line, and the live layers when they replace the classic tiles.
#pragma once

#include <optional>
#include <string>

#include "layers/live_request.h"

namespace tilekml {

// The three answers in code page 932, as the input statements would have
// stored them.
struct GivenAnswers {
  std::string latitude;
  std::string longitude;
  std::string fileName;
};

struct RunRequest {
  std::optional<GivenAnswers> answers;      // absent: the dialogue asks
  std::optional<layers::LiveRequest> live;  // absent: the classic tiles
  std::string tileServer;                   // scheme and host, validated
};

}  // namespace tilekml
